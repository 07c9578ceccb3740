// Restoring balances at start-up: what each file gives, the day clock and seeded flag it carries,
// the split of the root file from before worlds existed, the profile's seeded flag and its old
// preference, the designer's defaults, first and later runs, a world switch, unreadable files.
#include <gtest/gtest.h>

#include "CurrencyTestSupport.h"
#include "campaign/WorldDefinitionSO.h"
#include "core/TimerManager.h"

namespace vask::test {
namespace {

class CurrencyRestoreTest : public CurrencyTest {
protected:
    void MarkSeededProfile() { WriteFile("profile_seeded.json", R"({"seeded":true})"); }
};

TEST_F(CurrencyRestoreTest, EachFileGivesOnlyTheCurrenciesOfItsScope) {
    MarkSeededProfile();
    WriteFile("currency_global_cache.json", CacheText(R"({"COIN":999,"GEM":4,"NONE":5,"ENERGY":2,"":8})"));
    WriteFile("worlds/default/currency_cache.json",
              CacheText(R"({"GEM":77,"COIN":10,"FOOD":3})", R"({"__WORLD_LOCAL_SEEDED__":"1"})"));
    LogCapture log;
    GameManager* gm = StartRun();
    EXPECT_EQ(gm->GetResourceBalance("COIN", -1), 10);
    EXPECT_EQ(gm->GetResourceBalance("FOOD", -1), 3);
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 4);
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 2);
    EXPECT_EQ(gm->GetResourceBalance("NONE", -1), -1);
    EXPECT_TRUE(log.Contains("Cache restored: 4 currency entries loaded for world 'worlds/default'."));
    // Lines are written in the table's order: the order the balances were first entered.
    EXPECT_EQ(ProfileFile()["balances"], Json::parse(R"({"GEM":4,"ENERGY":2})"));
    EXPECT_EQ(WorldFile()["balances"], Json::parse(R"({"COIN":10,"FOOD":3})"));
}

TEST_F(CurrencyRestoreTest, TheWorldFileGivesTheRemainingDayInMilliseconds) {
    GameManager* gm = StartRun();
    struct Case {
        const char* metadata;
        float seconds;
    };
    const Case cases[] = {
        {R"({"__IN_GAME_DAY_REMAINING_MS__":"90500"})", 90.5f},
        {R"({"__IN_GAME_DAY_REMAINING_MS__":"999999"})", 160.0f},  // clamped to the day length
        {R"({"__IN_GAME_DAY_REMAINING_MS__":"-1"})", 0.0f},
        {R"({"__IN_GAME_DAY_REMAINING_MS__":" +42000 "})", 42.0f},
        {R"({"__IN_GAME_DAY_REMAINING_MS__":"1.5"})", 160.0f},     // not a whole number: a full day
        {R"({"__IN_GAME_DAY_REMAINING_MS__":"soon"})", 160.0f},
        {R"({"__IN_GAME_DAY_REMAINING_MS__":""})", 160.0f},
        {R"({})", 160.0f},
    };
    for (const Case& c : cases) {
        gm->_inGameDayRemainingMovementSeconds = 7.0f;
        WriteFile("worlds/default/currency_cache.json", CacheText(R"({"COIN":1})", c.metadata));
        gm->CacheRestore(false);
        EXPECT_FLOAT_EQ(gm->_inGameDayRemainingMovementSeconds, c.seconds) << c.metadata;
    }
    // The file was written back with the day it now has.
    EXPECT_EQ(WorldFile()["metadata"]["__IN_GAME_DAY_REMAINING_MS__"], "160000");
}

TEST_F(CurrencyRestoreTest, AWorldMarkedSeededIsNotSeededAgainAndAnyOtherFlagIs) {
    MarkSeededProfile();
    struct Case {
        const char* flag;  // nullptr: no flag in the file
        bool seeded;
    };
    const Case cases[] = {{"1", true}, {"True", true}, {" false ", false}, {"0", false}, {"yes", false}, {nullptr, false}};
    for (const Case& c : cases) {
        std::string metadata = c.flag ? std::string(R"({"__WORLD_LOCAL_SEEDED__":")") + c.flag + "\"}" : "{}";
        WriteFile("worlds/default/currency_cache.json", CacheText(R"({"COIN":0,"FOOD":-4})", metadata));
        GameManager* gm = StartRun();
        const char* flag = c.flag ? c.flag : "none";
        EXPECT_EQ(gm->GetResourceBalance("COIN", -1), c.seeded ? 0 : 200) << flag;
        EXPECT_EQ(gm->GetResourceBalance("FOOD", -1), c.seeded ? 0 : 80) << flag;  // a stored -4 reads as 0
        EXPECT_EQ(WorldFile()["metadata"]["__WORLD_LOCAL_SEEDED__"], "1") << flag;
        EndRun(gm);
    }
}

TEST_F(CurrencyRestoreTest, TheRootFileIsSplitIntoTheMissingFilesAndNotSeededAgain) {
    WriteFile("currency_cache.json", CacheText(R"({"COIN":10,"GEM":3,"ENERGY":5})",
                                               R"({"__IN_GAME_DAY_REMAINING_MS__":"90500"})"));
    LogCapture log;
    GameManager* gm = StartRun();
    EXPECT_TRUE(log.Contains("Migrated legacy currency_cache.json into missing profile-global/default-world caches."));
    EXPECT_EQ(ReadJson("profile_seeded.json").value_or(Json()), Json::parse(R"({"seeded":true})"));
    EXPECT_EQ(ProfileFile()["balances"], Json::parse(R"({"GEM":3,"ENERGY":5})"));
    EXPECT_EQ(gm->GetResourceBalance("COIN", -1), 10);
    EXPECT_EQ(gm->GetResourceBalance("FOOD", -1), 80);  // no balance at all is filled from the start values
    EXPECT_FLOAT_EQ(gm->_inGameDayRemainingMovementSeconds, 90.5f);
    EXPECT_EQ(WorldFile()["metadata"]["__WORLD_LOCAL_SEEDED__"], "1");
    EXPECT_TRUE(Files::Exists(data.File("currency_cache.json")));  // the root file stays
    EndRun(gm);

    // With the profile's file in place only the default world's is made, whichever world is active.
    Files::Delete(data.File("worlds/default/currency_cache.json"));
    WriteFile("currency_global_cache.json", CacheText(R"({"GEM":40})"));
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    gm = StartRun();
    EXPECT_EQ(ProfileFile()["balances"]["GEM"], 40);
    EXPECT_EQ(WorldFile("default")["balances"], Json::parse(R"({"COIN":10})"));
    EXPECT_EQ(WorldFile("europe")["balances"], Json::parse(R"({"COIN":400,"FOOD":150,"XP":40})"));
}

TEST_F(CurrencyRestoreTest, TheOldSeededPreferenceBecomesTheFileAndGoesOnlyOnceTheFileIsWritten) {
    Prefs::SetInt("Vask_EnergyProfileSeeded", 1);
    Prefs::Save();
    GameManager* gm = StartRun();
    // A seeded profile only fills what has no balance.
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 7);
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 30);
    EXPECT_FALSE(Prefs::HasKey("Vask_EnergyProfileSeeded"));
    EXPECT_EQ(ReadJson("profile_seeded.json").value_or(Json()), Json::parse(R"({"seeded":true})"));
    EXPECT_EQ(ReadJson("prefs.json").value_or(Json()).count("Vask_EnergyProfileSeeded"), 0u);

    // While saves are skipped the file cannot be written, so the preference stays for the next run.
    Files::Delete(data.File("profile_seeded.json"));
    Prefs::SetInt("Vask_EnergyProfileSeeded", 1);
    Prefs::SetInt("ClearDataInProgress", 1);
    EXPECT_TRUE(gm->IsProfileSeeded());
    gm->MarkProfileSeeded();
    EXPECT_TRUE(Prefs::HasKey("Vask_EnergyProfileSeeded"));
    Prefs::SetInt("ClearDataInProgress", 0);
    EXPECT_TRUE(gm->IsProfileSeeded());
    EXPECT_FALSE(Prefs::HasKey("Vask_EnergyProfileSeeded"));
    EXPECT_TRUE(gm->IsProfileSeeded());  // now from the file
}

TEST_F(CurrencyRestoreTest, ADesignerDefaultReplacesACachedZeroOnlyInAnUnseededScope) {
    struct Case {
        bool profileSeeded;
        int64_t gem;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 50}}) {
        Files::Delete(data.File("profile_seeded.json"));
        if (c.profileSeeded) MarkSeededProfile();
        WriteFile("currency_global_cache.json", CacheText(R"({"GEM":0,"ENERGY":4})"));
        GameManager* gm = StartRun([](GameManager& g) { g._balances = {{"GEM", 50}, {"NONE", 9}}; });
        EXPECT_EQ(gm->GetResourceBalance("GEM", -1), c.gem) << "seeded " << c.profileSeeded;
        EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 4);
        EXPECT_EQ(ProfileFile()["balances"]["GEM"], c.gem);
        EndRun(gm);
    }
}

TEST_F(CurrencyRestoreTest, AFirstRunWritesTheStartBalancesAndALaterRunKeepsWhatChanged) {
    LogCapture log;
    GameManager* gm = StartRun();
    EXPECT_TRUE(log.Contains("Currency cache file was empty or missing.", LogLevel::Warning));
    EXPECT_EQ(ProfileFile(), Json::parse(R"({"balances":{"ENERGY":7,"GEM":30},"metadata":{}})"));
    EXPECT_EQ(WorldFile(), Json::parse(R"({"balances":{"COIN":200,"FOOD":80},"metadata":{
        "__IN_GAME_DAY_REMAINING_MS__":"160000","__WORLD_LOCAL_SEEDED__":"1"}})"));
    EXPECT_EQ(ReadJson("profile_seeded.json").value_or(Json()), Json::parse(R"({"seeded":true})"));

    // The player spends everything; zero is a balance of its own and is not seeded over.
    for (const char* id : {"GEM", "ENERGY", "COIN"}) gm->SetResourceBalance(id, 0, false);
    gm->SetResourceBalance("FOOD", 5, false);
    gm->_inGameDayRemainingMovementSeconds = 33.25f;
    EndRun(gm);

    log.Clear();
    gm = StartRun();
    EXPECT_TRUE(log.Contains("Cache restored: 4 currency entries loaded for world 'worlds/default'."));
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 0);
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 0);
    EXPECT_EQ(gm->GetResourceBalance("COIN", -1), 0);
    EXPECT_EQ(gm->GetResourceBalance("FOOD", -1), 5);
    EXPECT_FLOAT_EQ(gm->_inGameDayRemainingMovementSeconds, 33.25f);
}

TEST_F(CurrencyRestoreTest, AWorldSwitchOnAFreshInstallKeepsGemAndEnergy) {
    // The scene lists profile defaults; a fresh install has no file that holds them.
    GameManager* gm = StartRun([](GameManager& g) { g._balances = {{"GEM", 50}, {"ENERGY", 3}}; });
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 50);
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 3);
    gm->SetResourceBalance("GEM", 12, false);
    gm->SetResourceBalance("ENERGY", 1, false);
    gm->SetResourceBalance("COIN", 7, false);

    const WorldDefinitionSO* europe = WorldDefinitionSO::Load("worlds/europe");
    const WorldDefinitionSO* home = WorldDefinitionSO::Load("worlds/default");
    ASSERT_TRUE(europe && home);
    WorldDefinitionRuntime europeRuntime = europe->ToRuntime(), homeRuntime = home->ToRuntime();
    auto switchTo = [&](const WorldDefinitionRuntime& world) {
        WorldSaveContext::CommitActiveWorld(&world);
        gm->SetActiveWorldStartConfig(&world);
        gm->LoadActiveWorldCurrencies();
    };
    {
        BalanceEvents events;
        switchTo(europeRuntime);
        std::vector<std::string> drops(events.seen.begin(), events.seen.begin() + 2);
        EXPECT_EQ(drops, (std::vector<std::string>{"COIN 7->0", "FOOD 80->0"}));
    }
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 12);
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 1);
    EXPECT_EQ(WorldFile("europe")["balances"], Json::parse(R"({"COIN":400,"FOOD":150,"XP":40})"));
    EXPECT_EQ(ProfileFile()["balances"], Json::parse(R"({"GEM":12,"ENERGY":1})"));

    switchTo(homeRuntime);
    EXPECT_EQ(gm->GetResourceBalance("COIN", -1), 7);
    EXPECT_EQ(gm->GetResourceBalance("XP", -1), -1);
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 12);
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 1);
}

TEST_F(CurrencyRestoreTest, AnUnreadableCacheFileIsKeptAsideBeforeItIsReplaced) {
    MarkSeededProfile();
    WriteFile("currency_global_cache.json", "{\"balances\":{\"GEM\":12");  // torn by hand
    WriteFile("worlds/default/currency_cache.json", "[1,2]");
    LogCapture log;
    GameManager* gm = StartRun();
    EXPECT_EQ(*Files::ReadText(data.File("currency_global_cache.json.corrupt")), "{\"balances\":{\"GEM\":12");
    EXPECT_EQ(*Files::ReadText(data.File("worlds/default/currency_cache.json.corrupt")), "[1,2]");
    EXPECT_GE(log.Count(LogLevel::Error), 2);
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 30);
    EXPECT_EQ(ProfileFile()["balances"]["GEM"], 30);
    EndRun(gm);

    // A line that is not a whole number is skipped; the rest of the file counts, and the file as
    // the player left it is kept aside before the save drops the skipped lines.
    const std::string handEdited = CacheText(R"({"GEM":"lots","ENERGY":2.5,"TICKETS":6})");
    WriteFile("currency_global_cache.json", handEdited);
    log.Clear();
    gm = StartRun();
    EXPECT_TRUE(log.Contains("Currency cache line 'GEM'", LogLevel::Warning));
    EXPECT_EQ(gm->GetResourceBalance("TICKETS", -1), 6);
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 30);
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 7);
    // The earlier kept copy stays as it was; this file gets the next number.
    EXPECT_EQ(*Files::ReadText(data.File("currency_global_cache.json.corrupt")), "{\"balances\":{\"GEM\":12");
    EXPECT_EQ(Files::ReadText(data.File("currency_global_cache.json.corrupt.2")), handEdited);
    EXPECT_EQ(ProfileFile()["balances"]["TICKETS"], 6);
}

TEST_F(CurrencyRestoreTest, SeedingToTheCapEndsTheRefillTimer) {
    auto* timers = GameObject::Create("TimerManager")->AddComponent<TimerManager>();
    timers->StartTimer(GameManager::EnergyRegenTimerId, std::chrono::minutes(30));
    GameManager* gm = StartRun();
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 7);
    EXPECT_FALSE(timers->HasTimer(GameManager::EnergyRegenTimerId));
    EndRun(gm);

    // Below the cap a running timer is left as it is.
    WriteFile("currency_global_cache.json", CacheText(R"({"ENERGY":2})"));
    timers->StartTimer(GameManager::EnergyRegenTimerId, std::chrono::minutes(30));
    int64_t end = timers->GetTimer(GameManager::EnergyRegenTimerId)->endsAtUtcTicks;
    gm = StartRun();
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -1), 2);
    ASSERT_TRUE(timers->HasTimer(GameManager::EnergyRegenTimerId));
    EXPECT_EQ(timers->GetTimer(GameManager::EnergyRegenTimerId)->endsAtUtcTicks, end);
}

}  // namespace
}  // namespace vask::test
