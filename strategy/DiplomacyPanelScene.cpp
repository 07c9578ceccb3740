// The diplomacy panel's objects, drawn with the game's UI skin. Sizes are in the canvas's
// 1920 x 1080 reference units; the panel keeps a safe margin from the screen edges (rounded corners
// and camera cut-outs), and every row and button is at least 110 units tall, a thumb's width.
#include "strategy/DiplomacyPanelScene.h"

#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "strategy/DiplomacyPanelController.h"

namespace vask {

namespace {
constexpr float SafeMargin = 48;
constexpr float EntrySize = 150;
constexpr float FrameHeight = 1080 - 2 * SafeMargin, FramePadding = 32;
constexpr float ListWidth = 560, ListFrameWidth = ListWidth + 2 * FramePadding;
constexpr float RowHeight = 112, RowSpacing = 10;
constexpr float DetailsWidth = 640, DetailsFrameWidth = DetailsWidth + 2 * FramePadding;
constexpr float ActionWidth = (DetailsWidth - 20) / 2, ActionHeight = 116, ActionSpacing = 20;

TextLabel* LeftText(const std::string& name, RectTransform* parent, float size, Vector2 box, Vector2 at) {
    TextLabel* text = UiFactory::CreateText(name, parent, "", size, box);
    text->rectTransform()->PinTo({0, 1}, at);
    text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    text->raycastTarget = false;
    return text;
}

// A faction row: the row's button and background, a colour stripe "Color", the name "Name" and a
// second line "Meta".
GameObject* BuildFactionRow(Transform* parent) {
    auto* parentRect = parent->gameObject()->GetComponent<RectTransform>();
    Button* button = UiFactory::CreateButton("FactionRow", parentRect, "", {ListWidth, RowHeight});
    RectTransform* rect = button->rectTransform();
    if (Transform* label = button->transform().Find("Text")) label->gameObject()->SetActive(false);
    Image* stripe = UiFactory::CreateImage("Color", rect, {18, RowHeight - 24});
    stripe->rectTransform()->PinTo({0, 0.5f}, {16, 0});
    stripe->rectTransform()->SetPivot({0, 0.5f});
    stripe->raycastTarget = false;
    TextLabel* name = UiFactory::CreateText("Name", rect, "", 40, {ListWidth - 70, 56});
    name->rectTransform()->PinTo({0, 1}, {50, -6});
    name->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    name->raycastTarget = false;
    TextLabel* meta = UiFactory::CreateText("Meta", rect, "", 28, {ListWidth - 70, 44});
    meta->rectTransform()->PinTo({0, 1}, {50, -60});
    meta->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    meta->raycastTarget = false;
    return button->gameObject();
}

void BuildAction(RectTransform* parent, const char* name, int index, Ref<Button>& button, Ref<TextLabel>& label,
                 Ref<Image>& image) {
    Button* b = UiFactory::CreateButton(name, parent, "", {ActionWidth, ActionHeight});
    // Two by two: war and peace above, alliance and break below.
    float x = (index % 2) * (ActionWidth + ActionSpacing), y = (index < 2 ? 1 : 0) * (ActionHeight + ActionSpacing);
    b->rectTransform()->PinTo({0, 0}, {x, y});
    button = b;
    image = b->GetComponent<Image>();
    if (Transform* text = b->transform().Find("Text")) {
        label = text->gameObject()->GetComponent<TextLabel>();
        if (label) label->SetFontSize(34);
    }
}
}  // namespace

DiplomacyPanelController* BuildDiplomacyPanelObjects(RectTransform* hudRoot, RectTransform* mapPanels) {
    if (!hudRoot || !mapPanels) return nullptr;

    // The entry button sits beside the army button at the bottom left. The buttons' names are single
    // words, so scripts can tap them by name.
    Button* entry = UiFactory::CreateButton("DiplomacyButton", mapPanels, "", {EntrySize, EntrySize});
    entry->rectTransform()->PinTo({0, 0}, {SafeMargin + 180 + 24, SafeMargin + 15});
    if (Transform* label = entry->transform().Find("Text")) label->gameObject()->SetActive(false);
    Image* icon = UiFactory::CreateImage("Icon", entry->rectTransform(), {104, 104});
    icon->SetSprite(SpriteRegistry::Find("Sprites/Settlements/Capital"));
    icon->preserveAspect = true;
    icon->raycastTarget = false;

    // The panel: a lightly dimmed full screen that takes every tap, the faction list along the left
    // edge and the details along the right, so the map's centre (where the camera brings the
    // selected capital and its ring) stays in view between them.
    RectTransform* root = UiFactory::CreateRect("Diplomacy Panel", hudRoot);
    root->SetAnchors({0, 0}, {1, 1});
    root->SetSizeDelta({0, 0});
    root->SetAnchoredPosition({0, 0});
    GameObject* rootObject = root->gameObject();
    rootObject->SetActive(false);
    auto* group = rootObject->AddComponent<CanvasGroup>();
    Image* dim = UiFactory::CreateImage("Dim", root, {0, 0}, {0, 0, 0, 0.12f});
    dim->rectTransform()->SetAnchors({0, 0}, {1, 1});
    dim->rectTransform()->SetSizeDelta({0, 0});

    RectTransform* list = UiFactory::CreatePopupPanel("Factions Frame", root, {ListFrameWidth, FrameHeight})->rectTransform();
    list->PinTo({0, 0.5f}, {SafeMargin, 0});
    TextLabel* title = LeftText("Title", list, 52, {ListWidth, 80}, {FramePadding, -28});
    TextLabel* listTitle = LeftText("Factions Title", list, 32, {ListWidth, 52}, {FramePadding, -112});
    RectTransform* rows = UiFactory::CreateRect("Rows", list, {ListWidth, 6 * RowHeight + 5 * RowSpacing});
    rows->PinTo({0, 1}, {FramePadding, -172});
    auto* layout = rows->gameObject()->AddComponent<VerticalLayoutGroup>();
    layout->SetSpacing(RowSpacing);
    layout->SetChildForceExpandHeight(false);
    layout->SetChildControlHeight(false);
    layout->SetChildAlignment(TextAnchor::UpperLeft);

    // Details: portrait, name, subtitle, the name field, the body, the hint and the actions.
    RectTransform* panel = UiFactory::CreatePopupPanel("Details Frame", root, {DetailsFrameWidth, FrameHeight})->rectTransform();
    panel->PinTo({1, 0.5f}, {-SafeMargin, 0});
    Button* close = UiFactory::CreateButton("Close", panel, "X", {120, 120});
    close->rectTransform()->PinTo({1, 1}, {-24, -24});

    Image* portraitFrame = UiFactory::CreateImage("Portrait Fallback", panel, {150, 150});
    portraitFrame->rectTransform()->PinTo({0, 1}, {FramePadding, -FramePadding});
    portraitFrame->raycastTarget = false;
    Image* portrait = UiFactory::CreateImage("Portrait", portraitFrame->rectTransform(), {150, 150});
    portrait->preserveAspect = true;
    portrait->raycastTarget = false;
    TextLabel* portraitText = UiFactory::CreateText("Portrait Text", portraitFrame->rectTransform(), "?", 80, {150, 150});
    portraitText->raycastTarget = false;

    float textLeft = FramePadding + 170, textWidth = DetailsWidth - 170 - 130;
    TextLabel* detailsTitle = LeftText("Details Title", panel, 38, {textWidth, 70}, {textLeft, -34});
    TextLabel* detailsSubtitle = LeftText("Details Subtitle", panel, 30, {textWidth + 130, 50}, {textLeft, -110});
    InputField* nameInput = UiFactory::CreateInputField("Faction Name", panel, "", {DetailsWidth, 96});
    nameInput->rectTransform()->PinTo({0, 1}, {FramePadding, -200});
    nameInput->SetContentType(InputField::ContentType::Standard);
    TextLabel* body = LeftText("Details Body", panel, 30, {DetailsWidth, 290}, {FramePadding, -316});
    body->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Top);
    body->SetWordWrap(true);
    TextLabel* hint = LeftText("Action Hint", panel, 30, {DetailsWidth, 80}, {FramePadding, -612});
    hint->SetWordWrap(true);

    RectTransform* actions = UiFactory::CreateRect("Actions", panel, {DetailsWidth, 2 * ActionHeight + ActionSpacing});
    actions->PinTo({0, 0}, {FramePadding, FramePadding});

    // Scene values go in before the component wakes, as a scene would set them.
    GameObject* holder = GameObject::CreateInactive("DiplomacyPanelController", &hudRoot->transform());
    auto* controller = holder->AddComponent<DiplomacyPanelController>();
    controller->entryButton = entry;
    controller->entryIconGraphic = icon;
    controller->panelRoot = rootObject;
    controller->panelCanvasGroup = group;
    controller->closeButton = close;
    controller->panelTitleText = title;
    controller->factionListTitleText = listTitle;
    controller->rowsContainer = rows;
    controller->rowTemplate = &BuildFactionRow;
    controller->detailsTitle = detailsTitle;
    controller->detailsSubtitle = detailsSubtitle;
    controller->detailsBody = body;
    controller->factionNameInput = nameInput;
    controller->actionHintText = hint;
    controller->portraitImage = portrait;
    controller->portraitFallbackImage = portraitFrame;
    controller->portraitFallbackText = portraitText;
    BuildAction(actions, "DeclareWar", 0, controller->attackButton, controller->attackButtonLabel,
                controller->attackButtonImage);
    BuildAction(actions, "MakePeace", 1, controller->peaceButton, controller->peaceButtonLabel,
                controller->peaceButtonImage);
    BuildAction(actions, "Alliance", 2, controller->allianceButton, controller->allianceButtonLabel,
                controller->allianceButtonImage);
    BuildAction(actions, "BreakAlliance", 3, controller->breakAllianceButton, controller->breakAllianceButtonLabel,
                controller->breakAllianceButtonImage);
    holder->SetActive(true);
    return controller;
}

}  // namespace vask
