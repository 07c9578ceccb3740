// The first-launch tutorial's controller and script on the started default world, with stand-ins
// for the market, the squad's roaming controller and the text lookups: arming by "FirstLaunch",
// the settlement, newest-wins texts, the waits for market UI, the guards of the steps, skip, abort
// and one whole run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "campaign/BattleResult.h"
#include "battle/BattleResultPanel.h"
#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/ui/PopupType.h"
#include "core/ui/UITabs.h"
#include "engine/locale/Localization.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/input/InputActions.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "map/InteractionPanel.h"
#include "meta/TutorialController.h"
#include "meta/TutorialProgress.h"
#include "meta/TutorialSpotlight.h"
#include "meta/WordByWordText.h"

namespace vask::test {
namespace {

// A stand-in market: a tab control, whether it switches to the units tab, the supplies tab's button.
class FakeMarket : public Component {
public:
    // The showUnitsTab link returns this as its result. While it is false every switch fails,
    // which drives the controller into its retries and then the abort.
    bool unitsTabSwitches = true;
    // Answer of the isSuppliesTabActive link. Set to true before step 10, it lets step 11 run
    // without a TabChanged event.
    bool suppliesTabCurrent = false;
    // Raised by the showUnitsTab link on success and failure alike, so it counts attempts rather
    // than switches.
    int showUnitsTabCalls = 0;
    // Emptied by the NoSuppliesTab case, after which the suppliesTabTarget link hands the
    // controller a null target.
    Ref<RectTransform> suppliesButton;
    Ref<UITabs> tabs;
};

// Builds a controller by hand with each of its references wired to plain UI objects, then drives
// it by raising events and clicking buttons. Members are public because the lambdas in AbortCases,
// which stand outside the class, reach into them.
class TutorialControllerTest : public StartedGameTest {
public:
    // Wires everything but does not start the controller: its object stays inactive until a test
    // calls Start() or arms it, so a test can first change or remove a piece.
    void SetUp() override {
        StartedGameTest::SetUp();
        // Allowed once the base set-up has the game running. The setting is static and outlives
        // the fixture, so TearDown takes it back.
        TutorialController::SetArmingAllowed(true);
        squadHasController = true;
        squadResets = 0;
        holdLookups = false;
        lookups.clear();
        forcedUI.clear();
        Canvas* canvas = UiFactory::CreateCanvas("Tutorial Canvas", {1280, 720}, 30);
        RectTransform* root = canvas->rectTransform();
        // Created inactive so that the references below are in place before the controller first
        // runs.
        GameObject* go = GameObject::CreateInactive("TutorialController");
        c = go->AddComponent<TutorialController>();
        c->spotlight = TutorialSpotlight::Create("Spotlight", root);
        // Stands for the overlay: tests invoke its onClick to imitate a tap outside the hole.
        c->spotlightButton = c->spotlight->gameObject()->AddComponent<Button>();
        GameObject* panel = UiFactory::CreateRect("Panel", root, {1280, 720})->gameObject();
        c->tutorialPanel = panel;
        // The labels are kept in the fixture as well, so tests can read the typed text, font size
        // and alignment directly, while the controller is given the WordByWordText on the same
        // objects.
        mainLabel = UiFactory::CreateText("Main", panel->GetComponent<RectTransform>(), "");
        hintLabel = UiFactory::CreateText("Hint", panel->GetComponent<RectTransform>(), "");
        c->tutorialText1 = mainLabel->gameObject()->AddComponent<WordByWordText>();
        c->additionalText = hintLabel->gameObject()->AddComponent<WordByWordText>();
        c->skipTutorialButton = UiFactory::CreateButton("Skip", panel->GetComponent<RectTransform>(), "Skip");
        GameObject* reward = UiFactory::CreateRect("Reward", root)->gameObject();
        c->rewardGO = reward;
        c->rewardButton = UiFactory::CreateButton("Claim", reward->GetComponent<RectTransform>(), "Claim");
        c->player = party->gameObject();
        squad = GameObject::Create("TutorialSquad");
        // Two units along x from the party. The whole run checks that the start handed to
        // resetSquadForRun has this offset.
        squad->transform().SetPosition(party->transform().position() + Vector3{2, 0, 0});
        c->tutorialNPCSquad = squad;
        c->startBattleButton = UiFactory::CreateRect("Start", root);
        c->playButton = UiFactory::CreateRect("Play", root);
        c->resourceCounters = UiFactory::CreateRect("Counters", root);
        c->timeCounter = UiFactory::CreateRect("Day", root);
        actions = UiFactory::CreateRect("Actions", root);
        // The order matters: tests ask GetSettlementActionRect for index 0 at the trade step and
        // index 1 at the attack step, so Trade must be made before Attack.
        for (const char* name : {"Trade", "Attack"}) {
            GameObject* row = UiFactory::CreateRect(name, actions)->gameObject();
            row->AddComponent<InteractionPanelAction>()->actionButton = UiFactory::CreateButton("Button", row->GetComponent<RectTransform>(), name);
        }
        c->settlementShopActions = actions;
        // The controller gets the RectTransform of a real button, so the spotlight can track it
        // and tests can still fetch its Button and click it.
        c->unitCardBuyButton = UiFactory::CreateButton("Card Buy", root, "Buy")->rectTransform();
        c->unitSliderBuyButton = UiFactory::CreateButton("Slider Buy", root, "Buy")->rectTransform();
        c->suppliesBuyButton = UiFactory::CreateButton("Supplies Buy", root, "Buy")->rectTransform();
        c->settlementShopCloseButton = UiFactory::CreateButton("Close", root, "X")->rectTransform();

        GameObject* marketGo = GameObject::CreateInactive("Market");
        market = marketGo->AddComponent<FakeMarket>();
        market->suppliesButton = UiFactory::CreateRect("Supplies Tab", root);
        market->tabs = marketGo->AddComponent<UITabs>();
        marketGo->SetActive(true);

        // The links are shared by the whole program, and several of the lambdas below capture this
        // fixture. TearDown must put the defaults back before the fixture is gone.
        TutorialLinks& links = TutorialLinks::Current();
        links.findSettlementShop = [this]() -> Component* { return market; };
        links.showUnitsTab = [](Component* shop) {
            auto* m = static_cast<FakeMarket*>(shop);
            ++m->showUnitsTabCalls;
            return m->unitsTabSwitches;
        };
        links.isSuppliesTabActive = [](Component* shop) { return static_cast<FakeMarket*>(shop)->suppliesTabCurrent; };
        links.suppliesTabTarget = [](Component* shop) { return static_cast<FakeMarket*>(shop)->suppliesButton.get(); };
        links.tabsOf = [](Component* shop) { return static_cast<FakeMarket*>(shop)->tabs.get(); };
        // True for the fixture's own squad alone, and false even for that once squadHasController
        // is cleared, which is how the SquadWithoutController case is made.
        links.hasSquadController = [this](GameObject* g) { return g == squad && squadHasController; };
        // Records the call and the start position without moving anything, so the squad stays
        // where SetUp put it.
        links.resetSquadForRun = [this](GameObject*, Vector3 start) {
            ++squadResets;
            squadStart = start;
        };
        // Every entry's text is its key: one word, typed on the next update.
        links.lookupText = [this](const std::string& key) {
            // The same object goes to the controller and into lookups. Setting done on the stored
            // one later therefore completes a lookup the controller is already waiting for.
            auto lookup = std::make_shared<LocaleLookup>();
            lookup->text = key;
            lookup->done = !holdLookups;
            lookup->found = true;
            lookups.push_back(lookup);
            return std::shared_ptr<const LocaleLookup>(lookup);
        };
        // Turns each raise into a short string, so the order can be compared as well as the
        // content: Static with hide true becomes "Static hidden". A type other than Static is
        // written as "Main".
        EventBusService::OnForcedUI.Add(this, [this](PopupType type, bool hide) {
            forcedUI.push_back(std::string(type == PopupType::Static ? "Static" : "Main") + (hide ? " hidden" : " shown"));
        });
    }
    // Drops the links first, since their lambdas point into this fixture, and only then lets the
    // base class take the game down.
    void TearDown() override {
        TutorialLinks::Current() = TutorialLinks{};
        TutorialController::SetArmingAllowed(false);
        StartedGameTest::TearDown();
    }

    // The controller started with "FirstLaunch" as given (unset: missing).
    void Start(std::optional<int> firstLaunch = std::nullopt) {
        // With no value the key is deleted, so FirstLaunch() gives -1 until the controller writes
        // to it.
        if (firstLaunch) Prefs::SetInt(TutorialProgress::PrefKey, *firstLaunch);
        else Prefs::DeleteKey(TutorialProgress::PrefKey);
        // Activation is what starts the controller; the two frames after it let the first step
        // begin.
        c->gameObject()->SetActive(true);
        Frames(2);
    }
    // Lets the AbortCases lambdas run frames through a public method of the fixture.
    void Step(int frames) { Frames(frames); }
    // Counts 60 frames to a second and adds a half so that the cast rounds to the nearest frame:
    // Seconds(9) runs 540 frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    // Through step 2b's text: the player may now tap the squad.
    void RunToStep2b() {
        Start();
        Seconds(9);  // one-word texts: step 1 at once, 2 s to step 2, 1.5 s more to step 2b
        // Step 2b still reports step 2, so the text is checked too. A fatal assertion leaves just
        // this helper, not the calling test, and needs the helper to return void.
        ASSERT_EQ(c->currentStep(), 2);
        ASSERT_EQ(mainLabel->text(), "Tutorial_Main_LetsRaidThem");
    }
    // Plays the first battle as bare events, in the order the steps expect them. No frames are
    // needed between them, because each handler moves its step on at once; the timed hints of step
    // 5 then need the 11 seconds.
    void RunToStep6() {
        RunToStep2b();
        EventBusService::OnPlayerEngagementStarted.Raise();
        EventBusService::PlayerChooseToStartBattle.Raise();
        EventBusService::OnPlayerPlacedUnit.Raise();
        EventBusService::OnBattleStarted.Raise();
        EventBusService::BattleEnd.Raise(BattleResult{});
        Seconds(11);
        ASSERT_EQ(c->currentStep(), 6);
    }
    // Waits a few frames after opening the settlement and the market, as the controller looks for
    // its targets over later frames. It ends right after the slider's buy click, so callers run
    // the frames that show what step 10 does.
    void RunToStep10() {
        RunToStep6();
        EventBusService::OnSettlementInteractionOpened.Raise();
        Frames(3);
        EventBusService::OnCityMarketOpened.Raise(nullptr);
        Frames(5);
        EventBusService::OnMarketUnitSelected.Raise();
        c->unitSliderBuyButton->GetComponent<Button>()->onClick.Invoke();
    }
    // Also false when there are no player actions at all, so a true result means they exist and
    // are enabled.
    bool PlayerInputOn() const { return InputManager::PlayerActions() && InputManager::PlayerActions()->enabled(); }
    // The default of -1 sets a missing key apart from 0, a tutorial that has begun, and 1, one
    // that is pending.
    int FirstLaunch() const { return Prefs::GetInt(TutorialProgress::PrefKey, -1); }

    TutorialController* c = nullptr;
    TextLabel* mainLabel = nullptr;
    TextLabel* hintLabel = nullptr;
    GameObject* squad = nullptr;
    RectTransform* actions = nullptr;
    FakeMarket* market = nullptr;
    bool squadHasController = true;
    int squadResets = 0;
    Vector3 squadStart{};
    bool holdLookups = false;
    // Lookups in the order they were requested, so back() is the newest and a saved size gives the
    // index of the next one.
    std::vector<std::shared_ptr<LocaleLookup>> lookups;
    std::vector<std::string> forcedUI;
};

// Missing and 1 arm the tutorial, while 0 and any other number, here 2, do not. The same
// controller goes through the four cases in turn.
TEST_F(TutorialControllerTest, FirstLaunchDecidesWhetherTheTutorialIsArmed) {
    struct Case {
        const char* name;
        std::optional<int> firstLaunch;
        bool runs;
    };
    for (const Case& k : {Case{"missing", std::nullopt, true}, Case{"pending", 1, true}, Case{"started", 0, false},
                          Case{"other value", 2, false}}) {
        SCOPED_TRACE(k.name);
        if (k.firstLaunch) Prefs::SetInt(TutorialProgress::PrefKey, *k.firstLaunch);
        else Prefs::DeleteKey(TutorialProgress::PrefKey);
        EXPECT_EQ(TutorialProgress::IsTutorialPending(), k.runs);
        c->PrepareForPendingTutorial();
        // SetUp leaves the object inactive. Switching it on here also covers the cases that are
        // not pending: an active controller must still stay at step 0 with its panel hidden.
        if (!c->gameObject()->activeSelf()) c->gameObject()->SetActive(true);
        Frames(2);
        EXPECT_EQ(c->isRunning(), k.runs);
        EXPECT_EQ(gm->isTutorial, k.runs);
        EXPECT_EQ(c->tutorialPanel->activeSelf(), k.runs);
        EXPECT_EQ(c->currentStep(), k.runs ? 1 : 0);
        // Begun: the flag is spent, so a quit now does not bring the tutorial back.
        if (k.runs) EXPECT_EQ(FirstLaunch(), 0);
        // Ends the run before the next case, which would otherwise start on a controller that is
        // still running.
        c->CloseTutorial();
    }
}

// Waiting already counts as being in the tutorial, so isTutorial is set, but the flag is spent
// only when step 1 begins.
TEST_F(TutorialControllerTest, AnotherWorldLeavesTheTutorialWaitingWithTheFlagPending) {
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    Start();
    EXPECT_TRUE(c->isWaitingForWorld());
    EXPECT_TRUE(gm->isTutorial);
    // Start() deleted the key, and -1 shows that waiting has not written it: a quit at this point
    // keeps the tutorial pending.
    EXPECT_EQ(FirstLaunch(), -1);
    EXPECT_EQ(c->currentStep(), 0);
    // The controller is not called here; it must notice the change of world by itself within two
    // frames.
    WorldSaveContext::SetActiveWorld("default", "worlds/default", false);
    Frames(2);
    EXPECT_FALSE(c->isWaitingForWorld());
    EXPECT_EQ(c->currentStep(), 1);
    EXPECT_EQ(FirstLaunch(), 0);
}

TEST_F(TutorialControllerTest, TheSettlementComesFromTheSceneOrAbortsNamingTheId) {
    GameObject* lirica = nullptr;
    // The list holds references that may be empty, hence the test of s before its id is read.
    for (const Ref<SettlementController>& s : map->RegisteredSettlements())
        if (s && s->SettlementId() == "main.ctr_lirica") lirica = s->gameObject();
    ASSERT_NE(lirica, nullptr);
    {
        SCOPED_TRACE("scene fallback");
        c->tutorialSettlementId = "";
        c->tutorialSettlement = lirica;
        Start();
        // The id is taken from the settlement object and also written back to
        // tutorialSettlementId, so both ways of naming the settlement agree afterwards.
        EXPECT_EQ(c->tutorialSettlementStartId(), "main.ctr_lirica");
        EXPECT_EQ(c->tutorialSettlementId, "main.ctr_lirica");
        EXPECT_EQ(c->tutorialSettlement.get(), lirica);
        EXPECT_TRUE(c->isRunning());
        c->CloseTutorial();
    }
    {
        SCOPED_TRACE("unknown id");
        LogCapture log;
        c->tutorialSettlementId = "main.ctr_nowhere";
        // The run in the block above spent the flag. Without this the tutorial would not be
        // pending and the search for the settlement would not be reached.
        Prefs::DeleteKey(TutorialProgress::PrefKey);
        c->PrepareForPendingTutorial();
        Frames(2);
        EXPECT_TRUE(log.Contains("TutorialController: Required tutorial settlement 'main.ctr_nowhere' was not found. "
                                 "Tutorial has been reset.",
                                 LogLevel::Error));
        EXPECT_FALSE(c->enabled());
        EXPECT_FALSE(gm->isTutorial);
        // An abort writes 1 explicitly rather than leaving the 0 of a begun run, so the tutorial
        // is pending again at the next start.
        EXPECT_EQ(FirstLaunch(), 1);
        EXPECT_FALSE(c->tutorialPanel->activeSelf());
    }
}

// Two requests are made back to back and their lookups finished in reverse. The late one must
// neither replace the text nor run its follow-up.
TEST_F(TutorialControllerTest, TheNewestTextWinsWhenLookupsFinishOutOfOrder) {
    Start();
    Frames(2);
    holdLookups = true;
    // Start() has already made lookups of its own. From this base, first and first + 1 are the two
    // main texts, and first + 2 and first + 3 the two hints.
    const size_t first = lookups.size();
    int firstFollowUps = 0, secondFollowUps = 0;
    c->PlayTutorialText("Tutorial_Main_StartBattle", 0.5f, [&] { ++firstFollowUps; });
    c->PlayTutorialText("Tutorial_Main_GoodLuck", 0.5f, [&] { ++secondFollowUps; });
    ASSERT_EQ(lookups.size(), first + 2);
    lookups[first + 1]->done = true;
    Frames(3);
    // The older lookup finishes last, after the newer text is already on screen; this is the
    // moment at which it could wrongly overwrite it.
    lookups[first]->done = true;
    Frames(3);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_GoodLuck");
    // The follow-up of a replaced text is dropped, not delayed: running it would advance the
    // script for a text the player did not see.
    EXPECT_EQ(firstFollowUps, 0);
    EXPECT_EQ(secondFollowUps, 1);

    // The hint the same way.
    c->PlayAdditionalText("Tutorial_Additional_HelpSection", 0.07f);
    c->PlayAdditionalText("Tutorial_Additional_CloseMarket", 0.07f);
    // Index 3 is the second hint, finished before the first one at index 2.
    lookups[first + 3]->done = true;
    Frames(2);
    lookups[first + 2]->done = true;
    Frames(2);
    EXPECT_EQ(hintLabel->text(), "Tutorial_Additional_CloseMarket");
}

// The units tab is retried over several frames, since a market that has just opened may not be
// ready. The count is capped so that a broken market cannot hold the player in the tutorial.
TEST_F(TutorialControllerTest, AMarketThatNeverShowsItsUnitsTabAbortsAfterTenAttempts) {
    RunToStep6();
    market->unitsTabSwitches = false;
    EventBusService::OnSettlementInteractionOpened.Raise();
    Frames(3);
    LogCapture log;
    EventBusService::OnCityMarketOpened.Raise(nullptr);
    Frames(45);
    // 45 frames leave room for more than ten tries, so an exact 10 also proves that the retries
    // stop after the abort.
    EXPECT_EQ(market->showUnitsTabCalls, 10);
    EXPECT_TRUE(log.Contains("TutorialController: Could not switch settlement shop to the units tab. Tutorial has been reset.",
                             LogLevel::Error));
    EXPECT_EQ(FirstLaunch(), 1);
    EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(PlayerInputOn());
    // The last raise must show the main popups again, since the tutorial hid them when it began.
    EXPECT_EQ(forcedUI.back(), "Main shown");
}

// One way to break the set-up and the route to the step that notices it. The functions are plain
// pointers, so their lambdas capture nothing and get the fixture as an argument.
struct AbortCase {
    const char* name;
    void (*breakIt)(TutorialControllerTest&);
    void (*run)(TutorialControllerTest&);
    const char* message;
};

// The names become part of the test names, so they must be unique and free of spaces. The two
// squad cases fail within the first 4 seconds; the others must be driven to step 6 or step 10
// before their missing piece is looked for.
const AbortCase AbortCases[] = {
    {"NoSquad", [](TutorialControllerTest& t) { t.c->tutorialNPCSquad.Reset(); },
     [](TutorialControllerTest& t) { t.Start(); t.Seconds(4); },
     "TutorialController: Tutorial NPC squad is not assigned. Tutorial has been reset."},
    {"SquadWithoutController", [](TutorialControllerTest& t) { t.squadHasController = false; },
     [](TutorialControllerTest& t) { t.Start(); t.Seconds(4); },
     "TutorialController: Tutorial NPC squad has no AmbientSquadController. Tutorial has been reset."},
    {"NoTradeRow", [](TutorialControllerTest& t) { t.actions->gameObject()->SetActive(false); },
     [](TutorialControllerTest& t) {
         // The row has been inactive since before the start, yet steps 1 to 6 must still pass:
         // targets are looked up when their step needs them.
         t.RunToStep6();
         EventBusService::OnSettlementInteractionOpened.Raise();
         t.Step(3);
     },
     "TutorialController: Could not find settlement trade action for tutorial. Tutorial has been reset."},
    {"InactiveUnitCard", [](TutorialControllerTest& t) { t.c->unitCardBuyButton->gameObject()->SetActive(false); },
     [](TutorialControllerTest& t) {
         t.RunToStep6();
         EventBusService::OnSettlementInteractionOpened.Raise();
         t.Step(3);
         EventBusService::OnCityMarketOpened.Raise(nullptr);
         t.Step(5);
     },
     "TutorialController: Could not find active unit card target for tutorial. Tutorial has been reset."},
    {"NoSuppliesTab", [](TutorialControllerTest& t) { t.market->suppliesButton.Reset(); },
     [](TutorialControllerTest& t) {
         t.RunToStep10();
         t.Step(12);
     },
     "TutorialController: Could not find active supplies tab target for tutorial. Tutorial has been reset."},
};

// Adds the parameter to the same fixture, so the abort cases share its set-up and helpers.
class TutorialAbortTest : public TutorialControllerTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(TutorialAbortTest, AMissingPieceAbortsWithItsMessageAndRearmsTheFlag) {
    // The piece is removed before run starts the controller, and the log is captured before
    // anything can fail.
    GetParam().breakIt(*this);
    LogCapture log;
    GetParam().run(*this);
    EXPECT_TRUE(log.Contains(GetParam().message, LogLevel::Error));
    // The run had set the flag to 0 when it began, so a 1 here can only come from the abort.
    EXPECT_EQ(FirstLaunch(), 1);
    EXPECT_FALSE(gm->isTutorial);
    EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(PlayerInputOn());
    EXPECT_FALSE(c->tutorialPanel->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Causes, TutorialAbortTest, ::testing::ValuesIn(AbortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutorialControllerTest, StepsRunOnlyWhenTheirGuardsHold) {
    RunToStep2b();
    // Taps on the overlay outside the hole do nothing before step 6.
    int hints = c->additionalTextRequestId();
    // The request id rises by one for each hint asked for, so an unchanged id proves that none was
    // requested, even one with the same text as before.
    c->spotlightButton->onClick.Invoke();
    EXPECT_EQ(c->additionalTextRequestId(), hints);
    // Settlement steps before their time are ignored.
    EventBusService::OnSettlementInteractionOpened.Raise();
    EventBusService::OnMarketUnitSelected.Raise();
    // The handled flags must stay false: a step marked as done too early would be skipped when its
    // real turn comes.
    EXPECT_FALSE(c->settlementInteractionHandled);
    EXPECT_FALSE(c->unitCardBuyHandled);
}

TEST_F(TutorialControllerTest, FromStep6TheSettlementStepsFollowTheirGuards) {
    RunToStep6();
    c->spotlightButton->onClick.Invoke();
    Frames(2);
    EXPECT_EQ(hintLabel->text(), "Tutorial_Additional_TapSettlementToOpenActions");
    int hints = c->additionalTextRequestId();
    c->spotlightButton->onClick.Invoke();  // again at every tap
    // The text is the same as before, so only the id can show that the tap asked for it again.
    EXPECT_EQ(c->additionalTextRequestId(), hints + 1);
    EventBusService::OnSettlementInteractionOpened.Raise();
    Frames(3);
    EXPECT_EQ(c->spotlight->trackedRectTransform(), c->GetSettlementActionRect(0));
    // Two null rects would also compare equal in the check above, so the row must be shown to
    // exist.
    EXPECT_NE(c->GetSettlementActionRect(0), nullptr);
    hints = c->additionalTextRequestId();
    c->spotlightButton->onClick.Invoke();  // from step 7 on, the overlay's taps do nothing
    EXPECT_EQ(c->additionalTextRequestId(), hints);

    EventBusService::OnCityMarketOpened.Raise(nullptr);
    Frames(5);
    EXPECT_EQ(c->spotlight->trackedRectTransform(), c->unitCardBuyButton.get());
    // A change to the supplies tab before step 10 is ignored.
    ASSERT_EQ(c->heldSettlementShopTabs(), market->tabs.get());
    // Index 1 is the supplies tab here: the same event after step 10 takes the whole run to step
    // 11.
    market->tabs->TabChanged.Raise(1);
    EXPECT_FALSE(c->suppliesButtonHandled);

    EventBusService::OnMarketUnitSelected.Raise();
    EXPECT_EQ(c->currentStep(), 9);
    // The market reopened after step 9: step 8 again, the later step stays done.
    EventBusService::OnCityMarketOpened.Raise(nullptr);
    Frames(5);
    EXPECT_EQ(c->currentStep(), 8);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_ChooseAUnit");
    // Reopening the market goes back to step 8 for its text and spotlight but keeps this flag, so
    // the next selection of a unit does not run step 9 a second time.
    EXPECT_TRUE(c->unitCardBuyHandled);
    EXPECT_EQ(c->spotlight->trackedRectTransform(), c->unitCardBuyButton.get());
    EventBusService::OnMarketUnitSelected.Raise();
    EXPECT_EQ(c->currentStep(), 8);  // once
}

// With the tab already open no TabChanged event would come, so step 10 has to ask for the current
// tab itself or the tutorial would wait forever.
TEST_F(TutorialControllerTest, TheSuppliesTabAlreadyShowingRunsStep11AtOnce) {
    market->suppliesTabCurrent = true;
    RunToStep10();
    Frames(1);
    EXPECT_TRUE(c->suppliesButtonHandled);
    EXPECT_EQ(c->currentStep(), 11);
    EXPECT_EQ(c->spotlight->trackedRectTransform(), c->suppliesBuyButton.get());
}

TEST_F(TutorialControllerTest, SkipBeforeTheFirstBattleEndedShowsTheStaticPopups) {
    RunToStep2b();
    ASSERT_TRUE(c->skipTutorialButton->gameObject()->activeSelf());
    // Drops the "hidden" entries recorded when the tutorial began, leaving just what the skip
    // raises.
    forcedUI.clear();
    c->skipTutorialButton->onClick.Invoke();
    EXPECT_EQ(forcedUI, std::vector<std::string>{"Static shown"});
    EXPECT_TRUE(c->wasClosed());
    EXPECT_FALSE(gm->isTutorial);
    EXPECT_FALSE(squad->activeSelf());
    EXPECT_FALSE(c->spotlight->gameObject()->activeSelf());
    // A skip leaves the flag at 0, so the tutorial does not return, whereas an abort sets it to 1.
    EXPECT_EQ(FirstLaunch(), 0);
}

TEST_F(TutorialControllerTest, SkipAfterTheFirstBattleLeavesThePopups) {
    RunToStep6();
    forcedUI.clear();
    c->skipTutorialButton->onClick.Invoke();
    // By step 6 the first battle is over, and from then on a skip must not raise the popups event.
    EXPECT_TRUE(forcedUI.empty());
    EXPECT_TRUE(c->wasClosed());
}

// Step 5 goes on by timers, not events. A skip must stop those too, or they would later switch off
// the input or begin step 6 on a closed tutorial.
TEST_F(TutorialControllerTest, ASkipDuringStep5EndsItsTimedSteps) {
    RunToStep2b();
    EventBusService::OnPlayerEngagementStarted.Raise();
    EventBusService::PlayerChooseToStartBattle.Raise();
    EventBusService::OnPlayerPlacedUnit.Raise();
    EventBusService::OnBattleStarted.Raise();
    EventBusService::BattleEnd.Raise(BattleResult{});
    Seconds(1);
    ASSERT_EQ(c->currentStep(), 5);
    c->skipTutorialButton->onClick.Invoke();
    // Cleared after the skip, so that whatever the skip itself raises is not counted against the
    // timers.
    forcedUI.clear();
    // Longer than what is left of step 5, so a timer that survived the skip would have fired by
    // now.
    Seconds(12);
    EXPECT_TRUE(PlayerInputOn());
    EXPECT_TRUE(forcedUI.empty());
    EXPECT_FALSE(c->settlementStepStarted);
    EXPECT_EQ(FirstLaunch(), 0);
}

TEST_F(TutorialControllerTest, OneWholeRunEndsAtTheRewardPanel) {
    // Holds back the first text to show the state before it arrives: popups and input off, party
    // and Skip button hidden.
    holdLookups = true;
    Start();
    EXPECT_EQ(forcedUI, (std::vector<std::string>{"Static hidden", "Main hidden"}));
    EXPECT_FALSE(PlayerInputOn());
    EXPECT_FALSE(party->gameObject()->activeSelf());
    EXPECT_FALSE(c->skipTutorialButton->gameObject()->activeSelf());  // offered once the first text is typed
    holdLookups = false;
    // The newest lookup is the first main text; finishing it lets the step go on.
    lookups.back()->done = true;
    Frames(2);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_ThisIsYou");
    EXPECT_TRUE(c->skipTutorialButton->gameObject()->activeSelf());
    EXPECT_TRUE(party->gameObject()->activeSelf());
    Seconds(9);
    EXPECT_EQ(squadResets, 1);
    // Only x is compared, the one axis on which SetUp moves the squad away from the party.
    EXPECT_EQ(squadStart.x, (party->transform().position() + Vector3{2, 0, 0}).x);
    EXPECT_TRUE(squad->activeSelf());
    EXPECT_EQ(c->spotlight->trackedWorldObject(), squad);
    EXPECT_EQ(hintLabel->text(), "Tutorial_Additional_TapEnemyToMove");
    EXPECT_TRUE(PlayerInputOn());

    EventBusService::OnPlayerEngagementStarted.Raise();
    Seconds(1);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_StartBattleButton");
    EXPECT_EQ(hintLabel->text(), "Tutorial_Additional_TapStartBattleButton");
    EXPECT_EQ(mainLabel->fontSize(), c->step3FontSize);
    EventBusService::PlayerChooseToStartBattle.Raise();
    Frames(2);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_PlaceUnits");
    EXPECT_EQ(mainLabel->horizontalAlignment(), HorizontalAlignment::Left);
    EventBusService::OnPlayerPlacedUnit.Raise();
    EventBusService::OnPlayerPlacedUnit.Raise();  // only the first soldier counts
    Frames(2);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_StartBattle");
    EventBusService::OnBattleStarted.Raise();
    Frames(2);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_HelpYourUnits");
    EventBusService::BattleEnd.Raise(BattleResult{});
    Seconds(1);
    EXPECT_TRUE(c->firstBattleCompleted);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_GreatBattle");
    // Step 5 measured from the end of the battle: the resources hint is up at 3 s, the timer hint
    // at 8 s, and at 12 s input is back and step 6 has begun.
    Seconds(2);
    EXPECT_FALSE(PlayerInputOn());
    EXPECT_EQ(hintLabel->text(), "Tutorial_Additional_ResourcesInfo");
    Seconds(5);
    EXPECT_EQ(hintLabel->text(), "Tutorial_Additional_TimerInfo");
    Seconds(4);
    EXPECT_TRUE(PlayerInputOn());
    EXPECT_EQ(c->currentStep(), 6);
    EXPECT_EQ(c->spotlight->trackedWorldObject(), c->tutorialSettlement.get());
    // This run sets no settlement itself, so the id checked here is the one the controller has by
    // default.
    EXPECT_EQ(c->tutorialSettlement->GetComponent<SettlementController>()->SettlementId(), "main.ctr_beliza");

    EventBusService::OnSettlementInteractionOpened.Raise();
    Frames(3);
    EventBusService::OnCityMarketOpened.Raise(nullptr);
    Frames(5);
    EventBusService::OnMarketUnitSelected.Raise();
    Frames(2);
    EXPECT_EQ(c->spotlight->trackedRectTransform(), c->unitSliderBuyButton.get());
    c->unitSliderBuyButton->GetComponent<Button>()->onClick.Invoke();
    Frames(2);
    EXPECT_EQ(c->spotlight->trackedRectTransform(), market->suppliesButton.get());
    market->tabs->TabChanged.Raise(1);
    Frames(2);
    EXPECT_EQ(c->currentStep(), 11);
    EXPECT_EQ(mainLabel->horizontalAlignment(), HorizontalAlignment::Right);
    c->suppliesBuyButton->GetComponent<Button>()->onClick.Invoke();
    Frames(2);
    EXPECT_EQ(c->spotlight->trackedRectTransform(), c->settlementShopCloseButton.get());
    c->settlementShopCloseButton->GetComponent<Button>()->onClick.Invoke();
    Frames(3);
    EXPECT_EQ(c->spotlight->trackedRectTransform(), c->GetSettlementActionRect(1));
    EventBusService::OnSettlementAttackChosen.Raise();
    Frames(2);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_GoodLuck");
    // The same event led from step 3 to the unit placement earlier. The current step decides what
    // it means, and here it leads to step 15.
    EventBusService::PlayerChooseToStartBattle.Raise();
    Frames(2);
    EXPECT_EQ(c->currentStep(), 15);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_DefeatThem");
    EXPECT_FALSE(c->rewardGO->activeSelf());
    // The first BattleEnd began step 5; this second one, at step 15, ends the script and opens the
    // reward.
    EventBusService::BattleEnd.Raise(BattleResult{});
    Frames(2);
    EXPECT_EQ(c->currentStep(), 16);
    EXPECT_EQ(mainLabel->text(), "Tutorial_Main_YouveDoneIt");
    EXPECT_TRUE(c->rewardGO->activeSelf());

    c->rewardButton->onClick.Invoke();
    EXPECT_TRUE(c->wasClosed());
    EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(gm->isTutorial);
    EXPECT_EQ(FirstLaunch(), 0);
    // Every handler is gone.
    int step = c->currentStep();
    // Opening the market would return a live tutorial to an earlier step, so an unchanged step
    // shows that the controller no longer listens.
    EventBusService::OnCityMarketOpened.Raise(nullptr);
    EXPECT_EQ(c->currentStep(), step);
}

}  // namespace
}  // namespace vask::test

namespace vask::test {
namespace {

// The game scene's own tutorial, armed as the world switch arms it at the end of a switch.
class TutorialSceneTest : public StartedGameTest {
protected:
    // The test allows arming part-way through. The setting is static, so it is withdrawn before
    // the next test can start a game with it.
    void TearDown() override {
        TutorialController::SetArmingAllowed(false);
        StartedGameTest::TearDown();
    }
};

TEST_F(TutorialSceneTest, TheSceneTutorialIsWiredToTheHudAndOpensOnTheParty) {
    // Searches the scene in place of building a controller, so the wiring under test is the game's
    // own.
    TutorialController* c = Engine::FindObjectOfType<TutorialController>(true);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->StateName(), "not pending");  // this case's run does not arm it at first
    EXPECT_FALSE(gm->isTutorial);
    EXPECT_FALSE(c->tutorialPanel->activeSelf());
    // Goes through the addresses of the references so that the check reads the controller's own
    // fields; each must be bound to an object.
    for (const auto* ref : {&c->resourceCounters, &c->timeCounter, &c->settlementShopActions})
        EXPECT_TRUE(*ref);
    EXPECT_EQ(c->skipTutorialButton->gameObject()->name, "Skip");
    EXPECT_EQ(c->skipTutorialButton->transform().parent()->gameObject()->name, "Tutorial");
    EXPECT_EQ(c->rewardGO->name, "Reward");
    EXPECT_EQ(c->rewardGO->transform().parent()->gameObject()->name, "Tutorial");

    // Arming must be allowed before the start is tried, and the state is then read after two
    // frames.
    TutorialController::SetArmingAllowed(true);
    TutorialController::TryStartPendingTutorialForActiveWorld();
    Frames(2);
    EXPECT_STREQ(c->StateName(), "running");
    EXPECT_TRUE(gm->isTutorial);
    EXPECT_EQ(Prefs::GetInt(TutorialProgress::PrefKey, -1), 0);
    EXPECT_EQ(c->player.get(), party->gameObject());
    // The first text is typed at a word a second; Skip comes with its last word, then the hole
    // glides onto the party for half a second.
    for (int i = 0; i < 60 * 30 && !c->skipTutorialButton->gameObject()->activeInHierarchy(); ++i) Frames(1);
    // The loop above also ends after 1800 frames, 30 seconds, so this tells a Skip button that
    // appeared from a wait that ran out.
    ASSERT_TRUE(c->skipTutorialButton->gameObject()->activeInHierarchy());
    // Half a second is 30 frames; the 5 extra let the glide settle before the hole is measured.
    Frames(35);
    // The text links are not replaced in this test, so the label must hold the localized string
    // and not the key.
    EXPECT_EQ(c->tutorialText1->targetText->text(), Localization::GetString("Tutorial", "Tutorial_Main_ThisIsYou"));
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    Vector3 screen = camera->WorldToScreenPoint(party->transform().position());
    Vector2 hole = c->spotlight->holeCenterViewport();
    // The hole is given as a fraction of the view and the party in pixels, hence the division: on
    // a screen 1280 wide, x = 640 becomes 0.5 and the tolerance of 0.02 is about 26 pixels.
    EXPECT_NEAR(hole.x, screen.x / Screen::width(), 0.02f);
    EXPECT_NEAR(hole.y, screen.y / Screen::height(), 0.02f);
    EXPECT_FLOAT_EQ(c->spotlight->holeRadius(), 0.1f);
}

}  // namespace
}  // namespace vask::test
