// The tutorial's scene objects and its links into the rest of the game.
#include "meta/TutorialScene.h"

#include <vector>

#include "battle/BattleFlow.h"
#include "battle/BattlePlanningUIBinder.h"
#include "battle/BattleResultPanel.h"
#include "campaign/Garrison.h"
#include "campaign/GameManager.h"
#include "campaign/WorldDefinitionSO.h"
#include "core/PersistentId.h"
#include "economy/BuyButton.h"
#include "economy/SettlementShopManager.h"
#include "economy/ShopElement.h"
#include "engine/assets/Assets.h"
#include "engine/assets/Record.h"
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
#include "strategy/AmbientSquadController.h"
#include "strategy/AmbientSquadTemplates.h"

namespace vask {

// The tutorial's enemy squad in the default world: where it stands from the party's spawn, and
// its soldiers (few enough for the start army to beat without help).
struct TutorialSquadUnit {
    int unitCount = 1;
    // Kept as a plain int, so a record can carry a number that is no class at all;
    // BuildTutorialSquad checks it with IsDefinedUnitClass before a soldier is made from it.
    int unitClass = static_cast<int>(UnitClass::Warrior);
};
VASK_RECORD(TutorialSquadUnit, unitCount, unitClass)

struct TutorialSquadRecord {
    // Added to the world's playerSpawnPosition in x and y, while z stays the spawn's. With the
    // default {0, 2}, a spawn at (5, 3, 0) puts the squad at (5, 5, 0).
    Vector2 offsetFromSpawn{0, 2};
    std::vector<TutorialSquadUnit> units;
};
VASK_RECORD(TutorialSquadRecord, offsetFromSpawn, units)

namespace {
constexpr const char* TutorialSquadRecordName = "worlds/default/TutorialSquad";
constexpr const char* TutorialWorldRecordName = "worlds/default";
// Makes an empty label and puts the typing component on the label's own object. Top alignment
// keeps the first line in place while further lines are typed below it. The caller gets the typer
// and reaches the label through its targetText, so that link has to be set here.
WordByWordText* TypedLabel(const std::string& name, RectTransform* parent, float fontSize, Vector2 size, Color color) {
    TextLabel* label = UiFactory::CreateText(name, parent, "", fontSize, size);
    label->color = color;
    label->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Top);
    auto* typer = label->gameObject()->AddComponent<WordByWordText>();
    typer->targetText = label;
    return typer;
}

// Looks at direct children only, and the first one with the name decides: if it has no
// RectTransform the answer is null, even when a later child has the same name. A null parent also
// gives null, so callers pass optional panels without a check.
RectTransform* ChildRect(GameObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    Transform& t = parent->transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (t.GetChild(i)->gameObject()->name == name) return t.GetChild(i)->gameObject()->GetComponent<RectTransform>();
    return nullptr;
}

// The battle screens live in the battlefield scene, which loads after the game scene.
void ResolveBattleReferences(TutorialController& c) {
    // Each field is filled only while it is empty, so repeated calls keep what an earlier one
    // found, and a screen that is not loaded yet is simply looked for again next time. The game
    // manager may be null as well.
    GameManager* gm = GameManager::Current();
    if (!c.player && gm && gm->playerController) c.player = gm->playerController->gameObject();
    if (!c.battleResultPanel) {
        BattleResultPanel* panel = gm ? gm->battleResultPanel.get() : nullptr;
        // The manager's own panel comes first; the scene search is the fallback. Passing true
        // includes inactive objects, which matters because these screens can be hidden when the
        // search runs.
        c.battleResultPanel = panel ? panel : Engine::FindObjectOfType<BattleResultPanel>(true);
    }
    if (!c.startBattleButton)
        if (auto* start = Engine::FindObjectOfType<StartBattlePanel>(true); start && start->_startBattleButt)
            c.startBattleButton = start->_startBattleButt->GetComponent<RectTransform>();
    if (!c.playButton)
        if (auto* hud = Engine::FindObjectOfType<BattlePlanningUIBinder>(true); hud && hud->playButton)
            c.playButton = hud->playButton->GetComponent<RectTransform>();
}
// Passes null through, so an unset button leaves the target field empty.
RectTransform* RectOf(Button* button) { return button ? button->GetComponent<RectTransform>() : nullptr; }

// The market's fixed buttons: the buy under the slider, the first supply card's buy, the close.
void AssignMarketReferences(TutorialController& c) {
    // Runs once while the tutorial is built and again at every late resolve. Without a market in
    // the scene nothing changes, and the fields stay empty for the next call.
    SettlementShopManager* shop = Engine::FindObjectOfType<SettlementShopManager>(true);
    if (!shop) return;
    if (!c.unitSliderBuyButton && shop->buyButton) c.unitSliderBuyButton = RectOf(shop->buyButton->buyButton.get());
    // The empty check has to come before front(), which is undefined on an empty list.
    if (!c.suppliesBuyButton && !shop->shopElements.empty() && shop->shopElements.front())
        c.suppliesBuyButton = RectOf(shop->shopElements.front()->buyButton.get());
    // Found by the object name "Close" directly under the popup image; renaming or nesting that
    // button leaves the reference null.
    if (!c.settlementShopCloseButton && shop->popupImage)
        c.settlementShopCloseButton = ChildRect(shop->popupImage->gameObject(), "Close");
}

// The unit cards are made at each opening of the market: the first one shown.
void AssignUnitCard(TutorialController& c) {
    // Unlike the other references, a card already held is replaced once it is no longer shown,
    // since a reopened market has new cards. If no card is shown now, the old reference stays as
    // it was.
    RectTransform* card = c.unitCardBuyButton.get();
    if (card && card->gameObject()->activeInHierarchy()) return;
    SettlementShopManager* shop = Engine::FindObjectOfType<SettlementShopManager>(true);
    GameObject* cards = shop ? shop->unitCardsParent.get() : nullptr;
    if (!cards) return;
    // Children that are hidden or have no Button are passed over. With a hidden card, a plain
    // label and two shown cards in that order, the first shown card is taken.
    for (Transform* child : cards->transform().children())
        if (child->gameObject()->activeInHierarchy() && child->gameObject()->GetComponent<Button>()) {
            c.unitCardBuyButton = child->gameObject()->GetComponent<RectTransform>();
            return;
        }
}

// Can be called any number of times: the first two steps only fill gaps, and the last one also
// swaps a card that has gone out of view. No step uses the result of another.
void ResolveLateReferences(TutorialController& c) {
    ResolveBattleReferences(c);
    AssignMarketReferences(c);
    AssignUnitCard(c);
}

// The squad stands, inactive, near the party's spawn in the default world; the tutorial wakes it.
// Its garrison is the transient "TutorialNPC", which never enters the saves.
GameObject* BuildTutorialSquad() {
    const WorldDefinitionSO* world = WorldDefinitionSO::Load(TutorialWorldRecordName);
    std::optional<TutorialSquadRecord> record = Assets::LoadRecord<TutorialSquadRecord>(TutorialSquadRecordName);
    // Both records are needed, the world for the spawn point and the squad record for offset and
    // soldiers. If either is missing the result is null, and the controller is built without a
    // squad.
    if (!world || !record) {
        Log::Error("TutorialScene: no tutorial squad: '{}' or '{}' could not be read.", TutorialWorldRecordName,
                   TutorialSquadRecordName);
        return nullptr;
    }
    GameObject* squad = BuildAmbientSquadTemplate(nullptr);
    squad->name = "TutorialSquad";
    // The persistent id and the garrison below get the same constant, so both parts of the squad
    // answer to one id.
    if (auto* id = squad->GetComponent<PersistentId>()) id->customId = GameManager::TutorialNpcGarrisonId;
    GameManager* gm = GameManager::Current();
    if (auto* garrison = squad->GetComponent<Garrison>()) {
        garrison->garrisonId = GameManager::TutorialNpcGarrisonId;
        for (const TutorialSquadUnit& seed : record->units) {
            auto cls = static_cast<UnitClass>(seed.unitClass);
            // Skips an entry with a count of zero or less, an undefined class number or None, and
            // goes on with the next. Entries of {3, Warrior} and {0, Warrior} therefore add one
            // unit with a count of 3.
            if (seed.unitCount <= 0 || !IsDefinedUnitClass(seed.unitClass) || cls == UnitClass::None) continue;
            auto unit = std::make_shared<GarrisonUnit>();
            unit->unitClassEnum = cls;
            // Without a game manager the class asset stays null, while unitClassEnum still tells
            // the class.
            unit->unitClass = gm ? gm->GetUnitClassSO(cls) : nullptr;
            unit->unitCount = seed.unitCount;
            garrison->garrisonUnits.Add(unit);
        }
    }
    Vector3 spawn = world->playerSpawnPosition;
    squad->transform().SetPosition({spawn.x + record->offsetFromSpawn.x, spawn.y + record->offsetFromSpawn.y, spawn.z});
    return squad;
}

AmbientSquadController* SquadOf(GameObject* squad) { return squad ? squad->GetComponent<AmbientSquadController>() : nullptr; }
// The links hand the market around as a plain Component. The cast turns it back and gives null for
// a null or for another type, which the links below answer with false or null.
SettlementShopManager* ShopOf(Component* shop) { return dynamic_cast<SettlementShopManager*>(shop); }
}  // namespace

// Builds the overlay, the texts, the skip button and the reward panel on one canvas, then a
// controller that holds references to them. The controller's object stays inactive until its
// fields are set.
TutorialController* BuildTutorialObjects(const MapHud& hud) {
    Canvas* canvas = UiFactory::CreateCanvas("Tutorial Canvas", {1920, 1080}, TutorialCanvasSortingOrder);
    RectTransform* root = canvas->rectTransform();

    TutorialSpotlight* spotlight = TutorialSpotlight::Create("Spotlight", root);
    Button* overlayButton = spotlight->gameObject()->AddComponent<Button>();
    // Without a transition, a press on the overlay does not change the look of the dimming.
    overlayButton->transition = Selectable::Transition::None;

    RectTransform* panel = UiFactory::CreateRect("Tutorial", root);
    panel->StretchToParent();
    WordByWordText* main = TypedLabel("Main Text", panel, 48, {1500, 220}, Color::White());
    // Anchored at the top centre and moved 150 units down, while the hint sits 40 units above the
    // bottom centre, so the two texts keep to opposite edges.
    main->targetText->rectTransform()->PinTo({0.5f, 1}, {0, -150});
    WordByWordText* hint = TypedLabel("Hint", panel, 38, {1400, 120}, Color(1, 0.86f, 0.45f, 1));
    hint->targetText->rectTransform()->PinTo({0.5f, 0}, {0, 40});
    Button* skip = UiFactory::CreateButton("Skip", panel, "", {240, 110});
    // At the right edge, clear of the map's corner buttons and the battle's Play.
    skip->rectTransform()->PinTo({1, 0.5f}, {-24, 60});
    if (TextLabel* label = skip->GetComponentInChildren<TextLabel>(true))
        label->SetLocalizedString(LocalizedString("Main UI", "Tutorial_Skip"));

    // The reward panel is one big button: a tap anywhere on it takes the reward and ends the tutorial.
    Image* reward = UiFactory::CreatePopupPanel("Reward", panel, {900, 520});
    Button* rewardButton = reward->gameObject()->AddComponent<Button>();
    TextLabel* title = UiFactory::CreateText("Title", reward->rectTransform(), "", 56, {800, 90});
    title->rectTransform()->PinTo({0.5f, 1}, {0, -40});
    title->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    title->SetLocalizedString(LocalizedString("Main UI", "Tutorial_RewardTitle"));
    TextLabel* body = UiFactory::CreateText("Body", reward->rectTransform(), "", 40, {780, 220});
    body->rectTransform()->PinTo({0.5f, 0.5f}, {0, 0});
    body->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    body->SetLocalizedString(LocalizedString("Main UI", "Tutorial_RewardBody"));
    TextLabel* claim = UiFactory::CreateText("Claim", reward->rectTransform(), "", 44, {600, 80});
    claim->rectTransform()->PinTo({0.5f, 0}, {0, 40});
    claim->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    claim->color = Color(1, 0.86f, 0.45f, 1);
    claim->SetLocalizedString(LocalizedString("Main UI", "Tutorial_RewardClaim"));
    // The labels cover parts of the panel; with their raycasts off, a tap on the words reaches the
    // panel that carries the button.
    for (TextLabel* label : {title, body, claim}) label->raycastTarget = false;
    reward->gameObject()->SetActive(false);

    // Created inactive so that Awake does not run when the component is added, before the
    // references exist.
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
    // May be null without fixed panels; ChildRect then returns null for both counters. The two
    // names below must match the HUD's child objects exactly.
    GameObject* fixed = hud.fixedPanels ? hud.fixedPanels->gameObject() : nullptr;
    c->resourceCounters = ChildRect(fixed, "Counter COIN");
    c->timeCounter = ChildRect(fixed, "Day Counter");
    if (hud.settlementPanel && hud.settlementPanel->actionsParent)
        c->settlementShopActions = hud.settlementPanel->actionsParent->GetComponent<RectTransform>();
    c->tutorialNPCSquad = BuildTutorialSquad();
    // A first attempt with what the scene holds now; fields still empty are tried again by
    // ResolveLateReferences.
    AssignMarketReferences(*c);
    // Has to come after the assignments above, because activation starts the component's life
    // cycle with the fields as they are then.
    go->SetActive(true);
    return c;
}

// Fills the shared link table with functions that capture nothing, so calling it again just sets
// the same behaviour. lookupText is left alone, which keeps the localisation service as the source
// of texts.
void LinkTutorialToGame() {
    TutorialLinks& links = TutorialLinks::Current();
    links.resolveLateReferences = &ResolveLateReferences;
    links.findSettlementShop = []() -> Component* { return Engine::FindObjectOfType<SettlementShopManager>(true); };
    // A missing market counts as a failed switch: the null test comes first, and the result is
    // false.
    links.showUnitsTab = [](Component* shop) { return ShopOf(shop) && ShopOf(shop)->ShowUnitsTabForTutorial(); };
    links.isSuppliesTabActive = [](Component* shop) {
        return ShopOf(shop) && ShopOf(shop)->IsSuppliesTabActiveForTutorial();
    };
    links.suppliesTabTarget = [](Component* shop) -> RectTransform* {
        return ShopOf(shop) ? ShopOf(shop)->GetSuppliesTabNavigationTargetForTutorial() : nullptr;
    };
    links.tabsOf = [](Component* shop) -> UITabs* { return ShopOf(shop) ? ShopOf(shop)->GetTabsForTutorial() : nullptr; };
    links.hasSquadController = [](GameObject* squad) { return SquadOf(squad) != nullptr; };
    // A null squad, or one without the roaming controller, is ignored silently here and in
    // resetSquadForRun; hasSquadController is how a caller can tell beforehand.
    links.preserveSquadDuringWorldSwitch = [](GameObject* squad) {
        if (AmbientSquadController* c = SquadOf(squad)) c->SetPreserveDuringWorldSwitch(true);
    };
    // Standing still where the scene put it, an enemy the party may attack, with its scene roster.
    links.resetSquadForRun = [](GameObject* squad, Vector3 start) {
        if (AmbientSquadController* c = SquadOf(squad))
            c->ResetRuntimeForReuse(start, Vector3{}, true, 0, 0.2f, Relationships::OwnerType::None,
                                    Relationships::RelationshipType::Enemy, true);
    };
}

}  // namespace vask
