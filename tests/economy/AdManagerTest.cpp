// The rewarded-ad service: the refusals of ShowAd in order, who is paid and told after each kind of
// showing, retries while paused, the built-in rewards, and that the service's events change
// nothing until the main thread's dispatcher runs them.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "EconomyTestSupport.h"
#include "TestSupport.h"
#include "campaign/CampaignManagerLink.h"
#include "core/EventBusService.h"
#include "economy/AdManager.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/StandInAdMediation.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

// A mediation service the test drives by hand: events are sent when the test says so.
class ManualMediation final : public IAdMediation, public IRewardedAdUnit {
public:
    // A list of pairs keeps the order of the calls, which a map would lose and which the metadata
    // test compares.
    std::vector<std::pair<std::string, std::string>> metaData;
    // The handlers handed over by the manager are kept here, and a test calls them directly to
    // play the part of the service.
    AdInitializationEvents init;
    RewardedAdEvents events;
    // Readiness is set by hand and is separate from the loaded event, so a test can send the event
    // while the unit still reports that it has nothing to show.
    bool ready = false;
    int loads = 0, shows = 0, testSuites = 0;
    std::vector<std::string> placements;

    ~ManualMediation() override {
        // The installed service is a global pointer, while tests keep this object on the stack. It
        // removes itself on destruction, but only when no other service has taken its place.
        if (Current() == this) Install(nullptr);
    }
    void SetMetaData(const std::string& k, const std::string& v) override { metaData.emplace_back(k, v); }
    void SetInitializationEvents(AdInitializationEvents e) override { init = std::move(e); }
    // Nothing happens here, so initialisation stays open until a test sends completed or failed.
    void Initialize(const std::string&, const std::string&) override {}
    // The service is its own ad unit, so loads, shows and events of both interfaces are found in
    // one object. The caller gets a pointer it must not delete.
    IRewardedAdUnit* CreateRewardedAd(const std::string&) override { return this; }
    void LaunchTestSuite() override { ++testSuites; }
    void SetEvents(RewardedAdEvents e) override { events = std::move(e); }
    void Load() override { ++loads; }
    bool IsAdReady() const override { return ready; }
    void Show(const std::string& placement) override {
        ++shows;
        // A showing uses up the advertisement, so a test that wants another one must set the flag
        // again. No event is sent from here.
        ready = false;
        placements.push_back(placement);
    }
};

// What one request heard.
struct Calls {
    std::vector<std::string> log;
    // The callbacks write into this object through its address, so it must stay in place and
    // outlive the last moment at which the manager may call them.
    std::function<void()> Rewarded() {
        return [this] { log.push_back("rewarded"); };
    }
    std::function<void()> Closed() {
        return [this] { log.push_back("closed"); };
    }
};

class AdManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The test thread becomes the main thread, so events posted to the dispatcher run when the
        // test calls RunPending or lets frames pass.
        MainThread::BindToCurrentThread();
        // Handlers are cleared before the fixture adds its own, so that one left by an earlier
        // test cannot react to these events.
        EventBusService::ClearAllHandlers();
        ICampaignManagerLink::SetCurrent(&campaign);
        AdManager::RewardedAdAvailabilityChanged.Add(this, [this] { ++availabilityChanges; });
        EventBusService::RewardedAdSuccess.Add(this, [this](AdReason r) { successes.push_back(r); });
    }
    void TearDown() override {
        // The event is static and the handler captures this fixture, so it has to be removed
        // before the fixture is destroyed.
        AdManager::RewardedAdAvailabilityChanged.Remove(this);
        EventBusService::ClearAllHandlers();
        ICampaignManagerLink::ClearCurrent(&campaign);
        Engine::Reset();
        IAdMediation::Install(nullptr);
        MainThread::Clear();
        EngineTest::TearDown();
    }

    // A started manager over `service`, with an overlay object to watch.
    AdManager* Make(IAdMediation* service, bool testMode = true) {
        // The service is installed before the manager starts, because start-up is when the manager
        // hands over its metadata and handlers.
        IAdMediation::Install(service);
        overlay = GameObject::Create("Overlay");
        // The test mode decides which metadata is sent at start, so it must be set while the
        // object is still inactive.
        GameObject* go = GameObject::CreateInactive("AdManager");
        AdManager* m = go->AddComponent<AdManager>();
        m->isTestMode = testMode;
        m->adLoadingOverlay = overlay;
        go->SetActive(true);
        Frames(1);  // Start
        return m;
    }
    // Initialised, with its first load answered as loaded.
    AdManager* MakeReady(ManualMediation& service) {
        AdManager* m = Make(&service);
        // The order follows the service's own: completion makes the manager start its first load,
        // and only then does a loaded event have a load to answer. Each event is merely posted, so
        // RunPending has to follow it before the next step.
        service.init.completed();
        MainThread::RunPending();
        service.ready = true;
        service.events.loaded();
        MainThread::RunPending();
        return m;
    }
    bool OverlayOn() const { return overlay->activeSelf(); }

    FakeCampaign campaign;
    GameObject* overlay = nullptr;
    int availabilityChanges = 0;
    std::vector<AdReason> successes;
};

TEST_F(AdManagerTest, StartingSetsTheMetadataInOrderAndInitialisationStartsTheFirstLoad) {
    for (bool testMode : {true, false}) {
        SCOPED_TRACE(testMode ? "test mode" : "no test mode");
        // The scene of the previous round is dropped before a new service and manager are made, so
        // that two managers do not run side by side.
        Engine::Reset();
        ManualMediation service;
        AdManager* m = Make(&service, testMode);
        using Pairs = std::vector<std::pair<std::string, std::string>>;
        Pairs expected{{"Yandex_COPPA", "false"}, {"AdMob_TFUA", "false"}, {"AdMob_MaxContentRating", "MAX_AD_CONTENT_RATING_T"}};
        // In test mode one more pair is expected, and it must come before the others.
        if (testMode) expected.insert(expected.begin(), {"is_test_suite", "enable"});
        EXPECT_EQ(service.metaData, expected);
        EXPECT_FALSE(m->isInitialized());
        service.init.completed();
        EXPECT_FALSE(m->isInitialized());  // posted, not run inside the service's call
        MainThread::RunPending();
        EXPECT_TRUE(m->isInitialized());
        EXPECT_TRUE(m->isLoading());
        EXPECT_EQ(service.loads, 1);
        // The request reaches the service only in test mode, so the count is 1 in the first round
        // and 0 in the second.
        m->OpenTestSuite();
        EXPECT_EQ(service.testSuites, testMode ? 1 : 0);
    }
}

TEST_F(AdManagerTest, ShowAdRefusesInItsOrderAndCallsNeitherCallback) {
    struct Case {
        const char* name;
        bool initialised, paused, showing, ready;
        const char* warning;
        bool result, overlayAfter, notifies, storesRequest, loads;
    };
    const Case cases[] = {
        {"paused wins over everything", false, true, true, false, "Attempted to show ad while app is paused/backgrounded.",
         false, true, false, false, false},
        {"not initialised", false, false, false, false, "Rewarded ad is not initialized yet.", false, false, true, false,
         false},
        {"already showing", true, false, true, true, "Rewarded ad is already showing.", false, true, false, false, false},
        {"not loaded yet", true, false, false, false,
         "Rewarded ad is not ready yet. Loading... Requested reason: FreeEnergy, amount: 3", false, true, true, true, true},
        {"ready", true, false, false, true, nullptr, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        MainThread::Clear();
        ManualMediation service;
        AdManager* m = Make(&service);
        if (c.initialised) {
            service.init.completed();
            MainThread::RunPending();
            // The first load has to end here. While it was still running, the "not loaded yet"
            // case could not start a load of its own and its expected count of one would fail.
            service.events.loaded();  // the first load ends
            MainThread::RunPending();
        }
        // An earlier request that the refusals must keep.
        service.ready = true;
        // The earlier request uses another reason and amount than the one under test, so the
        // stored reason tells afterwards which of the two was kept.
        if (c.initialised) ASSERT_TRUE(m->ShowAd(AdReason::FreeGems, 9, {}, {}, true));
        if (c.showing && c.initialised) {
            // The manager counts as showing from the displayed event on, not from the call to
            // ShowAd.
            service.events.displayed();
            MainThread::RunPending();
        }
        service.ready = c.ready;
        // The overlay is switched on beforehand to tell a refusal that hides it from one that
        // leaves it alone: without initialisation it goes off, while a pause or a running
        // advertisement leaves it on.
        overlay->SetActive(true);
        if (c.paused) m->OnApplicationPause(true);
        // The set-up has already loaded, shown and notified, so the checks compare differences
        // from these values and not totals.
        int loads = service.loads, shows = service.shows, notified = availabilityChanges;
        Calls calls;
        LogCapture log;
        bool shown = m->ShowAd(AdReason::FreeEnergy, 3, calls.Rewarded(), calls.Closed(), true);
        EXPECT_EQ(shown, c.result);
        if (c.warning) EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning)) << c.warning;
        EXPECT_EQ(OverlayOn(), c.overlayAfter);
        EXPECT_EQ(availabilityChanges > notified, c.notifies);
        // A stored request shows the new reason. Otherwise the earlier FreeGems request must still
        // be there, or None where the missing initialisation meant that no earlier request was
        // made.
        EXPECT_EQ(m->currentAd().reason, c.storesRequest ? AdReason::FreeEnergy : (c.initialised ? AdReason::FreeGems : AdReason::None));
        EXPECT_EQ(service.loads - loads, c.loads ? 1 : 0);
        EXPECT_EQ(service.shows - shows, c.result ? 1 : 0);
        // Callbacks might have been posted instead of called at once, so the queue is emptied
        // before the log is judged. The accepted case is silent too, as the service sends no event
        // for it.
        MainThread::RunPending();
        EXPECT_TRUE(calls.log.empty());
    }
}

TEST_F(AdManagerTest, ASecondShowWhileLoadingStartsNoSecondLoad) {
    ManualMediation service;
    AdManager* m = Make(&service);
    service.init.completed();
    MainThread::RunPending();
    // The failure ends the first load and leaves a delayed retry waiting. No frames pass in this
    // test, so that retry cannot add to the count.
    service.events.loadFailed("no fill");
    MainThread::RunPending();
    EXPECT_FALSE(m->ShowAd(AdReason::FreeGems, 1, {}, {}, true));
    EXPECT_FALSE(m->ShowAd(AdReason::FreeGems, 1, {}, {}, true));
    EXPECT_EQ(service.loads, 2);  // the first load, then one for both requests
    EXPECT_TRUE(OverlayOn());
}

// Who is paid and told, over the stand-in's modes, as a player meets them.
TEST_F(AdManagerTest, EachShowingPaysItsOwnRequestAtMostOnce) {
    struct Case {
        AdStandInMode mode;
        std::vector<std::string> calls;
        int64_t gems;
    };
    // The balance starts at 10 and a reward adds 5. A doubled reward must still end at 15, and a
    // late one adds its payment after the closed callback has already been heard.
    const Case cases[] = {
        {AdStandInMode::Reward, {"rewarded"}, 15},
        {AdStandInMode::Close, {"closed"}, 10},
        {AdStandInMode::LateReward, {"closed", "rewarded"}, 15},
        {AdStandInMode::DoubleReward, {"rewarded"}, 15},
        {AdStandInMode::FailDisplay, {"closed"}, 10},
    };
    for (bool threaded : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(threaded ? "threaded " : "") + std::to_string(static_cast<int>(c.mode)));
            Engine::Reset();
            MainThread::Clear();
            successes.clear();
            campaign.balances = {{"GEM", 10}};
            // The log is declared outside the inner block because RunPending after the block may
            // still deliver something to it.
            Calls calls;
            {
                StandInAdMediation service(c.mode, threaded);
                AdManager* m = Make(&service);
                // The number of tries is limited, so a service that is never ready fails the
                // assertion below instead of hanging the test.
                for (int i = 0; i < 1000 && !m->IsRewardedAdReady(); ++i) {
                    Frames(1);
                    // A worker's events come in real time, whatever the frames' time says.
                    if (threaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                ASSERT_TRUE(m->IsRewardedAdReady());
                EXPECT_TRUE(m->ShowAd(AdReason::FreeGems, 5, calls.Rewarded(), calls.Closed(), true));
                // Until this case's calls came (a late worker must not lose them), then a few frames more
                // for anything that should not come.
                for (int i = 0, after = 0; i < 1000 && after < 10; ++i) {
                    // Counting starts once the expected calls are there, and ten more rounds then
                    // give a second payment or a stray callback time to appear.
                    if (calls.log.size() >= c.calls.size()) ++after;
                    Frames(1);
                    if (threaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // The manager is destroyed while the service still exists, because it takes its
                // handlers back from the service on its way out.
                Object::Destroy(m->gameObject());
                Frames(1);
            }
            MainThread::RunPending();
            EXPECT_EQ(calls.log, c.calls);
            EXPECT_EQ(campaign.balances["GEM"], c.gems);
            // The success event must come exactly once for a paid showing, also when the reward
            // was sent twice.
            EXPECT_EQ(successes.size(), c.gems > 10 ? 1u : 0u);
        }
}

TEST_F(AdManagerTest, ALateRewardPaysTheShowingItCameWithNotTheNewerRequest) {
    campaign.balances = {{"GEM", 10}};
    StandInAdMediation service(AdStandInMode::LateReward, false);
    AdManager* m = Make(&service);
    for (int i = 0; i < 200 && !m->IsRewardedAdReady(); ++i) Frames(1);
    Calls first, second;
    ASSERT_TRUE(m->ShowAd(AdReason::FreeGems, 5, first.Rewarded(), first.Closed(), true));
    // The loop stops in the frame that brings the closed callback, which leaves the gap before the
    // late reward for the second request.
    for (int i = 0; i < 30 && first.log.empty(); ++i) Frames(1);
    ASSERT_EQ(first.log, std::vector<std::string>{"closed"});
    // The reward is on its way; a new request finds no advertisement loaded.
    EXPECT_FALSE(m->ShowAd(AdReason::FreeEnergy, 3, second.Rewarded(), second.Closed(), true));
    Frames(5);
    EXPECT_EQ(first.log, (std::vector<std::string>{"closed", "rewarded"}));
    EXPECT_TRUE(second.log.empty());
    // The reward belongs to the first showing: 10 + 5 gems. Had the newer request been read
    // instead, 3 energy would have been granted and the gems left at 10.
    EXPECT_EQ(campaign.balances["GEM"], 15);
    EXPECT_TRUE(campaign.energyGrants.empty());
    EXPECT_EQ(successes, std::vector<AdReason>{AdReason::FreeGems});
}

TEST_F(AdManagerTest, ALoadFailingWhilePausedWaitsForTheResumeNotForTheFocus) {
    ManualMediation service;
    AdManager* m = Make(&service);
    service.init.completed();
    MainThread::RunPending();
    ASSERT_EQ(service.loads, 1);

    // Not paused: one retry after 3 s, and a second failure replaces the pending one.
    service.events.loadFailed("no fill");
    MainThread::RunPending();
    service.events.loadFailed("no fill");
    MainThread::RunPending();
    // The retry delay of 3 s is 180 frames at 60 a second. After 150 frames nothing may have
    // loaded; after 190 exactly one load must have been added, where two live retries would have
    // made it two.
    Frames(150);
    EXPECT_EQ(service.loads, 1);
    Frames(40);
    EXPECT_EQ(service.loads, 2);

    // Paused: nothing is scheduled; the focus alone does not load; the resume does, at once.
    m->OnApplicationPause(true);
    service.events.loadFailed("no fill");
    MainThread::RunPending();
    // These 240 frames are 4 s, longer than the retry delay, so a retry scheduled despite the
    // pause would have shown up.
    Frames(240);
    EXPECT_EQ(service.loads, 2);
    m->OnApplicationFocus(true);
    Frames(2);
    EXPECT_EQ(service.loads, 2);
    m->OnApplicationFocus(false);
    m->OnApplicationPause(false);
    EXPECT_EQ(service.loads, 3);
    m->OnApplicationPause(true);
    m->OnApplicationPause(false);
    EXPECT_EQ(service.loads, 3);  // the deferred load ran once
}

TEST_F(AdManagerTest, GrantRewardPaysTheBuiltInRewardsAndAnnouncesEveryReason) {
    ManualMediation service;
    AdManager* m = Make(&service);
    struct Case {
        AdReason reason;
        int amount;
        // An empty value stands for a currency with no stored balance, which is different from a
        // stored 0. The grant must then count from 0 and end at 5.
        std::optional<int64_t> gemsBefore;
        int64_t gemsAfter;
        std::vector<int> energy;
        const char* line;
    };
    const Case cases[] = {
        {AdReason::FreeGems, 5, 10, 15, {}, "Granting Free Gems Reward: 5"},
        {AdReason::FreeGems, 5, std::nullopt, 5, {}, "Granting Free Gems Reward: 5"},
        {AdReason::FreeEnergy, 50, 10, 10, {50}, "Granting Free Energy Reward: 50"},  // the campaign caps it
        {AdReason::BattleTripleReward, 2, 10, 10, {}, "Granting After Battle Multiplied Reward"},
        {AdReason::BAttleRecoverLossReward, 2, 10, 10, {}, "Granting After Battle Recover Loss Reward"},
        {AdReason::None, 2, 10, 10, {}, "No reward granted because AdReason is None."},
        {AdReason::UnlockWorld, 0, 10, 10, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AdReasonName(c.reason));
        // Balances, energy grants and announcements are emptied for each case, so the exact
        // comparisons below see the effect of one grant.
        campaign.balances.clear();
        campaign.energyGrants.clear();
        if (c.gemsBefore) campaign.balances["GEM"] = *c.gemsBefore;
        successes.clear();
        LogCapture log;
        m->GrantReward(c.reason, c.amount);
        EXPECT_EQ(campaign.GetResourceBalance("GEM", 0), c.gemsAfter);
        EXPECT_EQ(campaign.energyGrants, c.energy);
        if (c.line) EXPECT_TRUE(log.Contains(c.line));
        // Each reason is announced once, including None, which pays nothing.
        EXPECT_EQ(successes, std::vector<AdReason>{c.reason});
    }
}

TEST_F(AdManagerTest, TheWorldUnlockWithoutItsBuiltInRewardNeverGrants) {
    ManualMediation service;
    AdManager* m = MakeReady(service);
    Calls calls;
    // The last argument turns the built-in reward off. The caller's own callback still runs, but
    // the manager grants nothing itself and raises no success event.
    ASSERT_TRUE(m->ShowAd(AdReason::UnlockWorld, 0, calls.Rewarded(), calls.Closed(), false));
    service.events.displayed();
    service.events.rewarded({"reward", 1});
    service.events.closed();
    MainThread::RunPending();
    // The service sends closed after the reward, yet the caller hears only the reward: closed is
    // reported for a showing that has not been rewarded.
    EXPECT_EQ(calls.log, std::vector<std::string>{"rewarded"});
    EXPECT_TRUE(successes.empty());
}

TEST_F(AdManagerTest, EventsFromAWorkerThreadTakeEffectOnlyWhenTheDispatcherRuns) {
    ManualMediation service;
    campaign.balances = {{"GEM", 10}};
    AdManager* m = MakeReady(service);
    Calls calls;
    ASSERT_TRUE(m->ShowAd(AdReason::FreeGems, 5, calls.Rewarded(), calls.Closed(), true));
    std::thread worker([&] {
        service.events.displayed();
        service.events.rewarded({"reward", 1});
        service.events.closed();
    });
    // Joining first means the worker has finished before the main thread reads the state, so the
    // checks below do not race with it.
    worker.join();
    EXPECT_FALSE(m->isShowing());
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(campaign.balances["GEM"], 10);
    // One entry is waiting for each of the three events, and none of them has changed the balance,
    // the log or the showing state yet.
    EXPECT_EQ(MainThread::pendingCount(), 3u);
    MainThread::RunPending();
    EXPECT_EQ(calls.log, std::vector<std::string>{"rewarded"});
    EXPECT_EQ(campaign.balances["GEM"], 15);
    EXPECT_FALSE(OverlayOn());
}

TEST_F(AdManagerTest, ADestroyedManagerIgnoresWhatWasStillQueuedAndDropsItsHandlers) {
    ManualMediation service;
    campaign.balances = {{"GEM", 10}};
    AdManager* m = MakeReady(service);
    ASSERT_TRUE(m->ShowAd(AdReason::FreeGems, 5, {}, {}, true));
    // A handler the service's thread was already running when the manager went.
    auto rewarded = service.events.rewarded;
    int before = availabilityChanges;
    Object::Destroy(m->gameObject());
    Frames(1);
    rewarded({"reward", 1});
    Frames(1);
    EXPECT_EQ(campaign.balances["GEM"], 10);
    // The manager's end is itself a change in availability, so listeners such as buttons must be
    // told of it.
    EXPECT_GT(availabilityChanges, before);
    EXPECT_FALSE(service.events.rewarded);
    EXPECT_FALSE(service.init.completed);
}

TEST_F(AdManagerTest, AFailedInitialisationRefusesEveryAdvertisementWithItsWarning) {
    ManualMediation service;
    AdManager* m = Make(&service);
    LogCapture log;
    service.init.failed("refused");
    MainThread::RunPending();
    EXPECT_TRUE(log.Contains("refused", LogLevel::Error));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(m->ShowAd(AdReason::FreeGems, 1, {}, {}, true));
    // Exactly two warnings means one for each refused call. The failed initialisation was logged
    // as an error and adds none.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains("Rewarded ad is not initialized yet.", LogLevel::Warning));
    EXPECT_FALSE(m->IsRewardedAdReady());
}

TEST_F(AdManagerTest, PlacementsAndReasonTextsFallBack) {
    ManualMediation service;
    AdManager* m = MakeReady(service);
    m->adPlacementNames[AdReason::FreeGems] = "ShopGems";
    ASSERT_TRUE(m->ShowAd(AdReason::FreeGems, 1, {}, {}, true));
    // The first showing is closed before the next request, which would otherwise be refused as
    // already showing.
    service.events.closed();
    MainThread::RunPending();
    service.ready = true;
    ASSERT_TRUE(m->ShowAd(AdReason::FreeEnergy, 1, {}, {}, true));
    // FreeEnergy has no entry in the placement map, so the service receives an empty placement for
    // it.
    EXPECT_EQ(service.placements, (std::vector<std::string>{"ShopGems", ""}));
    // The fallback entry does not exist either, so the text must come from the last resort built
    // into the manager. The lookup goes from the reason's own text to the fallback text to that
    // word.
    m->fallbackString.SetReference("Main UI", "NoSuchEntry");
    EXPECT_EQ(m->ResolveAdReasonString(AdReason::FreeGems), "Watch");
    m->localizedAdReasons[AdReason::FreeGems] = LocalizedString("Main UI", "NoSuchEntry");
    EXPECT_EQ(m->ResolveAdReasonString(AdReason::FreeGems), "Watch");
}

}  // namespace
}  // namespace vask::test
