// The desktop's rewarded-ad stand-in: the events each mode sends and in which order, on which
// thread, what it records, and its checks of the build settings.
#include <gtest/gtest.h>

#include <mutex>

#include "TestSupport.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/StandInAdMediation.h"

namespace vask::test {
namespace {

constexpr const char* Key = "0a1b2c3d4";
constexpr const char* Unit = "abcdefgh12345678";

// The events a client hears, with the frame and whether they came on the main thread.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<int64_t> frames;
    int onMain = 0, offMain = 0;

    std::function<void()> Note(std::string name) {
        return [this, name] { Add(name); };
    }
    void Add(const std::string& name) {
        std::lock_guard lock(mutex);
        events.push_back(name);
        frames.push_back(Time::frameCount());
        (MainThread::IsMainThread() ? onMain : offMain)++;
    }
    size_t size() {
        std::lock_guard lock(mutex);
        return events.size();
    }
    RewardedAdEvents UnitEvents() {
        return {Note("loaded"), [this](const std::string&) { Add("loadFailed"); }, Note("displayed"),
                [this](const std::string&) { Add("displayFailed"); }, [this](const AdNetworkReward&) { Add("rewarded"); },
                Note("closed")};
    }
};

class AdStandInTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MainThread::BindToCurrentThread();
    }
    // Steps frames. A threaded stand-in's events may still be on their way; the checks come after
    // the stand-in has ended, which delivers them all.
    void Run(float seconds) { Frames(static_cast<int>(seconds * 60)); }
    // Initialises, loads and (when loaded) shows once; the card, if any, is closed with cardWatched.
    void Drive(StandInAdMediation& ads, Recorder& rec, bool cardWatched = true) {
        ads.SetCardPresenter([cardWatched](std::function<void(bool)> onClosed) { onClosed(cardWatched); });
        ads.SetInitializationEvents({rec.Note("initialized"), [&rec](const std::string&) { rec.Add("initFailed"); }});
        ads.Initialize(Key, "");
        Run(1.2f);
        if (!ads.initialized()) return;  // a client makes no unit without a service
        IRewardedAdUnit* unit = ads.CreateRewardedAd(Unit);
        unit->SetEvents(rec.UnitEvents());
        unit->Load();
        Run(1.2f);
        if (unit->IsAdReady()) unit->Show("Shop");
        Run(0.2f);
    }
};

TEST_F(AdStandInTest, EachModeSendsItsEventsInOrderOnTheMainThreadOrFromItsWorker) {
    using V = std::vector<std::string>;
    struct Case {
        AdStandInMode mode;
        V events;
    };
    const Case cases[] = {
        {AdStandInMode::Card, {"initialized", "loaded", "displayed", "rewarded", "closed"}},
        {AdStandInMode::Reward, {"initialized", "loaded", "displayed", "rewarded", "closed"}},
        {AdStandInMode::Close, {"initialized", "loaded", "displayed", "closed"}},
        {AdStandInMode::LateReward, {"initialized", "loaded", "displayed", "closed", "rewarded"}},
        {AdStandInMode::DoubleReward, {"initialized", "loaded", "displayed", "rewarded", "rewarded", "closed"}},
        {AdStandInMode::FailLoad, {"initialized", "loadFailed"}},
        {AdStandInMode::FailDisplay, {"initialized", "loaded", "displayFailed"}},
        {AdStandInMode::FailInit, {"initFailed"}},
    };
    for (bool threaded : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(threaded ? "threaded " : "") + std::to_string(static_cast<int>(c.mode)));
            Engine::Reset();
            Recorder rec;
            {
                StandInAdMediation ads(c.mode, threaded);
                Drive(ads, rec);
            }  // the worker delivers all it holds before it ends
            EXPECT_EQ(rec.events, c.events);
            EXPECT_EQ(threaded ? rec.onMain : rec.offMain, 0);
        }
}

TEST_F(AdStandInTest, AWatchedCardRewardsAndAnEarlyCloseOnlyCloses) {
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "closed early");
        Engine::Reset();
        Recorder rec;
        StandInAdMediation ads(AdStandInMode::Card, false);
        Drive(ads, rec, watched);
        EXPECT_EQ(rec.events, watched ? (std::vector<std::string>{"initialized", "loaded", "displayed", "rewarded", "closed"})
                                      : (std::vector<std::string>{"initialized", "loaded", "displayed", "closed"}));
    }
}

TEST_F(AdStandInTest, ItLoadsAfterAboutASecondAndAShowSendsItsEventsAFrameApart) {
    Recorder rec;
    StandInAdMediation ads(AdStandInMode::Reward, false);
    ads.SetInitializationEvents({rec.Note("initialized"), {}});
    ads.Initialize(Key, "");
    Frames(55);
    EXPECT_EQ(rec.size(), 0u);  // not yet
    Frames(10);
    ASSERT_EQ(rec.events, std::vector<std::string>{"initialized"});
    IRewardedAdUnit* unit = ads.CreateRewardedAd(Unit);
    unit->SetEvents(rec.UnitEvents());
    unit->Load();
    unit->Load();  // a second load while one runs starts nothing new
    Frames(65);
    EXPECT_TRUE(unit->IsAdReady());
    unit->Show("Battle");
    EXPECT_FALSE(unit->IsAdReady());  // an advertisement shows once
    Frames(5);
    ASSERT_EQ(rec.events.size(), 5u);
    EXPECT_EQ(rec.frames[3], rec.frames[2] + 1);
    EXPECT_EQ(rec.frames[4], rec.frames[3] + 1);
    // Shown again without a load: the display fails.
    unit->Show("Battle");
    Frames(2);
    EXPECT_EQ(rec.events.back(), "displayFailed");
    EXPECT_EQ(ads.loadCount(), 2);
    EXPECT_EQ(ads.placements(), (std::vector<std::string>{"Battle", "Battle"}));
}

TEST_F(AdStandInTest, ItRecordsWhatTheGameAskedAndChecksTheSettingsWithoutLoggingThem) {
    LogCapture log;
    StandInAdMediation ads(AdStandInMode::Reward, false);
    ads.SetMetaData("is_test_suite", "enable");
    ads.SetMetaData("AdMob_TFUA", "false");
    ads.LaunchTestSuite();
    ads.Initialize(Key, "");
    ads.CreateRewardedAd(Unit);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(ads.metaData(), (std::vector<std::pair<std::string, std::string>>{{"is_test_suite", "enable"},
                                                                                  {"AdMob_TFUA", "false"}}));
    EXPECT_EQ(ads.testSuiteLaunches(), 1);

    struct Case {
        const char* key;
        const char* unit;
        int warnings;
    };
    const Case cases[] = {
        {"0A1B2C3D4", Unit, 1},             // upper case
        {"0a1b2c3d", Unit, 1},              // too short
        {Key, "abcdefgh1234567", 1},        // too short
        {Key, "abcdefgh-2345678", 1},       // not a letter or digit
        {"zzzzzzzzz", "ABCDEFGH12345678", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.unit);
        log.Clear();
        StandInAdMediation other(AdStandInMode::Reward, false);
        other.Initialize(c.key, "");
        other.CreateRewardedAd(c.unit);
        EXPECT_EQ(log.Count(LogLevel::Warning), c.warnings);
        for (const LogLine& line : log.Lines()) {
            EXPECT_EQ(line.text.find(c.key), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find(c.unit), std::string::npos) << line.text;
        }
    }
}

}  // namespace
}  // namespace vask::test
