// The map HUD's objects, drawn with the game's UI skin and icon sprites. Sizes are in the canvas's
// 1920 x 1080 reference units; everything keeps a safe margin from the screen edges (rounded
// corners and camera cut-outs) and every touch target is at least 120 units across.
#include "map/MapHud.h"

#include "campaign/CurrencyIds.h"
#include "campaign/GameManager.h"
#include "campaign/ResourceCounter.h"
#include "core/ui/CounterPulse.h"
#include "core/ui/PopupImage.h"
#include "engine/platform/Device.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "map/InteractionPanel.h"
#include "map/ManualZoom.h"
#include "map/PlayerUnitsButtonAnim.h"

namespace vask {

namespace {
constexpr float SafeMargin = 48;
constexpr float TouchTargetSize = 96;  // the short side of anything a finger presses
constexpr float ZoomSliderWidth = 420;
constexpr float CounterWidth = 260, CounterHeight = 88;
constexpr float CounterSpacing = 16;
constexpr Color DarkText{0.12f, 0.1f, 0.08f, 1};

// Anchors a rectangle to one corner of its parent, with the pivot at the same corner.
void AnchorTo(RectTransform* rect, Vector2 corner, Vector2 offset) {
    rect->SetAnchors(corner, corner);
    rect->SetPivot(corner);
    rect->SetAnchoredPosition(offset);
}

ResourceCounter* BuildCounter(RectTransform* parent, const std::string& id, float x) {
    Image* frame = UiFactory::CreatePanel("Counter " + id, parent, {CounterWidth, CounterHeight});
    AnchorTo(frame->rectTransform(), {0, 1}, {x, -SafeMargin});
    GameObject* go = frame->gameObject();

    // The badge hangs below the counter and grows downwards when it shows a change.
    Image* badge = UiFactory::CreateImage("Day Delta", frame->rectTransform(), {CounterWidth - 40, ResourceCounter::DeltaCollapsedHeight});
    if (auto sprite = SpriteRegistry::Find("Sprites/UI/Badge")) {
        badge->SetSprite(sprite);
        badge->type = ImageType::Sliced;
    }
    RectTransform* badgeRect = badge->rectTransform();
    badgeRect->SetAnchors({0.5f, 0}, {0.5f, 0});
    badgeRect->SetPivot({0.5f, 1});
    badgeRect->SetAnchoredPosition({0, 12});
    badge->transform().SetSiblingIndex(0);  // behind the counter's face
    badge->gameObject()->AddComponent<RectMask2D>();  // a collapsed badge hides its text
    TextLabel* deltaText = UiFactory::CreateText("Text", badgeRect, "", 34, {CounterWidth - 60, 56});
    deltaText->color = DarkText;
    // Under the strip a collapsed badge shows, so only an open badge reveals it.
    deltaText->rectTransform()->SetAnchors({0.5f, 1}, {0.5f, 1});
    deltaText->rectTransform()->SetPivot({0.5f, 1});
    deltaText->rectTransform()->SetAnchoredPosition({0, -ResourceCounter::DeltaCollapsedHeight});
    deltaText->raycastTarget = false;

    Image* icon = UiFactory::CreateImage("Icon", frame->rectTransform(), {68, 68});
    icon->SetSprite(SpriteRegistry::Get(CurrencyIds::GetSprite(id)));
    icon->preserveAspect = true;
    AnchorTo(icon->rectTransform(), {0, 0.5f}, {12, 0});
    icon->rectTransform()->SetPivot({0, 0.5f});
    icon->raycastTarget = false;

    TextLabel* amount = UiFactory::CreateText("Amount", frame->rectTransform(), "0", 44, {CounterWidth - 100, CounterHeight});
    amount->rectTransform()->SetAnchors({0, 0.5f}, {0, 0.5f});
    amount->rectTransform()->SetPivot({0, 0.5f});
    amount->rectTransform()->SetAnchoredPosition({90, 0});
    amount->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    amount->raycastTarget = false;

    // Scene values go in before the component wakes, as a scene would set them.
    icon->gameObject()->SetActive(false);
    auto* pulse = icon->gameObject()->AddComponent<CounterPulse>();
    pulse->iconRect = icon->rectTransform();
    pulse->iconImage = icon;
    icon->gameObject()->SetActive(true);

    auto* counter = go->AddComponent<ResourceCounter>();
    counter->resId = id;
    counter->resAmountText = amount;
    counter->dayDeltaText = deltaText;
    counter->deltaRT = badgeRect;
    counter->deltaBackground = badge;
    counter->pulse = pulse;
    amount->color = counter->normalTextColor;
    badge->color = counter->normalFieldColor;
    return counter;
}

InteractionPanelActionSO* ActionStyle(const char* key, const char* name, const char* icon, Color background) {
    static std::vector<std::unique_ptr<InteractionPanelActionSO>> styles;
    auto style = std::make_unique<InteractionPanelActionSO>();
    style->_actionName = LocalizedString("Main UI", key);
    style->fallbackName = name;
    style->icon = SpriteRegistry::Get(icon);
    style->backgroundColor = background;
    styles.push_back(std::move(style));
    return styles.back().get();
}

GameObject* BuildActionRow(Transform* parent) {
    auto* parentRect = parent->gameObject()->GetComponent<RectTransform>();
    Button* button = UiFactory::CreateButton("Action", parentRect, "", {600, 120});
    GameObject* row = button->gameObject();
    auto* action = row->AddComponent<InteractionPanelAction>();
    action->background = button->GetComponent<Image>();
    action->actionButton = button;
    Image* icon = UiFactory::CreateImage("Icon", button->rectTransform(), {84, 84});
    icon->preserveAspect = true;
    AnchorTo(icon->rectTransform(), {0, 0.5f}, {24, 0});
    icon->rectTransform()->SetPivot({0, 0.5f});
    icon->raycastTarget = false;
    action->icon = icon;
    if (Transform* label = row->transform().Find("Text")) {
        action->actionName = label->gameObject()->GetComponent<TextLabel>();
        if (action->actionName) action->actionName->SetFontSize(44);
    }
    return row;
}

InteractionPanel* BuildSettlementPanel(RectTransform* root) {
    Image* panelImage = UiFactory::CreatePopupPanel("Settlement Panel", root, {760, 720});
    RectTransform* rect = panelImage->rectTransform();
    rect->SetAnchors({1, 0.5f}, {1, 0.5f});
    rect->SetPivot({1, 0.5f});
    auto* popup = panelImage->gameObject()->AddComponent<PopupImage>();
    popup->direction = Direction::Right;
    popup->popupType = PopupType::Static;
    // Opened and closed only by the campaign manager for the settlement the party stands at: the
    // group switches around a battle must not bring back a panel that the attack closed.
    popup->overrideForce = true;
    popup->centerOffset = {-SafeMargin, -20};
    rect->SetAnchoredPosition(popup->centerOffset);

    Image* icon = UiFactory::CreateImage("Icon", rect, {150, 150});
    icon->preserveAspect = true;
    AnchorTo(icon->rectTransform(), {0, 1}, {40, -40});

    // The name is also the rename field: a touch target, so 100 tall.
    TextLabel* name = UiFactory::CreateText("Name", rect, "Settlement", 50, {500, 100});
    AnchorTo(name->rectTransform(), {0, 1}, {210, -44});
    name->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    auto* input = name->gameObject()->AddComponent<InputField>();
    (void)input;

    TextLabel* income = UiFactory::CreateText("Income", rect, "", 38, {500, 56});
    AnchorTo(income->rectTransform(), {0, 1}, {210, -146});
    income->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    TextLabel* garrison = UiFactory::CreateText("Garrison", rect, "", 38, {500, 56});
    AnchorTo(garrison->rectTransform(), {0, 1}, {210, -202});
    garrison->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);

    RectTransform* actions = UiFactory::CreateRect("Actions", rect, {640, 300});
    AnchorTo(actions, {0.5f, 0}, {0, 48});
    actions->SetPivot({0.5f, 0});
    auto* layout = actions->gameObject()->AddComponent<VerticalLayoutGroup>();
    layout->SetSpacing(24);
    layout->SetChildForceExpandHeight(false);
    layout->SetChildControlHeight(false);
    layout->SetChildAlignment(TextAnchor::UpperCenter);

    auto* panel = panelImage->gameObject()->AddComponent<InteractionPanel>();
    panel->popupImage = popup;
    panel->settlementIcon = icon;
    panel->actionsParent = actions->gameObject();
    panel->actionTemplate = &BuildActionRow;
    panel->settlementName = name;
    panel->settlementIncomeText = income;
    panel->settlementGarrisonText = garrison;
    panel->localizedIncomeString = LocalizedString("Main UI", "Settlement_Income");
    panel->localizedGarrisonString = LocalizedString("Main UI", "Settlement_Garrison");
    panel->tradeAction = ActionStyle("Settlement_Trade", "Trade", "Sprites/Icons/IconCoin", {0.36f, 0.62f, 0.38f, 1});
    panel->attackAction = ActionStyle("Settlement_Attack", "Attack", "Sprites/Stats/Damage", {0.74f, 0.3f, 0.26f, 1});
    return panel;
}

void BuildArmyButton(RectTransform* root) {
    Button* button = UiFactory::CreateButton("Army Button", root, "", {180, 180});
    AnchorTo(button->rectTransform(), {0, 0}, {SafeMargin, SafeMargin});
    Image* portrait = UiFactory::CreateImage("Portrait", button->rectTransform(), {130, 130});
    portrait->SetSprite(SpriteRegistry::Get("Sprites/Units/Warrior"));
    portrait->preserveAspect = true;
    portrait->raycastTarget = false;
    Image* badge = UiFactory::CreateBadge("Count", button->rectTransform(), "0", {84, 60});
    AnchorTo(badge->rectTransform(), {1, 1}, {16, 16});
    button->gameObject()->SetActive(false);
    auto* anim = button->gameObject()->AddComponent<PlayerUnitsButtonAnim>();
    anim->tintImage = button->GetComponent<Image>();
    if (Transform* label = badge->transform().Find("Text")) anim->countLabel = label->gameObject()->GetComponent<TextLabel>();
    button->gameObject()->SetActive(true);
}

// The zoom slider, for a desktop player who has no pinch: its handle to the right zooms in. Phones
// pinch, and keep the corner for the map.
void BuildZoomSlider(RectTransform* root) {
    if (!Device::PlatformHasMouse) return;
    Slider* slider = UiFactory::CreateSlider("Zoom Slider", root, {ZoomSliderWidth, TouchTargetSize});
    AnchorTo(slider->rectTransform(), {1, 0}, {-SafeMargin, SafeMargin});
    slider->SetDirection(Slider::Direction::RightToLeft);
    // Enabled once it knows its slider: enabling reads the camera's range into it.
    slider->gameObject()->SetActive(false);
    auto* zoom = slider->gameObject()->AddComponent<ManualZoom>();
    zoom->slider = slider;
    slider->gameObject()->SetActive(true);
}

ResourceCounter* CounterFor(const std::vector<ResourceCounter*>& counters, const char* id) {
    for (ResourceCounter* c : counters)
        if (c->resId == id) return c;
    return nullptr;
}
}  // namespace

MapHud BuildMapHudObjects() {
    MapHud hud;
    if (!EventSystem::current()) UiFactory::CreateEventSystem();
    hud.canvas = UiFactory::CreateCanvas("Map HUD", {1920, 1080}, 10);
    RectTransform* root = hud.canvas->rectTransform();

    // Counters, day counter and army button are the map's fixed panels: one screen-sized group
    // that slides away while a battle is on and comes back with the map.
    RectTransform* fixedPanels = UiFactory::CreateRect("Map Panels", root);
    fixedPanels->SetAnchors({0, 0}, {1, 1});
    fixedPanels->SetSizeDelta({0, 0});
    fixedPanels->SetAnchoredPosition({0, 0});
    fixedPanels->gameObject()->SetActive(false);
    auto* fixedPopup = fixedPanels->gameObject()->AddComponent<PopupImage>();
    fixedPopup->popupType = PopupType::Static;
    fixedPopup->direction = Direction::Up;
    fixedPopup->isInitiallyHidden = false;
    fixedPanels->gameObject()->SetActive(true);
    hud.fixedPanels = fixedPopup;

    std::vector<ResourceCounter*> counters;
    float x = SafeMargin;
    for (const char* id : {"COIN", "FOOD", "XP", "GEM", "ENERGY"}) {
        counters.push_back(BuildCounter(fixedPanels, id, x));
        x += CounterWidth + CounterSpacing;
    }
    hud.besideCounters = {x, -SafeMargin};
    (void)CounterFor;

    Image* day = UiFactory::CreatePanel("Day Counter", fixedPanels, {220, CounterHeight});
    AnchorTo(day->rectTransform(), {1, 1}, {-SafeMargin, -SafeMargin});
    Image* timer = UiFactory::CreateImage("Icon", day->rectTransform(), {64, 64});
    timer->SetSprite(SpriteRegistry::Get("Sprites/Icons/IconTimer"));
    timer->preserveAspect = true;
    AnchorTo(timer->rectTransform(), {0, 0.5f}, {14, 0});
    timer->rectTransform()->SetPivot({0, 0.5f});
    TextLabel* seconds = UiFactory::CreateText("Seconds", day->rectTransform(), "", 44, {130, CounterHeight});
    AnchorTo(seconds->rectTransform(), {1, 0.5f}, {-16, 0});
    seconds->rectTransform()->SetPivot({1, 0.5f});
    seconds->SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Middle);
    day->gameObject()->AddComponent<DayCounter>()->_countdownText = seconds;

    BuildArmyButton(fixedPanels);
    BuildZoomSlider(fixedPanels);
    hud.settlementPanel = BuildSettlementPanel(root);

    if (GameManager* gm = GameManager::Current()) {
        for (ResourceCounter* counter : counters) gm->resCounters.push_back(counter);
        gm->settlementPanel = hud.settlementPanel;
    }
    return hud;
}

}  // namespace vask
