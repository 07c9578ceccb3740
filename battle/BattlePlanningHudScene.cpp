// The planning HUD's objects, its card and variant templates, and the deploy input.
#include "battle/BattlePlanningHudScene.h"

#include "battle/BattleManager.h"
#include "battle/BattlePlanningMapDeployInput.h"
#include "battle/BattlePlanningUIBinder.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"

namespace vask {

namespace {

// Builds the planning HUD as an inactive object tree, hangs the binder and the battlefield input
// on its top object, and activates that object once both are wired. The card and variant makers do
// not run during the build: they are handed over as functions, which the binder calls for a class
// card and the card for a variant item. Both makers return their object inactive, so that the
// caller can fill in its links before switching it on. The panel's width and the toggles'
// positions come from the same constants and have to change together.
constexpr Vector2 CardSize{150, 150};
constexpr Vector2 ItemSize{140, 96};
// Every touch target is at least 96 reference pixels (a fingertip on a phone) on its short side.
constexpr Vector2 ToggleSize{270, 100};
constexpr float ToggleSpacing = 16;
constexpr float ToggleFontSize = 34;
constexpr float PanelPadding = 14;
// The binder's counter labels start 24 in from the panel's left edge and are 320 wide, so they end
// at 344. The toggles begin at 14 + 330 + 14 = 358.
constexpr float PanelCountersWidth = 330;  // the placed and reserve counters, left of the toggles
const Color CardColor{0.12f, 0.13f, 0.15f, 0.92f};

// Both anchors sit on the same point, so the rectangle keeps its own size instead of stretching
// with its parent; the position is the pivot's offset from that point.
void PlaceAt(RectTransform* r, Vector2 anchor, Vector2 pivot, Vector2 position) {
    r->SetAnchors(anchor, anchor);
    r->SetPivot(pivot);
    r->SetAnchoredPosition(position);
}

// The number sits in the parent's lower right corner and takes no raycasts, so a tap on it still
// finds the button underneath.
TextLabel* CountLabel(RectTransform* parent, Vector2 size, float fontSize) {
    TextLabel* t = UiFactory::CreateText("Count", parent, "0", fontSize, size);
    PlaceAt(t->rectTransform(), {1, 0}, {1, 0}, {-8, 4});
    t->SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Bottom);
    t->raycastTarget = false;
    return t;
}

// One variant: a button with the variant's picture and how many remain.
GameObject* MakeLevelItem(Transform* parent) {
    auto* parentRect = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    Button* button = UiFactory::CreateButton("UnitLevelSelection", parentRect, "", ItemSize);
    GameObject* go = button->gameObject();
    // UnitLevelSelectionUI::Awake hooks the click through its button field, so the fields below
    // must be set before the item is activated. SetRosterSnapshot does that once it has also set
    // the unit.
    go->SetActive(false);
    Image* icon = UiFactory::CreateImage("Icon", button->rectTransform(), {72, 72});
    // In an item 140 wide this puts the picture from 16 to 88, left of the middle, which frees the
    // right side for the count.
    PlaceAt(icon->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {-18, 6});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    auto* item = go->AddComponent<UnitLevelSelectionUI>();
    item->button = button;
    item->unitIcon = icon;
    item->countText = CountLabel(button->rectTransform(), {80, 40}, 28);
    return go;
}

// One class card: its picture, the selected variant's count and the variant list under it.
GameObject* MakeCard(Transform* parent) {
    auto* parentRect = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    Button* button = UiFactory::CreateButton("UnitSelection", parentRect, "", CardSize);
    GameObject* go = button->gameObject();
    // BattleUnitSelectionUI::OnEnable reads the button and the list rectangle, so the card stays
    // inactive until the binder has it filled in and linked.
    go->SetActive(false);
    Image* icon = UiFactory::CreateImage("Icon", button->rectTransform(), {110, 110});
    PlaceAt(icon->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 8});
    icon->preserveAspect = true;
    icon->raycastTarget = false;

    Image* list = UiFactory::CreateImage("LevelSelection", button->rectTransform(), {CardSize.x, 10}, CardColor);
    // The pivot is on the list's top edge, 6 below the card, so a change of height moves only the
    // lower edge and the list opens downwards.
    PlaceAt(list->rectTransform(), {0.5f, 0}, {0.5f, 1}, {0, -6});
    // Variant items stay active while the list is closed; this mask is what hides the part that
    // lies outside the list's current height.
    list->gameObject()->AddComponent<RectMask2D>();
    auto* layout = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    // Two side paddings of 5 and an item width of 140 add up to the list's 150.
    layout->SetPadding({5, 5, 6, 6});
    layout->SetSpacing(6);
    layout->SetChildAlignment(TextAnchor::UpperCenter);
    // With control and expansion off, the layout only positions the items, and they keep the
    // ItemSize they were created with.
    layout->SetChildControlWidth(false);
    layout->SetChildControlHeight(false);
    layout->SetChildForceExpandWidth(false);
    layout->SetChildForceExpandHeight(false);

    auto* card = go->AddComponent<BattleUnitSelectionUI>();
    card->thisButton = button;
    card->unitIcon = icon;
    card->unitCountText = CountLabel(button->rectTransform(), {100, 44}, 34);
    card->levelSelection = list->rectTransform();
    card->levelSelectionParent = list->gameObject();
    card->levelSelectionPref = MakeLevelItem;
    return go;
}

// The x is the toggle's left edge inside the strip. Sharing one group is what makes the modes
// exclude each other.
Toggle* ModeToggle(const char* name, const char* label, RectTransform* parent, ToggleGroup* group, float x) {
    Toggle* t = UiFactory::CreateToggle(name, parent, label, ToggleSize);
    PlaceAt(t->rectTransform(), {0, 0.5f}, {0, 0.5f}, {x, 0});
    if (Transform* text = t->transform().Find("Label"))
        if (auto* l = text->gameObject()->GetComponent<TextLabel>()) l->SetFontSize(ToggleFontSize);
    t->SetGroup(group);
    return t;
}

}  // namespace

TextLabel* LocalizeControlLabel(Component* control, const char* key) {
    if (!control) return nullptr;
    Transform* child = control->transform().Find("Text");
    // Only a missing "Text" child leads on to "Label"; a "Text" child that carries no TextLabel
    // ends the search with null.
    if (!child) child = control->transform().Find("Label");
    TextLabel* label = child ? child->gameObject()->GetComponent<TextLabel>() : nullptr;
    if (label) label->SetLocalizedString(LocalizedString("Main UI", key));
    return label;
}

// Both arguments may be null: without a canvas the HUD gets no parent, and without a manager each
// component looks for one in its Awake. The returned pointers refer to components that belong to
// the HUD object.
BattlePlanningHud BuildBattlePlanningHud(BattleManager* bm, RectTransform* canvas) {
    BattlePlanningHud out;
    GameObject* hudObject = GameObject::CreateInactive("BattlePlanningHud", canvas ? &canvas->gameObject()->transform() : nullptr);
    auto* hudRect = hudObject->AddComponent<RectTransform>();
    hudRect->StretchToParent();

    RectTransform* root = UiFactory::CreateRect("PlanningHudRoot", hudRect, {1200, CardSize.y});
    // Below the map HUD's balance row, which may stay on screen during a battle.
    PlaceAt(root, {0, 1}, {0, 1}, {24, -240});
    auto* row = root->gameObject()->AddComponent<HorizontalLayoutGroup>();
    row->SetSpacing(16);
    row->SetChildAlignment(TextAnchor::UpperLeft);
    row->SetChildControlWidth(false);
    row->SetChildControlHeight(false);
    row->SetChildForceExpandWidth(false);
    row->SetChildForceExpandHeight(false);

    // One low strip, so the deploy zone above it stays in view: the counters on its left, the mode
    // toggles on its right.
    const float togglesWidth = 3 * ToggleSize.x + 2 * ToggleSpacing;
    // With the present constants the toggles take 3 * 270 + 2 * 16 = 842, which makes the panel
    // 330 + 842 + 42 = 1214 wide and 100 + 28 = 128 high.
    Image* bottom = UiFactory::CreatePanel("BottomPanel", hudRect,
                                           {PanelCountersWidth + togglesWidth + 3 * PanelPadding, ToggleSize.y + 2 * PanelPadding});
    PlaceAt(bottom->rectTransform(), {0.5f, 0}, {0.5f, 0}, {0, 16});
    RectTransform* toggles = UiFactory::CreateRect("PlacementToggles", bottom->rectTransform(), {togglesWidth, ToggleSize.y});
    PlaceAt(toggles, {1, 0.5f}, {1, 0.5f}, {-PanelPadding, 0});
    auto* group = toggles->gameObject()->AddComponent<ToggleGroup>();
    // A step is 286, so the toggles start at 0, 286 and 572, and the last ends at 842, exactly the
    // strip's width.
    const float step = ToggleSize.x + ToggleSpacing;
    Toggle* tap = ModeToggle("TapToggle", "Tap", toggles, group, 0);
    Toggle* swipe = ModeToggle("SwipeToggle", "Swipe", toggles, group, step);
    Toggle* remove = ModeToggle("RemoveToggle", "Remove", toggles, group, 2 * step);
    LocalizeControlLabel(tap, "Battle_Tap");
    LocalizeControlLabel(swipe, "Battle_Swipe");
    LocalizeControlLabel(remove, "Battle_Remove");
    // Set silently, so that no mode change is reported while the HUD is still being put together.
    swipe->SetIsOnWithoutNotify(false);
    remove->SetIsOnWithoutNotify(false);

    Button* play = UiFactory::CreateButton("PlayButton", hudRect, "Play", {260, 100});
    LocalizeControlLabel(play, "Battle_Play");
    PlaceAt(play->rectTransform(), {1, 0}, {1, 0}, {-32, 32});

    // The binder's Awake attaches its listeners to Play and the toggles, so these fields have to
    // be filled before the activation at the end.
    auto* hud = hudObject->AddComponent<BattlePlanningUIBinder>();
    hud->battleManager = bm;
    hud->planningHudRoot = root->gameObject();
    hud->bottomPanel = bottom->gameObject();
    hud->unitSelectionParent = root->gameObject();
    hud->unitSelectionPref = MakeCard;
    hud->playButton = play;
    hud->tapToggle = tap;
    hud->swipeToggle = swipe;
    hud->removeToggle = remove;

    auto* input = hudObject->AddComponent<BattlePlanningMapDeployInput>();
    input->battleManager = bm;
    if (bm) {
        // The controller holds the same three toggles as the binder, which later passes it the one
        // that is on.
        bm->planningPhaseUi = hud;
        bm->tapToggle = tap;
        bm->swipeToggle = swipe;
        bm->removeToggle = remove;
    }
    // From here on only the cards, the bottom panel and Play are hidden and shown; the HUD object
    // itself stays active, so its event handlers and the input's Update keep running.
    hudObject->SetActive(true);
    out.hud = hud;
    out.input = input;
    return out;
}

}  // namespace vask
