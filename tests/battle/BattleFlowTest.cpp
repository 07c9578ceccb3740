// The road into a battle and back: the checks before the start panel, Start and Retreat with their
// refusals, the recovery cache and the captured position, the war declaration, the battle's end,
// the popup groups, the map trigger, and one whole attack on a settlement.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/BattleFlow.h"
#include "battle/BattlePlanningUIBinder.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattleScreens.h"
#include "campaign/BattleResult.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementController.h"
#include "core/InputManager.h"
#include "core/ui/PopupImage.h"
#include "engine/input/InputActions.h"
#include "engine/locale/Localization.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Layers.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"

namespace vask::test {
namespace {

using Relationships::RelationshipType;

// The fixture wires a real game manager, battle flow, battlefield and screens, and replaces two
// campaign links with recorders. A test sets up garrisons, drives the flow through the panel's
// buttons or by calling its handlers, steps time with Frames, and reads the outcome from the
// panel, the log, the events or the game manager. The refusal string decides the answer of
// diplomacy, while asked and declared keep the garrison ids that reached the two links.
class BattleFlowTest : public SettlementFixture {
protected:
    void SetUp() override {
        SettlementFixture::SetUp();
        // These settlement decisions are static and would carry over from one test to the next, so
        // they are reset here and again in TearDown.
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        Relationships::RelationShipData::SetCurrent(Relationships::RelationShipData::LoadPackaged());
        WriteFile("worlds/default/settlement_garrison_reseed_version.json", "{\"version\":1}");
        Prefs::SetInt("Settings.QualityPreset", 2);
        // The object is created inactive so that its component is added and initialized before
        // activation.
        GameObject* loop = GameObject::CreateInactive("UpdateManager");
        loop->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        loop->SetActive(true);
        NPCData::BattleNPCData::SetCurrent(NPCData::BattleNPCData::LoadPackaged());
        // The global points at a member of this fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        IBattleCameraController::Current() = &camera;
        // The order matters here: the flow is built on the game manager, and the screens further
        // down are built on the battlefield.
        gm = MakeGameManager();
        flow = BuildBattleFlow(gm);
        Install();
        bm = BuildBattlefield();
        screens = BuildBattleScreens(bm);
        // Diplomacy agrees while refusal is empty and otherwise hands its text back as the reason.
        // The lambda reads refusal at the time of the call, so a test can change the answer after
        // the panel has opened. Recording the id lets a test prove that an earlier check stopped
        // the flow before diplomacy was reached.
        CampaignLinks::Current().canPlayerStartBattleAgainst = [this](const std::string& id, std::string& reason) {
            asked.push_back(id);
            reason = refusal;
            return refusal.empty();
        };
        // The declaration succeeds here and is stored as "id: reason", so one comparison checks
        // the target, the reason and the number of declarations.
        CampaignLinks::Current().tryDeclarePlayerWarForGarrison = [this](const std::string& id, const std::string& why) {
            declared.push_back(id + ": " + why);
            return true;
        };
        Frames(1);
        // Three energy is enough for the tests that don't set their own amount. The whole-flow
        // test counts on this start: one attack leaves 2.
        gm->SetResourceBalance("ENERGY", 3, true);
    }
    // The globals set in SetUp are cleared before the base fixture tears down, and the static
    // settlement caches are reset after it.
    void TearDown() override {
        IBattleCameraController::Current() = nullptr;
        NPCData::BattleNPCData::SetCurrent(nullptr);
        SettlementFixture::TearDown();
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        Prefs::DeleteAll();
    }

    // Builds a settlement from the definition with this id and gives it two garrisons, one on its
    // root and one on a child. They are named from the settlement, so "main.san_conquest" yields
    // "main.san_conquest.city" and "main.san_conquest.merc", the ids the tests pass to the flow.
    // An id without a definition leaves def null. The object stays inactive until the controller
    // is fully wired.
    SettlementController* MakeSettlement(const std::string& id) {
        const SettlementDataSO* def = nullptr;
        for (auto& d : defs)
            if (d->settlementId == id) def = d.get();
        GameObject* go = GameObject::CreateInactive(id);
        go->AddComponent<Garrison>();
        GameObject* mercObject = GameObject::Create("Mercenaries", &go->transform());
        auto* merc = mercObject->AddComponent<Garrison>();
        GameObject* visual = GameObject::Create("Visual", &go->transform());
        auto* controller = go->AddComponent<SettlementController>();
        controller->_mercGarrison = merc;
        controller->settlementVisual = visual->AddComponent<SpriteRenderer>();
        controller->ConfigureRuntime(def, id + ".city", id + ".merc");
        go->SetActive(true);
        return controller;
    }
    StartBattlePanel* Panel() { return screens.startPanel; }
    bool PanelShown() { return Panel()->IsShown(); }
    // Raises the button's event directly, with no pointer input, so the press runs at once and
    // needs no frame.
    void ClickStart() { Panel()->_startBattleButt->onClick.Invoke(); }
    void ClickRetreat() { Panel()->_retreatFromBattleButt->onClick.Invoke(); }
    // Returns -1 for an unknown garrison, which keeps it apart from an existing but empty one that
    // returns 0.
    int CountOf(const std::string& id) {
        Garrison* g = gm->GetGarrison(id);
        return g ? g->GetTotalUnitCount() : -1;
    }

    RecordingBattleCamera camera;
    GameManager* gm = nullptr;
    BattleFlow* flow = nullptr;
    BattleManager* bm = nullptr;
    BattleScreens screens;
    std::string refusal;
    std::vector<std::string> asked, declared;
};

// The battle's fixed captions follow a language change made while its screens exist.
TEST_F(BattleFlowTest, TheScreensCaptionsFollowTheSelectedLanguage) {
    auto text = [](Component* control, const char* child) -> std::string {
        Transform* t = control ? control->transform().Find(child) : nullptr;
        TextLabel* label = t ? t->gameObject()->GetComponent<TextLabel>() : nullptr;
        return label ? label->text() : "<none>";
    };
    BattlePlanningUIBinder* hud = screens.hud;
    ASSERT_NE(hud, nullptr);
    // Reads the labels anew on each call, in the order of the expected lists, so the same lambda
    // serves before and after a language change.
    auto captions = [&] {
        return std::vector<std::string>{text(Panel(), "Title"),
                                        text(Panel(), "Versus"),
                                        text(Panel()->_startBattleButt.get(), "Text"),
                                        text(Panel()->_retreatFromBattleButt.get(), "Text"),
                                        text(hud->tapToggle.get(), "Label"),
                                        text(hud->swipeToggle.get(), "Label"),
                                        text(hud->removeToggle.get(), "Label"),
                                        text(hud->playButton.get(), "Text"),
                                        text(screens.resultCloseButton, "Text")};
    };
    EXPECT_EQ(captions(), (std::vector<std::string>{"Battle", "vs", "Fight", "Retreat", "Tap", "Swipe", "Remove",
                                                    "Play", "Continue"}));
    // Each caption of the start and result panels stays on one line inside its box.
    auto expectEachOnOneLine = [&](const char* locale) {
        std::vector<TextLabel*> labels;
        for (Component* panel : std::initializer_list<Component*>{Panel(), screens.resultPanel})
            panel->gameObject()->GetComponentsInChildren(labels, true);
        for (TextLabel* label : labels) {
            std::string what = std::string(locale) + " " + label->gameObject()->name + " '" + label->text() + "'";
            EXPECT_EQ(label->layout().lineCount, 1) << what;
            // The line count alone would accept a single line that runs past its box, so the
            // preferred width is compared with the box as well.
            EXPECT_LE(label->preferredWidth(), label->rectTransform()->rect().width) << what;
        }
    };
    expectEachOnOneLine("en");
    ASSERT_TRUE(Localization::SelectLocale("de"));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Schlacht", "gegen", "Kämpfen", "Rückzug", "Tippen", "Wischen",
                                                    "Löschen", "Los!", "Weiter"}));
    expectEachOnOneLine("de");
    // Checks that the captions also change back, and leaves English selected when the test ends.
    ASSERT_TRUE(Localization::SelectLocale("en"));
    EXPECT_EQ(captions().front(), "Battle");
}

// Each refused row breaks one condition and expects the message of that check. The rows that must
// not reach diplomacy prove that energy and the enemy garrison are checked before it.
TEST_F(BattleFlowTest, OpeningThePanelChecksInOrderAndRefusesWithItsMessage) {
    MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
    SettlementController* sands = MakeSettlement("main.san_conquest");
    MakeGarrison("empty", {});
    MakeGarrison("squad", {Stack(UnitClass::Archer, 4)});
    Frames(1);
    const std::string city = "main.san_conquest.city";
    ASSERT_GT(CountOf(city), 0);
    // The cases below rest on this difference: attacking a settlement's garrison costs energy,
    // while a plain squad or an empty id needs none.
    ASSERT_TRUE(flow->BattleAgainstEnemyRequiresEnergy(city));
    EXPECT_FALSE(flow->BattleAgainstEnemyRequiresEnergy("squad"));
    EXPECT_FALSE(flow->BattleAgainstEnemyRequiresEnergy(""));

    struct Case {
        const char* name;
        std::string enemy;
        int64_t energy;
        std::string refusal;
        std::string message;  // empty: the panel opens
        bool diplomacyAsked;
    };
    // The last two rows mark the limits of the energy rule: the squad opens with 0 energy, and the
    // city opens with exactly 1, the smallest amount that suffices.
    const Case cases[] = {
        {"no energy against a faction", city, 0, "", "[GameManager] Cannot open battle: need at least 1 energy.", false},
        {"unknown garrison", "nobody", 3, "", "[GameManager] Cannot open battle: enemy garrison 'nobody' was not found.", false},
        {"empty garrison", "empty", 3, "", "[GameManager] Cannot open battle: enemy garrison 'empty' has no units.", false},
        {"diplomacy says no", city, 3, "an alliance holds", "[GameManager] Cannot open battle: an alliance holds", true},
        {"a squad needs no energy", "squad", 0, "", "", true},
        {"a faction city with energy", city, 1, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gm->SetResourceBalance("ENERGY", c.energy, true);
        refusal = c.refusal;
        asked.clear();
        // A fresh capture for each case keeps a message logged by an earlier case from satisfying
        // this one.
        LogCapture log;
        bool opened = flow->PopUpBattlePanel(c.enemy);
        EXPECT_EQ(opened, c.message.empty());
        EXPECT_EQ(PanelShown(), opened);
        EXPECT_EQ(!asked.empty(), c.diplomacyAsked);
        if (!c.message.empty()) EXPECT_TRUE(log.Contains(c.message, LogLevel::Warning));
        if (opened) {
            EXPECT_TRUE(flow->IsBattleFlowBusy());
            EXPECT_EQ(flow->_pendingEnemyGarrisonId, c.enemy);
            EXPECT_EQ(Panel()->playerUnitCountText->text(), "5");
            EXPECT_EQ(Panel()->enemyUnitCountText->text(), std::to_string(CountOf(c.enemy)));
            if (c.enemy == city) EXPECT_EQ(Panel()->enemyNameText->text(), sands->GetSettlementName());
            // While it is open, a second opening does nothing and says nothing.
            log.Clear();
            // This city would be accepted on its own, as the last case shows, so the false result
            // comes from the panel being open already.
            EXPECT_FALSE(flow->PopUpBattlePanel(city));
            EXPECT_TRUE(log.Lines().empty());
            // Retreating and letting the panel finish closing frees the flow. Without it the next
            // case would be turned away as a second opening and its own check would not run.
            ClickRetreat();
            Frames(20);
            EXPECT_FALSE(flow->IsBattleFlowBusy());
        }
    }

    // Without soldiers nothing opens.
    gm->GetGarrison("Player")->garrisonUnits.Clear();
    LogCapture log;
    EXPECT_FALSE(flow->PopUpBattlePanel("squad"));
    EXPECT_TRUE(log.Contains("[GameManager] Cannot open battle: player army has no units to deploy.", LogLevel::Warning));
}

TEST_F(BattleFlowTest, TheTestPanelShowsUnknownEnemyAndTheFallbackName) {
    MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
    Frames(1);
    ASSERT_TRUE(flow->PopUpBattlePanel());
    EXPECT_TRUE(asked.empty());  // neither the enemy garrison nor diplomacy is asked
    EXPECT_EQ(Panel()->enemyUnitCountText->text(), "??");
    EXPECT_FALSE(Panel()->enemyNameText->text().empty());
    EXPECT_TRUE(flow->_pendingEnemyGarrisonId.empty());
}

// Start checks the energy again when pressed, because the balance can drop while the panel is
// open. A refused press leaves the panel usable, and an accepted one turns later presses of both
// buttons into no-ops.
TEST_F(BattleFlowTest, StartButtonRefusesWithoutEnergyAndAcceptsOnlyOnce) {
    MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
    MakeSettlement("main.san_conquest");
    Frames(1);
    ASSERT_TRUE(flow->PopUpBattlePanel("main.san_conquest.city"));
    // The panel opened with 3 energy, so the refusal below has to come from the check made by the
    // button.
    gm->SetResourceBalance("ENERGY", 0, true);
    {
        LogCapture log;
        ClickStart();
        EXPECT_TRUE(log.Contains("StartBattlePanel: Start battle ignored — need at least 1 energy.", LogLevel::Warning));
        EXPECT_TRUE(PanelShown());
        EXPECT_FALSE(bm->IsInPlanningPhase());
    }
    gm->SetResourceBalance("ENERGY", 2, true);
    int starts = 0;
    EventBusService::PlayerChooseToStartBattle.Add(this, [&starts] { ++starts; });
    ClickStart();
    // The second Start and the Retreat come after the choice was accepted: the start count must
    // stay at 1 and planning must go on.
    ClickStart();
    ClickRetreat();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(bm->IsInPlanningPhase());
    EXPECT_FALSE(Panel()->_startBattleButt->interactable());
    EXPECT_FALSE(flow->HasCachedPlayerBattleGarrison());  // this army was never saved: nothing to restore
    EXPECT_EQ(declared, (std::vector<std::string>{"main.san_conquest.city: Player started battle"}));
    EXPECT_TRUE(flow->IsBattleFlowBusy());
}

// During the tutorial the retreat changes nothing: the panel, its button and the flow's open flag
// stay as they were. The same click works once the flag is off, which shows that the flag was what
// held it back.
TEST_F(BattleFlowTest, RetreatDuringTheTutorialDoesNothing) {
    MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
    MakeGarrison("squad", {Stack(UnitClass::Archer, 4)});
    Frames(1);
    ASSERT_TRUE(flow->PopUpBattlePanel("squad"));
    gm->isTutorial = true;
    ClickRetreat();
    EXPECT_TRUE(PanelShown());
    EXPECT_TRUE(Panel()->_retreatFromBattleButt->interactable());
    EXPECT_TRUE(flow->_battlePanelOpen);
    gm->isTutorial = false;
    ClickRetreat();
    EXPECT_FALSE(flow->_battlePanelOpen);
    EXPECT_TRUE(flow->_pendingEnemyGarrisonId.empty());
}

// The handler is called directly, so its own checks are tested and not those of the button. Each
// case opens the panel while all conditions hold, breaks one of them, and expects a full rollback:
// no planning, no cached army, no captured map position and a flow that is free again.
TEST_F(BattleFlowTest, StartHandlerRefusalsLeaveNoCacheAndTheMapInputOn) {
    Garrison* player = MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
    MakeGarrison("squad", {Stack(UnitClass::Archer, 4)});
    // This garrison is separate from the squad because its case destroys it, and the squad is
    // needed again afterwards.
    MakeGarrison("ghost", {Stack(UnitClass::Archer, 4)});
    Frames(1);
    // With the army saved there is something to cache. On an unsaved army the check for an empty
    // cache would pass without proving anything.
    gm->SaveGarrionData();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;
    };
    // The case that empties the player's army has to come last, since the panel doesn't open
    // without soldiers.
    const Case cases[] = {
        {"diplomacy changed its mind", [this] { refusal = "peace treaty"; }, "Start battle cancelled: peace treaty"},
        {"the enemy garrison went away",
         [this] { Object::Destroy(gm->GetGarrison("ghost")->gameObject()); },
         "Start battle cancelled: enemy garrison 'ghost' is missing or has no units."},
        {"the army was disbanded", [player] { player->garrisonUnits.Clear(); },
         "Start battle cancelled: player garrison 'Player' has no units to deploy."},
    };
    // Runs parallel to the cases: the enemy at each index is the one whose panel that case opens.
    std::string enemies[] = {"squad", "ghost", "squad"};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the refusal left by the first case, which would otherwise keep the panel from
        // opening in the next one.
        refusal.clear();
        ASSERT_TRUE(flow->PopUpBattlePanel(enemies[i++]));
        c.arrange();
        // Object destruction is deferred, so a frame has to pass before the garrison is really
        // gone.
        Frames(1);
        LogCapture log;
        flow->OnPlayerChooseToStartBattle();
        EXPECT_TRUE(log.Contains(c.message, LogLevel::Warning));
        EXPECT_FALSE(bm->IsInPlanningPhase());
        EXPECT_FALSE(flow->HasCachedPlayerBattleGarrison());
        EXPECT_FALSE(gm->_hasBattleFlowPlayerMapPosition);
        EXPECT_FALSE(flow->IsBattleFlowBusy());
        // The player actions may be absent here. When they exist they must be enabled, or the map
        // would stay without input after a refused start.
        EXPECT_TRUE(InputManager::PlayerActions() == nullptr || InputManager::PlayerActions()->enabled());
        // Puts the panel away before the next case opens it again.
        Panel()->_panelPopup->ForceHidePopupInternal(true, true);
    }
    LogCapture log;
    // No panel is open any more, so the handler stops at its first condition with a message of its
    // own.
    flow->OnPlayerChooseToStartBattle();
    EXPECT_TRUE(log.Contains("Start battle ignored: battle panel is not open.", LogLevel::Warning));
}

// A settlement marks itself engaged when its attack opens the panel. If a refused start left that
// mark, a later victory elsewhere could be taken for its conquest. The test covers three refusals,
// then sends an engaged settlement a victory with a foreign id and one with its own.
TEST_F(BattleFlowTest, ARefusedStartEndsTheSettlementsEngagementAndOnlyItsOwnFallConquersIt) {
    MakeGarrison("Player", {Stack(UnitClass::Knight, 10)});
    SettlementController* sands = MakeSettlement("main.san_conquest");
    Frames(1);
    gm->SaveGarrionData();
    const OwnerType owner = sands->State()->ownerType;
    // The settlement must not belong to the player beforehand, or the change of owner at the end
    // would prove nothing.
    ASSERT_NE(owner, OwnerType::Player);
    struct Case {
        const char* name;
        // The undo step runs right after the refused start, so that the next case can open its
        // panel again.
        std::function<void()> arrange, undo;
    };
    // The last row removes the battle camera, which makes the start fail in the battle controller,
    // later than the flow's own checks.
    const Case cases[] = {
        {"diplomacy now says no", [this] { refusal = "peace treaty"; }, [this] { refusal.clear(); }},
        {"no energy", [this] { gm->SetResourceBalance("ENERGY", 0, true); },
         [this] { gm->SetResourceBalance("ENERGY", 3, true); }},
        {"the battle controller refuses", [] { IBattleCameraController::Current() = nullptr; },
         [this] { IBattleCameraController::Current() = &camera; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sands->ConquerSettlement();
        ASSERT_TRUE(PanelShown());
        ASSERT_TRUE(sands->isEngaged());
        c.arrange();
        flow->OnPlayerChooseToStartBattle();
        c.undo();
        EXPECT_FALSE(bm->IsInPlanningPhase());
        EXPECT_FALSE(sands->isEngaged());
        Panel()->_panelPopup->ForceHidePopupInternal(true, true);
        Frames(1);
        // A victory anywhere else now leaves the settlement as it was.
        BattleResult elsewhere;
        elsewhere.outcome = BattleOutcome::Victory;
        // No garrison with this id exists in this test; the event needs just an id that differs
        // from the settlement's.
        elsewhere.EnemyGarrisonId = "squad";
        EventBusService::BattleEnd.Raise(elsewhere);
        EXPECT_EQ(sands->State()->ownerType, owner);
        Frames(1);
        // The raised victory can also open the result panel. It is closed and given time to go, so
        // that the next attack starts from the map.
        if (flow->IsBattleResultPanelOpen()) screens.resultCloseButton->onClick.Invoke();
        Frames(30);
    }

    // Even while engaged, a result against another garrison is not this settlement's.
    sands->ConquerSettlement();
    ASSERT_TRUE(sands->isEngaged());
    BattleResult other;
    other.outcome = BattleOutcome::Victory;
    other.EnemyGarrisonId = "somewhere.city";
    EventBusService::BattleEnd.Raise(other);
    EXPECT_EQ(sands->State()->ownerType, owner);
    EXPECT_TRUE(sands->isEngaged());
    // The copy differs from the previous result in the garrison id alone, so the id is what
    // decides the conquest.
    BattleResult own = other;
    own.EnemyGarrisonId = "main.san_conquest.city";
    EventBusService::BattleEnd.Raise(own);
    EXPECT_EQ(sands->State()->ownerType, OwnerType::Player);
    EXPECT_FALSE(sands->isEngaged());
}

// The cache is a copy of the saved army, good for one restore. A battle result from another world
// drops it and grants nothing, whereas a result without an outcome still grants its rewards.
TEST_F(BattleFlowTest, TheRecoveryCacheRestoresTheArmyOnceAndAResultOfAnotherWorldIsIgnored) {
    Garrison* player = MakeGarrison("Player", {Stack(UnitClass::Warrior, 5), Stack(UnitClass::Archer, 2)});
    Frames(1);
    player->SaveData();
    // Nothing has been cached yet, so the restore reports failure.
    EXPECT_FALSE(flow->RestoreCachedPlayerGarrisonAndSave());
    flow->CachePlayerGarrisonBeforeBattle("Player");
    ASSERT_TRUE(flow->HasCachedPlayerBattleGarrison());
    // Five warriors and two archers make 7.
    EXPECT_EQ(flow->GetCachedPlayerBattleGarrisonUnitCount(), 7);
    // The army is emptied and then saved in that state, so the 7 units that come back can have
    // come from the cache alone.
    player->garrisonUnits.Clear();
    gm->SaveGarrionData();
    int refreshed = 0;
    EventBusService::OnPlayerArmyCountChanged.Add(this, [&refreshed](int a, int b) {
        // The event carries two numbers that must agree after the restore, and it must be raised
        // exactly once.
        EXPECT_EQ(a, b);
        ++refreshed;
    });
    flow->RestorePlayerGarrisonAfterBattleAd();
    EXPECT_EQ(player->GetTotalUnitCount(), 7);
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(flow->HasCachedPlayerBattleGarrison());
    // The first restore used up the cache, so a second one fails instead of bringing the army back
    // twice.
    EXPECT_FALSE(flow->RestoreCachedPlayerGarrisonAndSave());
    EXPECT_EQ(BattleFlow::CountGarrisonSaveUnits(nullptr), 0);

    // A result of another world: no panel, no lines applied, the cache dropped.
    flow->CachePlayerGarrisonBeforeBattle("Player");
    BattleResult other;
    other.outcome = BattleOutcome::Victory;
    // The active world is "default", so this id makes the result foreign.
    other.WorldId = "europe";
    BattleReward gems;
    gems.rewardType = BattleRewardType::Resource;
    gems.data = "GEM";
    gems.amount = 5;
    other.rewards.push_back(gems);
    int64_t before = gm->GetResourceBalance("GEM", 0);
    LogCapture log;
    flow->OnBattleEnd(other);
    EXPECT_TRUE(log.Contains("Battle result ignored: active world 'default' does not match battle world 'europe'.",
                             LogLevel::Error));
    EXPECT_FALSE(flow->IsBattleResultPanelOpen());
    EXPECT_EQ(gm->GetResourceBalance("GEM", 0), before);
    EXPECT_FALSE(flow->HasCachedPlayerBattleGarrison());

    // An outcome of None: the error look, its lines still applied.
    BattleResult none;
    none.rewards.push_back(gems);
    flow->OnBattleEnd(none);
    EXPECT_TRUE(flow->IsBattleResultPanelOpen());
    EXPECT_EQ(screens.resultPanel->resultText->text(), screens.resultPanel->errorSO->resultName());
    // The gain is exactly 5 over the balance read before both results: the foreign one added
    // nothing, and this one was applied once.
    EXPECT_EQ(gm->GetResourceBalance("GEM", 0), before + 5);
}

// Hiding a popup group happens at once, while showing the other group waits. Switching to the
// battle gives "0 hide" and "1 hide" and leaves the show of group 2 pending. Switching back in
// time drops it, so the list goes on with "2 hide" and, after the delay, "1 show", with no "2
// show" anywhere.
TEST_F(BattleFlowTest, PopupGroupsSwitchAfterAFifthOfASecond) {
    struct PanelProbe : ISettlementPanel {
        int hides = 0;
        void ShowForSettlement(SettlementData::SettlementState*, Component*) override {}
        void Hide() override { ++hides; }
        void TryRefreshForSettlement(const std::string&) override {}
    } settlementPanel;
    gm->settlementPanel = &settlementPanel;
    std::vector<std::string> calls;
    EventBusService::OnForcedUI.Add(this, [&calls](PopupType type, bool hide) {
        calls.push_back(std::to_string(static_cast<int>(type)) + (hide ? " hide" : " show"));
    });
    flow->SetMainMapUIVisible(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"0 hide", "1 hide"}));
    // Five frames are still within the delay, so the battle group has not been shown when the
    // switch is reversed. The twenty frames further down outlast it.
    Frames(5);
    flow->SetMainMapUIVisible(true);  // the pending show of the battle group is dropped
    Frames(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"0 hide", "1 hide", "2 hide", "1 show"}));
    // Into the battle the settlement panel closed; back on the map nothing reopens it.
    EXPECT_EQ(settlementPanel.hides, 1);
    // The probe is a local variable, so the game manager must let go of it before the test ends.
    gm->settlementPanel = nullptr;
}

// The collision handler is called directly with made-up contacts, so the layer is the one thing
// that differs between the ignored touch and the one that opens the panel.
TEST_F(BattleFlowTest, TheMapTriggerOpensTheTestBattleOnlyForTheParty) {
    MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
    Frames(1);
    GameObject* go = GameObject::Create("BattlePoint");
    auto* point = go->AddComponent<BattlePoint>();
    Collision2D other;
    other.layer = LayerMask::NameToLayer("Player") + 1;
    point->OnCollisionEnter2D(other);
    EXPECT_FALSE(flow->_battlePanelOpen);
    Collision2D party;
    party.layer = LayerMask::NameToLayer("Player");
    point->OnCollisionEnter2D(party);
    EXPECT_TRUE(flow->_battlePanelOpen);
    EXPECT_EQ(Panel()->enemyUnitCountText->text(), "??");

    // A settlement's attack marker loses any such trigger, so touching it opens nothing.
    GameObject* marker = GameObject::Create("Battle Marker");
    // The trigger sits on a child, so the removal has to search below the marker and not just on
    // it.
    GameObject::Create("Trigger", &marker->transform())->AddComponent<BattlePoint>();
    ASSERT_TRUE(CampaignLinks::Current().removeBattlePoints);
    CampaignLinks::Current().removeBattlePoints(marker);
    // Gives the removal a frame to take effect before the children are searched.
    Frames(1);
    std::vector<BattlePoint*> left;
    marker->GetComponentsInChildren(left, true);
    EXPECT_TRUE(left.empty());
}

// One whole attack: the settlement's Attack opens the panel, Start begins planning, the player
// places soldiers and presses Play, the battle is won, the settlement changes owner, the dead are
// gone from the army, and closing the result panel returns to the map.
TEST_F(BattleFlowTest, WholeFlowFromAttackToConquestAndBackToTheMap) {
    Garrison* player = MakeGarrison("Player", {Stack(UnitClass::Knight, 40)});
    SettlementController* sands = MakeSettlement("main.san_conquest");
    Frames(1);
    // The flow caches the saved army at the start of the battle; unsaved, there would be nothing
    // to cache and the later check would fail.
    player->SaveData();
    const std::string city = "main.san_conquest.city";
    int defenders = CountOf(city);
    ASSERT_GT(defenders, 0);
    std::vector<std::string> ui;
    EventBusService::OnForcedUI.Add(this, [&ui](PopupType type, bool hide) {
        ui.push_back(std::to_string(static_cast<int>(type)) + (hide ? " hide" : " show"));
    });

    sands->ConquerSettlement();
    ASSERT_TRUE(PanelShown());
    EXPECT_EQ(asked.back(), city);
    ClickStart();
    ASSERT_TRUE(bm->IsInPlanningPhase());
    // The wait also has to outlast the delay before the battle's popup group is shown, which the
    // next check looks for.
    Frames(15);  // the enemy marches in; the battle's screens come up
    EXPECT_NE(std::find(ui.begin(), ui.end(), "2 show"), ui.end());
    BattlePlanningUIBinder* hud = screens.hud;
    ASSERT_TRUE(hud->planningHudRoot->activeSelf());
    // The army holds a single unit class, so the planning screen offers one entry.
    ASSERT_EQ(hud->unitSelectionList.size(), 1u);
    // The path is 25 units long and 25 / 1.2 is about 20.8, which fits the 20 soldiers expected.
    // The other 20 of the 40 knights stay undeployed.
    EXPECT_EQ(bm->TryDeployPlanningAlliesAlongWorldPath({-515, 489, 0}, {-490, 489, 0}, 1.2f), 20);
    hud->playButton->onClick.Invoke();
    ASSERT_TRUE(bm->IsCombatActive());

    bool ended = false;
    EventBusService::BattleEnd.Add(this, [&ended](const BattleResult&) { ended = true; });
    // The limit of 36000 frames, ten minutes at 60 frames a second, makes a battle that doesn't
    // end fail at the next check instead of hanging the run.
    for (int i = 0; i < 60 * 600 && !ended; ++i) Frames(1);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(bm->PlayerWon());
    EXPECT_TRUE(flow->IsBattleResultPanelOpen());
    EXPECT_EQ(screens.resultPanel->resultText->text(), screens.resultPanel->victorySO->resultName());
    EXPECT_EQ(sands->State()->ownerType, OwnerType::Player);
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", 0), 2);  // the attack cost one
    // Losses appear in the result as a unit reward with a negative amount. A line of -3 gives 3
    // losses, so 37 knights must remain; with no such line all 40 do. One line is enough to read
    // because the army has one unit class.
    EXPECT_EQ(player->GetTotalUnitCount(), 40 - [&] {
        for (const BattleReward& r : bm->lastResult().rewards)
            if (r.rewardType == BattleRewardType::Unit) return static_cast<int>(-r.amount);
        return 0;
    }());
    // The cache outlives the battle and stays as long as the result panel is open, so the army can
    // still be restored from there. Closing the panel drops it.
    EXPECT_TRUE(flow->HasCachedPlayerBattleGarrison());
    EXPECT_FALSE(flow->IsBattleFlowBusy());
    EXPECT_FALSE(hud->planningHudRoot->activeSelf());

    screens.resultCloseButton->onClick.Invoke();
    // Gives the panel time to close and the map's popup group time to appear after its delay.
    Frames(30);
    EXPECT_FALSE(flow->IsBattleResultPanelOpen());
    EXPECT_FALSE(flow->HasCachedPlayerBattleGarrison());
    EXPECT_EQ(ui.back(), "1 show");  // the map's own popups are back
    EXPECT_FALSE(bm->_battleMap->activeSelf());
}

}  // namespace
}  // namespace vask::test

namespace vask::test {
namespace {

// The battle scene's result panel lists and applies every line (it has its row template); its
// advertisement control waits for the scene assembly to make it a button.
TEST_F(BattleFlowTest, TheScenesResultPanelAppliesItsLines) {
    BattleResultPanel* panel = screens.resultPanel;
    ASSERT_TRUE(panel->rewardPref);
    BattleReward coins;
    coins.rewardType = BattleRewardType::Resource;
    coins.data = "COIN";
    coins.amount = 10;
    BattleResult won;
    won.outcome = BattleOutcome::Victory;
    won.rewards = {coins};
    // The gain is measured against the balance before the result, so the starting amount doesn't
    // matter.
    int64_t before = gm->GetResourceBalance("COIN", 0);
    flow->OnBattleEnd(won);
    // The reward is credited as soon as the result is handled, while the panel is still open. One
    // reward line also makes exactly one row.
    EXPECT_EQ(gm->GetResourceBalance("COIN", 0), before + 10);
    EXPECT_EQ(panel->rewardsParent->transform().children().size(), 1u);
    ASSERT_NE(screens.adButton, nullptr);
    EXPECT_EQ(panel->adButton, nullptr);
}

}  // namespace
}  // namespace vask::test
