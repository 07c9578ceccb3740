// The shop's daily restock: the boundary of a day, the restock at start and per second, the saved
// boundary and the old preference it replaces, and clocks that jump.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "core/EventBusService.h"
#include "core/UpdateManagerSCRIPT.h"
#include "economy/ShopManager.h"
#include "economy/ShopOffers.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

// Times here are plain tick counts in int64_t, so a day fits with ample room and tests can move a
// boundary by a single tick.
constexpr int64_t Hour = 3600 * WallClock::TicksPerSecond;
constexpr int64_t Day = 24 * Hour;

// Dereferences the parse result unchecked, so it takes only well-formed literals.
int64_t Utc(const char* iso) { return *WallClock::ParseIso8601(iso); }

class ShopManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        EventBusService::ClearAllHandlers();
        // Registered after the clear, so handlers left by an earlier test cannot add to the count.
        // The handler is keyed by the fixture and notes the clock at each restock.
        EventBusService::OnRestockTimePassed.Add(this, [this] { restocks.push_back(WallClock::UtcNowTicks()); });
        GameObject::Create("UpdateManager")->AddComponent<UpdateManagerSCRIPT>()->Initialize();
    }
    void TearDown() override {
        // The handlers capture the fixture, and one test adds a handler holding references to its
        // own locals, so they are cleared before the engine is torn down.
        EventBusService::ClearAllHandlers();
        EngineTest::TearDown();
    }
    // A shop restocking at 04:00 UTC, started at `now`.
    ShopManager* Start(int64_t now, int64_t utcOff = 4 * Hour) {
        // The clock comes first because the start compares it with the saved boundary. The object
        // is created inactive so that utcOff is in place before the component wakes, and the one
        // frame lets the start run.
        WallClock::Set(now);
        GameObject* go = GameObject::CreateInactive("ShopManager");
        ShopManager* shop = go->AddComponent<ShopManager>();
        shop->utcOff = utcOff;
        go->SetActive(true);
        Frames(1);
        return shop;
    }
    // A missing file reads as an empty string, which never equals the text from Ticks, so a
    // comparison with it also proves that the file exists.
    std::string SavedFile() const {
        std::ifstream in(data.File("shop_last_refresh.json"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // shop is started.
    void SaveBoundary(int64_t ticks) {
        std::ofstream(data.File("shop_last_refresh.json")) << "{\"ticks\":" << ticks << "}";
    }
    static std::string Ticks(int64_t t) { return "{\"ticks\":" + std::to_string(t) + "}"; }

    // Tests clear this after Start when they want to count only the later restocks.
    std::vector<int64_t> restocks;
};

TEST_F(ShopManagerTest, TheLastBoundaryIsTodaysRestockOnceItHasPassed) {
    struct Case {
        const char* now;
        int64_t utcOff;
        const char* boundary;
    };
    // At 05:59 the 06:00 restock of 10 March is still ahead, so the answer is 9 March; at 06:00:00
    // exactly it already counts as passed.
    const Case cases[] = {
        {"2027-03-10T05:59:00Z", 6 * Hour, "2027-03-09T06:00:00Z"},
        {"2027-03-10T06:00:00Z", 6 * Hour, "2027-03-10T06:00:00Z"},
        {"2027-03-10T03:59:59Z", 4 * Hour, "2027-03-09T04:00:00Z"},
        {"2027-03-01T00:00:00Z", 4 * Hour, "2027-02-28T04:00:00Z"},  // across a month
        {"2027-03-10T12:00:00Z", 0, "2027-03-10T00:00:00Z"},
        // Only the hours, minutes and seconds count: days and fractions of a second are dropped.
        {"2027-03-10T05:00:00Z", 2 * Day + 4 * Hour + 5'000'000, "2027-03-10T04:00:00Z"},
    };
    // Neither attached to an object nor started: the calculation needs only utcOff and the time
    // passed in.
    ShopManager shop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        shop.utcOff = c.utcOff;
        // Compared as text so that a failure shows dates instead of tick counts.
        EXPECT_EQ(WallClock::FormatIso8601(shop.GetLastRefreshBoundaryUtc(Utc(c.now))),
                  WallClock::FormatIso8601(Utc(c.boundary)));
    }
}

TEST_F(ShopManagerTest, TheStartRestocksOnceWhenTheSavedBoundaryIsOlder) {
    const int64_t now = Utc("2027-03-10T05:00:00Z"), boundary = Utc("2027-03-10T04:00:00Z");
    struct Case {
        const char* name;
        std::optional<int64_t> saved;  // nothing: no file
        size_t restocks;
    };
    // The shop starts an hour after the boundary. Five missed days give one restock, not five,
    // because the start goes straight to the latest boundary; a shop already running catches up a
    // day at a time instead.
    const Case cases[] = {
        {"a first start", std::nullopt, 1},
        {"saved at the latest boundary", boundary, 0},
        {"one tick earlier", boundary - 1, 1},
        {"five days missed", boundary - 5 * Day, 1},
        {"a zero in the file counts as never", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's shop, and the update manager with it, so that one is created
        // again. The handler from SetUp survives, as the later cases still count their restocks.
        Engine::Reset();
        GameObject::Create("UpdateManager")->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        Files::Delete(data.File("shop_last_refresh.json"));
        if (c.saved) SaveBoundary(*c.saved);
        restocks.clear();
        ShopManager* shop = Start(now);
        EXPECT_EQ(restocks.size(), c.restocks);
        // The file ends at the latest boundary whether or not a restock was due.
        EXPECT_EQ(SavedFile(), Ticks(boundary));
        EXPECT_EQ(shop->nextRefreshUtc(), boundary + Day);
        // From 05:00 to 04:00 the next day is 23 hours.
        EXPECT_EQ(shop->TimeUntilNextRefresh().count(), 23 * Hour);
    }
}

TEST_F(ShopManagerTest, TheOldPreferenceMovesIntoTheFileOrIsDroppedWhenItIsNotANumber) {
    const int64_t now = Utc("2027-03-10T05:00:00Z"), boundary = Utc("2027-03-10T04:00:00Z");
    struct Case {
        const char* name;
        std::string preference;
        size_t restocks;
        int64_t loaded;
    };
    const Case cases[] = {
        {"a valid tick count", std::to_string(boundary), 0, boundary},
        {"an older one", std::to_string(boundary - Day), 1, boundary - Day},
        {"garbage", "yesterday", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is checked twice: first by calling the load directly, then through a whole
        // start. Without the file, the preference is the only source.
        Files::Delete(data.File("shop_last_refresh.json"));
        Prefs::SetString(ShopManager::LastRefreshKey, c.preference);
        Prefs::Save();
        LogCapture log;
        EXPECT_EQ(ShopManager::LoadLastRefreshUtc(), c.loaded);
        EXPECT_FALSE(Prefs::HasKey(ShopManager::LastRefreshKey));
        // Reading the preferences from disk again shows that the removal was saved, not just made
        // in memory.
        Prefs::Reload();
        EXPECT_FALSE(Prefs::HasKey(ShopManager::LastRefreshKey));  // saved without it
        // Garbage loads as 0 and makes no file, so the start treats it as a first start.
        EXPECT_EQ(Files::Exists(data.File("shop_last_refresh.json")), c.loaded != 0);

        Engine::Reset();
        GameObject::Create("UpdateManager")->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        // The direct load above may have written the file, so it is deleted and the preference set
        // again for the start to move.
        Files::Delete(data.File("shop_last_refresh.json"));
        Prefs::SetString(ShopManager::LastRefreshKey, c.preference);
        restocks.clear();
        Start(now);
        EXPECT_EQ(restocks.size(), c.restocks);
        EXPECT_EQ(SavedFile(), Ticks(boundary));
    }
}

TEST_F(ShopManagerTest, TheBoundaryPassingRestocksOnceAtTheNextPerSecondPass) {
    // Two seconds before the boundary the latest one is still 9 March 04:00, and with no file the
    // start restocks for it.
    ShopManager* shop = Start(Utc("2027-03-10T03:59:58Z"));
    ASSERT_EQ(restocks.size(), 1u);  // for 9 March
    restocks.clear();
    WallClock::Set(Utc("2027-03-10T03:59:59Z"));
    // A pass comes about every 60 frames, so 70 frames hold at least one, and it must find nothing
    // due.
    Frames(70);
    EXPECT_TRUE(restocks.empty());
    WallClock::Set(Utc("2027-03-10T04:00:00Z"));
    EXPECT_LE(shop->TimeUntilNextRefresh().count(), 0);
    Frames(70);
    EXPECT_EQ(restocks.size(), 1u);
    EXPECT_EQ(SavedFile(), Ticks(Utc("2027-03-10T04:00:00Z")));
    // Two more passes: the next boundary has moved on by a day, so the same one is not counted
    // twice.
    Frames(130);
    EXPECT_EQ(restocks.size(), 1u);
}

TEST_F(ShopManagerTest, AClockFiveDaysAheadRestocksOncePerPassUntilItCatchesUp) {
    ShopManager* shop = Start(Utc("2027-03-10T05:00:00Z"));
    restocks.clear();
    WallClock::Set(Utc("2027-03-15T05:00:00Z"));
    // The boundary saved by each restock, and the passes between them.
    std::vector<std::string> saved;
    std::vector<int64_t> frames;
    // Reads the file from inside the event, which proves that each boundary is saved before the
    // handlers are told of it.
    EventBusService::OnRestockTimePassed.Add(&saved, [&] {
        saved.push_back(SavedFile());
        frames.push_back(Time::frameCount());
    });
    // About eight passes for five due days, 11 to 15 March; the spare ones must add nothing.
    Frames(61 * 8);
    EXPECT_EQ(restocks.size(), 5u);
    std::vector<std::string> expected;
    for (const char* day : {"2027-03-11T04:00:00Z", "2027-03-12T04:00:00Z", "2027-03-13T04:00:00Z",
                            "2027-03-14T04:00:00Z", "2027-03-15T04:00:00Z"})
        expected.push_back(Ticks(Utc(day)));
    EXPECT_EQ(saved, expected);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_GE(frames[i] - frames[i - 1], 59);  // one per pass
    EXPECT_EQ(shop->nextRefreshUtc(), Utc("2027-03-16T04:00:00Z"));
}

TEST_F(ShopManagerTest, AClockSetBackOnlyDelaysTheNextRestock) {
    ShopManager* shop = Start(Utc("2027-03-10T05:00:00Z"));
    restocks.clear();
    WallClock::Set(Utc("2027-03-08T12:00:00Z"));
    Frames(200);
    EXPECT_TRUE(restocks.empty());
    // The next boundary is kept, not worked out again from the clock, so going back to 8 March
    // neither restocks nor moves it from 11 March.
    EXPECT_EQ(shop->nextRefreshUtc(), Utc("2027-03-11T04:00:00Z"));
    WallClock::Set(Utc("2027-03-11T04:00:01Z"));
    Frames(61);
    EXPECT_EQ(restocks.size(), 1u);
}

TEST_F(ShopManagerTest, ADamagedLastRestockFileIsKeptAsideAndTheStartRestocks) {
    // Cut off after the key, so it does not parse; the load then counts as never restocked.
    std::ofstream(data.File("shop_last_refresh.json")) << "{\"ticks\":";
    Start(Utc("2027-03-10T05:00:00Z"));
    EXPECT_EQ(restocks.size(), 1u);
    EXPECT_TRUE(Files::Exists(data.File("shop_last_refresh.json.corrupt")));
    EXPECT_EQ(SavedFile(), Ticks(Utc("2027-03-10T04:00:00Z")));
}

TEST_F(ShopManagerTest, TheTextsFallBackToEnglishAndPurchasesAreLogged) {
    ShopManager* shop = Start(Utc("2027-03-10T05:00:00Z"));
    EXPECT_TRUE(shop->ApplyRecord());
    EXPECT_EQ(shop->RefreshTimeOfDayUtc().count(), 4 * Hour);
    EXPECT_EQ(shop->ClaimText(), "Claim");
    shop->claimLocalizedString.SetReference("Main UI", "NoSuchEntry");
    EXPECT_EQ(shop->ClaimText(), "Claim");
    EXPECT_EQ(shop->LockedText(), "Locked");
    EXPECT_EQ(shop->AdLoadingText(), "Loading...");
    // Opened only here, so that anything logged by the start or the failed text lookup cannot
    // spoil the check for no lines.
    LogCapture log;
    shop->OnInGamePurchaseMade(nullptr);
    EXPECT_TRUE(log.Lines().empty());
    ShopOfferSO offer;
    // The log shows the offer's localized name, here the text of the Shop_Claim entry, and not its
    // id.
    offer._offerName.SetReference("Main UI", "Shop_Claim");
    shop->OnInGamePurchaseMade(&offer);
    EXPECT_TRUE(log.Contains("Purchase made: Claim"));
}

}  // namespace
}  // namespace vask::test
