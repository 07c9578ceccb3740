// Currency ids and balances: the scope of each id, the display records, every balance write with
// its clamp, counter update, event and save, the removal by scope, and what the two files hold.
#include <gtest/gtest.h>

#include "CurrencyTestSupport.h"

namespace vask::test {
namespace {

using CurrencyBalanceTest = CurrencyTest;

// Scope decides which save file a balance goes to. Matching is case-sensitive, so "coin" counts as
// an unlisted id. Unlisted ids are still saved, with the profile, rather than dropped.
TEST_F(CurrencyBalanceTest, EachIdHasItsScopeAndUnlistedIdsWarnOnce) {
    struct Case {
        const char* id;
        CurrencyScope scope;
    };
    const Case cases[] = {
        {"", CurrencyScope::NotPersisted},          {"NONE", CurrencyScope::NotPersisted},
        {"OTHER", CurrencyScope::NotPersisted},     {"REWARDED_AD", CurrencyScope::NotPersisted},
        {"GEM", CurrencyScope::ProfileGlobal},      {"ENERGY", CurrencyScope::ProfileGlobal},
        {"COIN", CurrencyScope::WorldLocal},        {"FOOD", CurrencyScope::WorldLocal},
        {"XP", CurrencyScope::WorldLocal},          {"coin", CurrencyScope::ProfileGlobal},  // ordinal
        {"TICKETS", CurrencyScope::ProfileGlobal},
    };
    // The capture has to be open before the loop, because an unlisted id warns only on its first
    // lookup.
    LogCapture log;
    for (const Case& c : cases) EXPECT_EQ(CurrencyIds::GetScope(c.id), c.scope) << "'" << c.id << "'";
    // A second lookup of "TICKETS" gives the same scope and must leave the warning count at 2.
    EXPECT_EQ(CurrencyIds::GetScope("TICKETS"), CurrencyScope::ProfileGlobal);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);  // "coin" and "TICKETS", each once
    EXPECT_TRUE(log.Contains("Unknown currency scope for 'TICKETS'. Saving it as profile-global.", LogLevel::Warning));
}

TEST_F(CurrencyBalanceTest, RecordsGiveIconAndTintAndAMissingOneFallsBackEveryTime) {
    ASSERT_NE(CurrencyIds::GetCurrency("GEM"), nullptr);
    // Compares pointers, not contents: two lookups must hand back the same record object.
    EXPECT_EQ(CurrencyIds::GetCurrency("GEM"), CurrencyIds::GetCurrency("GEM"));  // cached
    EXPECT_EQ(CurrencyIds::GetSprite("GEM"), "Sprites/Icons/IconGem");
    EXPECT_EQ(CurrencyIds::GetTextSpriteName("GEM"), "IconGem");
    EXPECT_EQ(CurrencyIds::GetColorHex("GEM"), "3CC8E6");
    for (const char* id : {"COIN", "FOOD", "XP", "ENERGY"}) {
        EXPECT_FALSE(CurrencyIds::GetSprite(id).empty()) << id;
        // White is also the tint returned for a missing record, so a listed currency with no
        // record would fail here.
        EXPECT_NE(CurrencyIds::GetColor(id), Color::White()) << id;
    }

    LogCapture log;
    // The second id holds a path that climbs out of its folder. It must miss like a plain unknown
    // id, not load a record of another kind.
    for (const char* id : {"TICKETS", "../Units/UnitClass_Warrior"}) {
        EXPECT_EQ(CurrencyIds::GetCurrency(id), nullptr) << id;
        EXPECT_EQ(CurrencyIds::GetColor(id), Color::White()) << id;
        EXPECT_EQ(CurrencyIds::GetSprite(id), "") << id;
        EXPECT_EQ(CurrencyIds::GetTextSpriteName(id), "") << id;
    }
    EXPECT_TRUE(log.Contains("CurrencySO not found at Resources/Currencies/Currency_TICKETS", LogLevel::Warning));
    // Two ids times four lookups each (record, colour, sprite, text sprite name) make 8.
    EXPECT_EQ(log.Count(LogLevel::Warning), 8);  // a miss is not remembered: each lookup warns
    EXPECT_EQ(CurrencyIds::GetCurrency(""), nullptr);
}

// A counter as the HUD's resource counter receives changes.
struct RecordingCounter : IResourceCounter {
    std::string id;
    // Old and new balance of each change, in order of arrival.
    std::vector<std::pair<int64_t, int64_t>> changes;
    explicit RecordingCounter(std::string i) : id(std::move(i)) {}
    const std::string& ResId() const override { return id; }
    void ApplyBalanceChange(int64_t o, int64_t n) override { changes.emplace_back(o, n); }
};

// One manager runs through the whole table, so each row's old value is what the rows before it
// left behind. The last COIN row reads 0->0 only because the first row clamped COIN to 0.
TEST_F(CurrencyBalanceTest, EveryWriteClampsReportsAndSavesAsAsked) {
    GameManager* gm = StartRun();
    RecordingCounter coinCounter("COIN"), secondCoinCounter("COIN"), blank("");
    // The null entry and the counter with an empty id must be passed over without stopping the
    // search for COIN's counter.
    gm->resCounters = {nullptr, &blank, &coinCounter, &secondCoinCounter};
    gm->SetResourceBalance("COIN", 40, true);
    gm->SetResourceBalance("GEM", 9, true);
    // The start of the run has already written both files. Deleting them makes their absence after
    // the table proof that no dirty write saved.
    Files::Delete(data.File("currency_global_cache.json"));
    Files::Delete(data.File("worlds/default/currency_cache.json"));

    struct Case {
        const char* id;
        int64_t value;
        bool dirty;
        // The balance after clamping. The event carries this value too, not the one asked for:
        // writing -5 to COIN reports 40->0.
        int64_t stored;
        const char* event;
    };
    const Case cases[] = {
        {"COIN", -5, true, 0, "COIN 40->0"},       // COIN and FOOD never go below 0
        {"FOOD", -1, true, 0, "FOOD 80->0"},
        {"GEM", -5, true, -5, "GEM 9->-5"},        // others keep what they are given
        {"ENERGY", -2, true, -2, "ENERGY 7->-2"},
        {"XP", 12, true, 12, "XP 0->12"},          // no balance reads as old 0
        {"COIN", 0, true, 0, "COIN 0->0"},         // an unchanged value still raises
    };
    for (const Case& c : cases) {
        BalanceEvents events;
        gm->SetResourceBalance(c.id, c.value, c.dirty);
        // The fallback 99 matches no expected value, so a balance that was never stored would show
        // up.
        EXPECT_EQ(gm->GetResourceBalance(c.id, 99), c.stored) << c.id << " " << c.value;
        EXPECT_EQ(events.seen, std::vector<std::string>{c.event});
    }
    EXPECT_FALSE(Files::Exists(data.File("currency_global_cache.json")));  // dirty writes leave the save to the caller
    EXPECT_FALSE(Files::Exists(data.File("worlds/default/currency_cache.json")));
    // The first pair comes from the setup write that took COIN from its start value of 200 to 40;
    // the other two are the COIN rows of the table.
    EXPECT_EQ(coinCounter.changes, (std::vector<std::pair<int64_t, int64_t>>{{200, 40}, {40, 0}, {0, 0}}));
    EXPECT_TRUE(secondCoinCounter.changes.empty());  // only the first counter of an id
    EXPECT_TRUE(blank.changes.empty());

    {
        BalanceEvents events;
        gm->SetResourceBalance("COIN", 0, false);  // unchanged, not dirty: raises and writes both files
        EXPECT_EQ(events.seen, std::vector<std::string>{"COIN 0->0"});
    }
    // The one COIN write above also saved what the dirty writes had left pending, in both scopes.
    // Negative GEM and ENERGY reach the file unclamped.
    EXPECT_EQ(ProfileFile()["balances"], Json::parse(R"({"ENERGY":-2,"GEM":-5})"));
    EXPECT_EQ(WorldFile()["balances"], Json::parse(R"({"COIN":0,"FOOD":0,"XP":12})"));

    LogCapture log;
    BalanceEvents events;
    gm->SetResourceBalance("", 5, false);
    EXPECT_TRUE(log.Contains("[GameManager] SetResourceBalance called with null or empty currency id.", LogLevel::Warning));
    EXPECT_TRUE(events.seen.empty());
    // The second argument comes back unchanged when there is no balance, whether it is 7, -1 or 0.
    EXPECT_EQ(gm->GetResourceBalance("", 7), 7);
    EXPECT_EQ(gm->GetResourceBalance("TICKETS", -1), -1);
    EXPECT_EQ(gm->GetResourceBalance("TICKETS", 0), 0);
    // The counters are locals of this test and the manager holds plain pointers to them, so the
    // list is emptied before they go out of scope.
    gm->resCounters.clear();
}

TEST_F(CurrencyBalanceTest, RemovingAScopeDropsOnlyItsBalancesAndSavesNothing) {
    GameManager* gm = StartRun();
    // Saved at once, so the world file holds COIN 15 before the removal.
    gm->SetResourceBalance("COIN", 15, false);
    std::string worldFile = *Files::ReadText(data.File("worlds/default/currency_cache.json"));
    RecordingCounter coinCounter("COIN");
    gm->resCounters = {&coinCounter};
    {
        BalanceEvents events;
        // With true, each dropped balance is reported as a change to 0, to listeners and to its
        // counter.
        gm->RemoveBalancesByScope(CurrencyScope::WorldLocal, true);
        EXPECT_EQ(events.seen, (std::vector<std::string>{"COIN 15->0", "FOOD 80->0"}));
    }
    EXPECT_EQ(coinCounter.changes, (std::vector<std::pair<int64_t, int64_t>>{{15, 0}}));
    // Getting the fallback back shows that the entry is gone, not set to 0.
    EXPECT_EQ(gm->GetResourceBalance("COIN", -1), -1);
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 30);
    {
        BalanceEvents events;
        // With false the balances go silently; GEM and ENERGY were still there to be dropped.
        gm->RemoveBalancesByScope(CurrencyScope::ProfileGlobal, false);
        EXPECT_TRUE(events.seen.empty());
    }
    EXPECT_TRUE(gm->_balances.empty());
    // The file must stay as it was to the last character. A save during removal would overwrite
    // the stored balances of the world being left.
    EXPECT_EQ(*Files::ReadText(data.File("worlds/default/currency_cache.json")), worldFile);
    gm->resCounters.clear();
}

TEST_F(CurrencyBalanceTest, EachFileHoldsOneScopeAndTheWorldFileTheDayAndSeededFlag) {
    GameManager* gm = StartRun();
    // An unlisted id is written to the profile file, next to GEM and ENERGY.
    gm->SetResourceBalance("TICKETS", 3, true);
    gm->SetResourceBalance("NONE", 1, true);  // a pseudo id is never saved
    gm->_inGameDayRemainingMovementSeconds = 90.5f;
    ASSERT_TRUE(gm->ResourceSave(false));

    // One line of JSON, members in their order.
    EXPECT_EQ(*Files::ReadText(data.File("currency_global_cache.json")),
              R"({"balances":{"ENERGY":7,"GEM":30,"TICKETS":3},"metadata":{}})");
    // 90.5 seconds are stored as the string "90500"; the day clock and the seeded flag appear in
    // the world file only.
    EXPECT_EQ(*Files::ReadText(data.File("worlds/default/currency_cache.json")),
              R"({"balances":{"COIN":200,"FOOD":80},"metadata":{"__IN_GAME_DAY_REMAINING_MS__":"90500",)"
              R"("__WORLD_LOCAL_SEEDED__":"1"}})");

    // Milliseconds are rounded half to even.
    gm->_inGameDayRemainingMovementSeconds = 0.0025f;
    gm->_worldLocalSeededFromCache = false;
    // Builds the save in memory, so the metadata can be checked without writing a file.
    GameManager::CurrencyCacheSave save = gm->BuildCurrencyCacheSave(CurrencyScope::WorldLocal);
    // 0.0025 s is 2.5 ms; the tie goes to the even 2, where rounding half up would give 3.
    EXPECT_EQ(*save.FindMetadata(GameManager::InGameDayRemainingMsKey), "2");
    EXPECT_EQ(*save.FindMetadata(GameManager::WorldLocalSeededKey), "0");
}

TEST_F(CurrencyBalanceTest, AFailedWriteIsLoggedAndTheNextSaveWritesEverything) {
    GameManager* gm = StartRun();
    // While this preference is set, writes of the cache files fail.
    Prefs::SetInt("ClearDataInProgress", 1);
    LogCapture log;
    gm->SetResourceBalance("GEM", 1, false);
    EXPECT_TRUE(log.Contains("Failed to save currency cache to /currency_global_cache.json", LogLevel::Error));
    EXPECT_TRUE(log.Contains("Failed to save currency cache to worlds/default/currency_cache.json", LogLevel::Error));
    // The file keeps its old 30 although the balance in memory is already 1.
    EXPECT_EQ(ProfileFile()["balances"]["GEM"], 30);
    Prefs::SetInt("ClearDataInProgress", 0);
    // Writing COIN saves both scopes, which is how the GEM value that failed earlier reaches its
    // file.
    gm->SetResourceBalance("COIN", 3, false);
    EXPECT_EQ(ProfileFile()["balances"]["GEM"], 1);
    EXPECT_EQ(WorldFile()["balances"]["COIN"], 3);
}

}  // namespace
}  // namespace vask::test
