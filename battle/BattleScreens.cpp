// The battle canvas: planning HUD, start panel and result panel.
#include "battle/BattleScreens.h"

#include "battle/BattleFlow.h"
#include "battle/BattleManager.h"
#include "battle/BattlePlanningHudScene.h"
#include "battle/BattlePlanningUIBinder.h"
#include "core/EventBusService.h"
#include "core/ui/PopupImage.h"
#include "engine/scene/GameObject.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"

namespace vask {

namespace {

// Builds the battle's canvas in code and wires its widgets to the components that run them.
// BuildBattleScreens makes the canvas, puts the planning HUD, start panel and result panel under
// its root, and hands both panels to the current BattleFlow. Each panel builder creates the
// widgets first, then adds the panel component and stores them in its fields. AnchorAt uses one
// point as both anchor and pivot, so offsets run from the matching edge: {0.5, 1} with {0, -30}
// hangs a widget's top 30 below its parent's top.
void AnchorAt(RectTransform* r, Vector2 anchor, Vector2 position) {
    r->SetAnchors(anchor, anchor);
    r->SetPivot(anchor);
    r->SetAnchoredPosition(position);
}

TextLabel* Label(const char* name, RectTransform* parent, const char* text, float size, Vector2 box, Vector2 anchor,
                 Vector2 at) {
    TextLabel* t = UiFactory::CreateText(name, parent, text, size, box);
    AnchorAt(t->rectTransform(), anchor, at);
    // Text does not take part in hit tests, so a tap on a label goes to what lies behind it.
    t->raycastTarget = false;
    return t;
}

// The three looks of the result; their texts come from the string tables.
const BattleResultSO* ResultLook(const char* key, const char* fallback, Color color, const char* icon) {
    // Each call allocates a new record that is not freed here, so BuildResultPanel keeps the
    // results in statics.
    auto* look = new BattleResultSO();  // lives as long as the game, like a packaged record
    look->_resultName = LocalizedString("Main UI", key);
    look->fallbackName = fallback;
    look->resultColor = color;
    look->resultIcon = icon;
    return look;
}

StartBattlePanel* BuildStartPanel(RectTransform* root) {
    Image* panelImage = UiFactory::CreatePopupPanel("Start Battle Panel", root, {900, 560});
    RectTransform* rect = panelImage->rectTransform();
    auto* popup = panelImage->gameObject()->AddComponent<PopupImage>();
    popup->direction = Direction::Down;
    popup->popupType = PopupType::Main;
    Label("Title", rect, "Battle", 56, {800, 80}, {0.5f, 1}, {0, -30});
    // The boxes are centred on their offsets: this one spans -370 to -70, "vs" spans -60 to 60 and
    // the enemy's count 70 to 370, so they do not overlap.
    TextLabel* player = Label("PlayerCount", rect, "0", 64, {300, 90}, {0.5f, 0.5f}, {-220, 40});
    Label("Versus", rect, "vs", 44, {120, 90}, {0.5f, 0.5f}, {0, 40});
    TextLabel* enemy = Label("EnemyCount", rect, "0", 64, {300, 90}, {0.5f, 0.5f}, {220, 40});
    // The title ends 110 below the top (30 down, 80 high), so the name starts just under it at
    // 120.
    TextLabel* name = Label("EnemyName", rect, "", 40, {700, 60}, {0.5f, 1}, {0, -120});
    Image* icon = UiFactory::CreateImage("EnemyIcon", rect, {110, 110});
    AnchorAt(icon->rectTransform(), {0.5f, 0.5f}, {0, -70});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    // Until a settlement's battle names its own picture, the enemy shows as a roaming army.
    icon->SetSprite(SpriteRegistry::Get("Sprites/Map/Squad"));
    // The two buttons are 300 wide and centred at 170 and -170, which leaves a gap of 40. No click
    // handler is attached here; the panel receives the buttons through its fields.
    Button* start = UiFactory::CreateButton("StartButton", rect, "Fight", {300, 100});
    AnchorAt(start->rectTransform(), {0.5f, 0}, {170, 40});
    Button* retreat = UiFactory::CreateButton("RetreatButton", rect, "Retreat", {300, 100});
    AnchorAt(retreat->rectTransform(), {0.5f, 0}, {-170, 40});

    // The fields are filled after AddComponent returns, so they are still unset while the
    // component is being added.
    auto* panel = panelImage->gameObject()->AddComponent<StartBattlePanel>();
    panel->_panelPopup = popup;
    panel->_startBattleButt = start;
    panel->_retreatFromBattleButt = retreat;
    panel->playerUnitCountText = player;
    panel->enemyUnitCountText = enemy;
    panel->enemyNameText = name;
    panel->enemyIcon = icon;
    return panel;
}

}  // namespace

// ---- Result panel ----

BattleRewardElement* MakeBattleRewardRow(Transform* parent) {
    // The factory takes a RectTransform, so it is looked up on the parent's object; a null parent,
    // or one without that component, gives null.
    auto* parentRect = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    Image* background = UiFactory::CreateImage("RewardRow", parentRect, {180, 150}, {0, 0, 0, 0.35f});
    Image* icon = UiFactory::CreateImage("Icon", background->rectTransform(), {84, 84});
    AnchorAt(icon->rectTransform(), {0.5f, 1}, {0, -10});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    // The row is 150 high. The icon ends 94 below the top (10 + 84), and the amount, 48 high and 8
    // above the bottom, starts there too, so changing one size means moving the other.
    TextLabel* amount = Label("Amount", background->rectTransform(), "", 36, {170, 48}, {0.5f, 0}, {0, 8});
    auto* element = background->gameObject()->AddComponent<BattleRewardElement>();
    element->rewardIcon = icon;
    element->rewardAmount = amount;
    element->rewardBackground = background;
    return element;
}

namespace {

// Most widgets are kept by the panel; the ad and close buttons also leave through out, which must
// outlive the call.
BattleResultPanel* BuildResultPanel(RectTransform* root, BattleScreens& out) {
    Image* panelImage = UiFactory::CreatePopupPanel("Battle Result Panel", root, {1100, 680});
    RectTransform* rect = panelImage->rectTransform();
    auto* popup = panelImage->gameObject()->AddComponent<PopupImage>();
    popup->direction = Direction::Up;
    popup->popupType = PopupType::Main;
    Image* gradient = UiFactory::CreateImage("Gradient", rect, {1060, 150});
    AnchorAt(gradient->rectTransform(), {0.5f, 1}, {0, -24});
    gradient->raycastTarget = false;
    Image* icon = UiFactory::CreateImage("ResultIcon", rect, {120, 120});
    AnchorAt(icon->rectTransform(), {0, 1}, {60, -40});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    TextLabel* title = Label("ResultText", rect, "", 72, {700, 110}, {0.5f, 1}, {0, -44});

    // Five rows of 180 with gaps of 20 take 980 of the 1000 width; a sixth would need 1180.
    RectTransform* rows = UiFactory::CreateRect("Rewards", rect, {1000, 160});
    AnchorAt(rows, {0.5f, 0.5f}, {0, 0});
    auto* layout = rows->gameObject()->AddComponent<HorizontalLayoutGroup>();
    layout->SetSpacing(20);
    layout->SetChildAlignment(TextAnchor::MiddleCenter);
    // With control and expansion off, the layout only places the rows and leaves them the size
    // that MakeBattleRewardRow gave them.
    layout->SetChildControlWidth(false);
    layout->SetChildControlHeight(false);
    layout->SetChildForceExpandWidth(false);
    layout->SetChildForceExpandHeight(false);

    // At 320 wide and centred at -190 and 190, the buttons leave a gap of 60.
    Button* close = UiFactory::CreateButton("CloseButton", rect, "Continue", {320, 100});
    AnchorAt(close->rectTransform(), {0.5f, 0}, {-190, 40});
    Button* ad = UiFactory::CreateButton("AdButton", rect, "Watch ad", {320, 100});
    AnchorAt(ad->rectTransform(), {0.5f, 0}, {190, 40});

    auto* panel = panelImage->gameObject()->AddComponent<BattleResultPanel>();
    panel->gradient = gradient;
    panel->resultIcon = icon;
    panel->resultText = title;
    // The three looks are made on the first call and shared by every result panel built later.
    static const BattleResultSO* victory =
        ResultLook("Battle_Victory", "Victory", {0.32f, 0.62f, 0.3f, 1}, "Sprites/Icons/IconXp");
    static const BattleResultSO* defeat =
        ResultLook("Battle_Defeat", "Defeat", {0.7f, 0.24f, 0.22f, 1}, "Sprites/Stats/Damage");
    static const BattleResultSO* error =
        ResultLook("Battle_Error", "Battle over", {0.45f, 0.45f, 0.5f, 1}, "Sprites/Icons/IconTimer");
    panel->victorySO = victory;
    panel->defeatSO = defeat;
    panel->errorSO = error;
    panel->panelPopup = popup;
    panel->rewardsParent = rows->gameObject();
    // A function takes the place of a prefab here, so the panel can make reward rows when it has
    // rewards to show.
    panel->rewardPref = &MakeBattleRewardRow;
    // Holds a Ref and not a bare pointer, so a click that arrives after the panel is destroyed
    // does nothing.
    close->onClick.AddListener([p = Ref<BattleResultPanel>(panel)] {
        if (BattleResultPanel* live = p.get()) live->CloseResultPanel();
    });
    // The ad button gets no handler here; whoever receives the returned screens has to connect it.
    out.adButton = ad;
    out.resultCloseButton = close;
    return panel;
}

}  // namespace

BattleScreens BuildBattleScreens(BattleManager* bm) {
    BattleScreens out;
    // Above the map's HUD, whose popups the battle hides and shows again.
    out.canvas = UiFactory::CreateCanvas("Battle HUD", {1920, 1080}, 20);
    RectTransform* root = out.canvas->rectTransform();
    // Only the planning HUD is given the battle manager; the two panels are built without it.
    out.hud = BuildBattlePlanningHud(bm, root).hud;
    out.startPanel = BuildStartPanel(root);
    out.resultPanel = BuildResultPanel(root, out);
    // The panels are connected only if a BattleFlow is already current, so it has to exist before
    // this call. Without one the screens are still built and returned.
    if (BattleFlow* flow = BattleFlow::Current()) {
        flow->_battlePanelService = out.startPanel;
        flow->battleResultPanel = out.resultPanel;
    }
    return out;
}

}  // namespace vask
