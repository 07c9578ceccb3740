// The tutorial's scene objects and its links into the rest of the game.
#include "meta/TutorialScene.h"

#include "battle/BattleFlow.h"
#include "battle/BattlePlanningUIBinder.h"
#include "battle/BattleResultPanel.h"
#include "campaign/GameManager.h"
#include "core/ui/PopupImage.h"
#include "engine/locale/LocalizedString.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "map/InteractionPanel.h"
#include "map/MapHud.h"
#include "meta/TutorialController.h"
#include "meta/TutorialSpotlight.h"
#include "meta/WordByWordText.h"

namespace vask {

namespace {
void Place(RectTransform* rect, Vector2 anchor, Vector2 offset) {
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(anchor);
    rect->SetAnchoredPosition(offset);
}

WordByWordText* TypedLabel(const std::string& name, RectTransform* parent, float fontSize, Vector2 size, Color color) {
    TextLabel* label = UiFactory::CreateText(name, parent, "", fontSize, size);
    label->color = color;
    label->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Top);
    auto* typer = label->gameObject()->AddComponent<WordByWordText>();
    typer->targetText = label;
    return typer;
}

RectTransform* ChildRect(GameObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    Transform& t = parent->transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (t.GetChild(i)->gameObject()->name == name) return t.GetChild(i)->gameObject()->GetComponent<RectTransform>();
    return nullptr;
}

// The battle screens live in the battlefield scene, which loads after the game scene.
void ResolveBattleReferences(TutorialController& c) {
    GameManager* gm = GameManager::Current();
    if (!c.player && gm && gm->playerController) c.player = gm->playerController->gameObject();
    if (!c.battleResultPanel) {
        BattleResultPanel* panel = gm ? gm->battleResultPanel.get() : nullptr;
        c.battleResultPanel = panel ? panel : Engine::FindObjectOfType<BattleResultPanel>(true);
    }
    if (!c.startBattleButton)
        if (auto* start = Engine::FindObjectOfType<StartBattlePanel>(true); start && start->_startBattleButt)
            c.startBattleButton = start->_startBattleButt->GetComponent<RectTransform>();
    if (!c.playButton)
        if (auto* hud = Engine::FindObjectOfType<BattlePlanningUIBinder>(true); hud && hud->playButton)
            c.playButton = hud->playButton->GetComponent<RectTransform>();
}
}  // namespace

TutorialController* BuildTutorialObjects(const MapHud& hud) {
    Canvas* canvas = UiFactory::CreateCanvas("Tutorial Canvas", {1920, 1080}, TutorialCanvasSortingOrder);
    RectTransform* root = canvas->rectTransform();

    TutorialSpotlight* spotlight = TutorialSpotlight::Create("Spotlight", root);
    Button* overlayButton = spotlight->gameObject()->AddComponent<Button>();
    overlayButton->transition = Selectable::Transition::None;

    RectTransform* panel = UiFactory::CreateRect("Tutorial", root);
    panel->StretchToParent();
    WordByWordText* main = TypedLabel("Main Text", panel, 48, {1500, 220}, Color::White());
    Place(main->targetText->rectTransform(), {0.5f, 1}, {0, -150});
    WordByWordText* hint = TypedLabel("Hint", panel, 38, {1400, 120}, Color(1, 0.86f, 0.45f, 1));
    Place(hint->targetText->rectTransform(), {0.5f, 0}, {0, 40});
    Button* skip = UiFactory::CreateButton("Skip", panel, "", {240, 110});
    Place(skip->rectTransform(), {1, 0}, {-30, 30});
    if (TextLabel* label = skip->GetComponentInChildren<TextLabel>(true))
        label->SetLocalizedString(LocalizedString("Main UI", "Tutorial_Skip"));

    // The reward panel is one big button: a tap anywhere on it takes the reward and ends the tutorial.
    Image* reward = UiFactory::CreatePopupPanel("Reward", panel, {900, 520});
    Button* rewardButton = reward->gameObject()->AddComponent<Button>();
    TextLabel* title = UiFactory::CreateText("Title", reward->rectTransform(), "", 56, {800, 90});
    Place(title->rectTransform(), {0.5f, 1}, {0, -40});
    title->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    title->SetLocalizedString(LocalizedString("Main UI", "Tutorial_RewardTitle"));
    TextLabel* body = UiFactory::CreateText("Body", reward->rectTransform(), "", 40, {780, 220});
    Place(body->rectTransform(), {0.5f, 0.5f}, {0, 0});
    body->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    body->SetLocalizedString(LocalizedString("Main UI", "Tutorial_RewardBody"));
    TextLabel* claim = UiFactory::CreateText("Claim", reward->rectTransform(), "", 44, {600, 80});
    Place(claim->rectTransform(), {0.5f, 0}, {0, 40});
    claim->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    claim->color = Color(1, 0.86f, 0.45f, 1);
    claim->SetLocalizedString(LocalizedString("Main UI", "Tutorial_RewardClaim"));
    for (TextLabel* label : {title, body, claim}) label->raycastTarget = false;
    reward->gameObject()->SetActive(false);

    GameObject* go = GameObject::CreateInactive("TutorialController");
    auto* c = go->AddComponent<TutorialController>();
    c->spotlight = spotlight;
    c->spotlightButton = overlayButton;
    c->tutorialPanel = panel->gameObject();
    c->tutorialText1 = main;
    c->additionalText = hint;
    c->skipTutorialButton = skip;
    c->rewardGO = reward->gameObject();
    c->rewardButton = rewardButton;
    GameObject* fixed = hud.fixedPanels ? hud.fixedPanels->gameObject() : nullptr;
    c->resourceCounters = ChildRect(fixed, "Counter COIN");
    c->timeCounter = ChildRect(fixed, "Day Counter");
    if (hud.settlementPanel && hud.settlementPanel->actionsParent)
        c->settlementShopActions = hud.settlementPanel->actionsParent->GetComponent<RectTransform>();
    go->SetActive(true);
    return c;
}

void LinkTutorialToGame() {
    TutorialLinks& links = TutorialLinks::Current();
    links.resolveLateReferences = &ResolveBattleReferences;
}

}  // namespace vask
