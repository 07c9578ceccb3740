// The start configurations: the profile's values with their floor, the world's start army as a
// garrison save, the fallbacks when a configuration is missing, and a real headless run of the game
// twice over the same data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CurrencyTestSupport.h"
#include "campaign/AssetCache.h"
#include "campaign/ProfileStartConfigSO.h"
#include "campaign/WorldStartConfigSO.h"
#include "engine/assets/Assets.h"

namespace vask::test {
namespace {

using StartConfigTest = CurrencyTest;

// Both energy getters share one rule: a stored 5 reads as 5, while 0 and -3 each read as 7. The
// test writes the fields and reads through the getters, which is where the floor shows.
TEST_F(StartConfigTest, ProfileValuesOfZeroOrLessReadAsSeven) {
    struct Case {
        int stored;
        int read;
    };
    for (Case c : {Case{5, 5}, Case{0, 7}, Case{-3, 7}}) {
        ProfileStartConfigSO config;
        config.startingEnergy = c.stored;
        config.maxEnergy = c.stored;
        // The sign is flipped so that the rows feed -5, 0 and 3 gems: a floor like the one on
        // energy would change the first two.
        config.startingGem = -c.stored;  // gems are used as stored
        EXPECT_EQ(config.StartingEnergy(), c.read) << c.stored;
        EXPECT_EQ(config.MaxEnergy(), c.read) << c.stored;
        EXPECT_EQ(config.StartingGem(), -c.stored);
    }
}

// Each seed is first checked alone through IsValid and ToSave. It is also added to one shared
// configuration, so the conversion of the whole list can then be checked for order and filtering.
TEST_F(StartConfigTest, SeedsBecomeSavedStacksAndInvalidOnesAreLeftOut) {
    // Longer than the four entries of the default, to show that a filled list is neither cut nor
    // reset.
    std::vector<int> twelve = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    struct Case {
        const char* name;
        WorldStartGarrisonUnitSeed seed;
        bool valid;
        std::vector<int> upgrades;
        int exp;
    };
    // An empty upgrade list becomes four entries of -1, but {1} stays a single entry, so filling
    // applies to an empty list and not to a short one. XP below zero is raised to 0: -9 is saved
    // as 0. The first row shows that a default-constructed seed is already valid.
    const Case cases[] = {
        {"defaults", {}, true, {-1, -1, -1, -1}, 0},
        {"empty upgrade list", {3, UnitClass::Knight, {}, 5}, true, {-1, -1, -1, -1}, 5},
        {"twelve upgrades", {2, UnitClass::Archer, twelve, 0}, true, twelve, 0},
        {"negative XP", {2, UnitClass::Pikeman, {1}, -9}, true, {1}, 0},
        {"no soldiers", {0, UnitClass::Warrior, {}, 0}, false, {}, 0},
        {"no class", {4, UnitClass::None, {}, 0}, false, {}, 0},
        {"unknown class", {4, static_cast<UnitClass>(9), {}, 0}, false, {}, 0},
    };
    WorldStartConfigSO config;
    std::vector<int> expectedCounts;
    for (const Case& c : cases) {
        EXPECT_EQ(c.seed.IsValid(), c.valid) << c.name;
        config.playerGarrisonUnits.push_back(c.seed);
        // Invalid seeds have been added to the configuration by now, so the conversion below has
        // to drop them itself. Their upgrades and exp columns are never read.
        if (!c.valid) continue;
        GarrisonUnitSave save = c.seed.ToSave();
        EXPECT_EQ(save.unitCount, c.seed.unitCount) << c.name;
        EXPECT_EQ(save.unitClassName, static_cast<int>(c.seed.unitClass)) << c.name;
        EXPECT_EQ(save.unitUpgrades, c.upgrades) << c.name;
        EXPECT_EQ(save.unitExp, c.exp) << c.name;
        expectedCounts.push_back(c.seed.unitCount);
    }
    // Seven seeds go in and four stacks must come out, in list order: the default seed's count,
    // then 3, 2 and 2.
    GarrisonSave army = config.CreatePlayerGarrisonSave();
    ASSERT_TRUE(army.garrisonUnitsSave);
    std::vector<int> counts;
    for (const GarrisonUnitSave& s : *army.garrisonUnitsSave) counts.push_back(s.unitCount);
    EXPECT_EQ(counts, expectedCounts);

    WorldStartConfigSO onlyInvalid;
    // Picked by index: 4 is "no soldiers" and 5 is "no class". Inserting or moving rows in the
    // table above changes what this part tests.
    onlyInvalid.playerGarrisonUnits = {cases[4].seed, cases[5].seed};
    EXPECT_FALSE(onlyInvalid.HasPlayerGarrisonSeed());
    // With nothing valid the list is still present, just empty. That differs from an absent list,
    // which is what a failed lookup leaves in the next test.
    ASSERT_TRUE(onlyInvalid.CreatePlayerGarrisonSave().garrisonUnitsSave);
    EXPECT_TRUE(onlyInvalid.CreatePlayerGarrisonSave().garrisonUnitsSave->empty());
}

TEST_F(StartConfigTest, TheActiveWorldGivesThePlayersStartArmy) {
    GameManager* gm = StartRun();
    GarrisonSave army;
    ASSERT_TRUE(gm->TryCreatePlayerStartGarrisonSave(army));
    ASSERT_TRUE(army.garrisonUnitsSave);
    ASSERT_EQ(army.garrisonUnitsSave->size(), 2u);
    EXPECT_EQ((*army.garrisonUnitsSave)[0].unitCount, 12);
    EXPECT_EQ((*army.garrisonUnitsSave)[0].unitClassName, static_cast<int>(UnitClass::Warrior));
    EXPECT_EQ((*army.garrisonUnitsSave)[1].unitClassName, static_cast<int>(UnitClass::Archer));

    // A world no definition describes has no start army, and says so once.
    gm->_activeWorldStartConfig = nullptr;
    // The manager's remembered configuration was emptied just above, so the lookup has to go by
    // the new world id instead of answering from the previous world.
    WorldSaveContext::SetActiveWorld("atlantis", "worlds/atlantis", false);
    LogCapture log;
    // The variable still holds the two stacks from the successful call. The check that follows
    // shows that a failed call also clears them, so a caller cannot pick up an old army by
    // mistake.
    EXPECT_FALSE(gm->TryCreatePlayerStartGarrisonSave(army));
    EXPECT_FALSE(army.garrisonUnitsSave);
    EXPECT_FALSE(gm->TryCreatePlayerStartGarrisonSave(army));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("[GameManager] No WorldDefinitionSO found for active world. World 'atlantis' will use "
                             "legacy scene/default start fallbacks.",
                             LogLevel::Warning));

    // A configuration without seeds is reported at every validation; a missing one once per world.
    log.Clear();
    WorldStartConfigSO empty;
    gm->ValidateWorldStartConfig("europe", &empty);
    gm->ValidateWorldStartConfig("europe", &empty);
    // A blank and an empty id are both reported as 'default'. They count as the same world, so the
    // second call adds no warning.
    gm->ValidateWorldStartConfig(" ", nullptr);
    gm->ValidateWorldStartConfig("", nullptr);
    // Two calls for europe give two warnings each, one for the garrison and one for the resources,
    // and the two null calls give one between them: 2 * 2 + 1 = 5.
    EXPECT_EQ(log.Count(LogLevel::Warning), 5);
    EXPECT_TRUE(log.Contains("[GameManager] World 'europe' WorldStartConfigSO has no player garrison seed."));
    EXPECT_TRUE(log.Contains("[GameManager] World 'europe' WorldStartConfigSO has no positive COIN/FOOD/XP seed."));
    EXPECT_TRUE(log.Contains("[GameManager] WorldDefinitionSO has no WorldStartConfigSO assigned. World 'default' "
                             "will use legacy scene/default start fallbacks."));
}

// Packaged data with no start configuration at all: the scene's values carry the start.
class MissingConfigTest : public CurrencyTest {
protected:
    // The asset root is read before it is replaced, so that TearDown can put it back. The new
    // folder is empty, and the cache is cleared because a configuration loaded earlier from the
    // real root would hide that.
    void SetUp() override {
        CurrencyTest::SetUp();
        _previousRoot = Assets::Root();
        std::filesystem::create_directories(data.File("packaged"));
        Assets::SetRoot(data.File("packaged"));
        AssetCache<ProfileStartConfigSO>::Clear();
    }
    // The base class is torn down while the empty root is still in place. The cache is cleared
    // again so that nothing looked up under that root reaches a later test.
    void TearDown() override {
        CurrencyTest::TearDown();
        Assets::SetRoot(_previousRoot);
        AssetCache<ProfileStartConfigSO>::Clear();
    }
    std::string _previousRoot;
};

TEST_F(MissingConfigTest, TheScenesStartValuesAreUsedWithOneWarningEach) {
    LogCapture log;
    // Four different numbers, so that a value landing under the wrong currency would show in the
    // files below.
    GameManager* gm = StartRun([](GameManager& g) {
        g.maxEnergyForPassiveRegen = 5;
        g._bootstrapGemWhenFresh = 4;
        g._bootstrapCoinWhenFresh = 11;
        g._bootstrapFoodWhenFresh = 6;
    });
    // Asking again after the start also tests the warning count below: these repeated lookups must
    // not log a second time. The energy of 5 comes from maxEnergyForPassiveRegen.
    EXPECT_EQ(gm->ResolveProfileStartConfig(), nullptr);
    EXPECT_EQ(gm->GetProfileStartingEnergy(), 5);
    auto count = [&](std::string_view fragment) {
        int n = 0;
        // The comparison adds 1 or 0, so a line counts once however often it contains the
        // fragment.
        for (const LogLine& line : log.Lines()) n += line.text.find(fragment) != std::string::npos;
        return n;
    };
    EXPECT_EQ(count("ProfileStartConfigSO is missing at Resources/ProfileStartConfig."), 1);
    EXPECT_EQ(count("No WorldDefinitionSO found for active world. World 'default'"), 1);
    // Energy and gems belong to the profile's file, coins and food to the world's. Whole objects
    // are compared, so an extra currency such as XP would fail.
    EXPECT_EQ(ProfileFile()["balances"], Json::parse(R"({"ENERGY":5,"GEM":4})"));
    EXPECT_EQ(WorldFile()["balances"], Json::parse(R"({"COIN":11,"FOOD":6})"));
}

// The game binary beside this test binary, when it is built.
std::string GameBinary() {
    // The error_code overload reports failure instead of throwing. Where /proc is absent the
    // function returns an empty string, which the test below takes as a reason to skip.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto game = self.parent_path() / "vask";
    return std::filesystem::exists(game) ? game.string() : std::string();
}

TEST_F(StartConfigTest, AHeadlessRunSeedsBothFilesAndTheNextRunKeepsChangedBalances) {
    std::string game = GameBinary();
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    auto run = [&] {
        // The quotes keep paths with spaces whole. Each run overwrites run.log and sends errors
        // there too, so a failure message shows the latest run alone.
        std::string command = "\"" + game + "\" --headless --frames 30 --data-dir \"" + data.path() + "\" > \"" +
                              data.File("run.log") + "\" 2>&1";
        return std::system(command.c_str());
    };
    auto runLog = [&] { return Files::ReadText(data.File("run.log")).value_or(""); };
    ASSERT_EQ(run(), 0) << runLog();
    EXPECT_EQ(ProfileFile()["balances"], Json::parse(R"({"ENERGY":7,"GEM":30})")) << runLog();
    EXPECT_EQ(WorldFile()["balances"], Json::parse(R"({"COIN":200,"FOOD":80})")) << runLog();
    // The marker is stored as a string, not a number. The hand-written world file below has to
    // carry it as well, because it replaces this one completely.
    EXPECT_EQ(WorldFile()["metadata"]["__WORLD_LOCAL_SEEDED__"], "1");

    // Between the runs the player spent coins and every gem.
    WriteFile("currency_global_cache.json", CacheText(R"({"ENERGY":6,"GEM":0})"));
    WriteFile("worlds/default/currency_cache.json",
              CacheText(R"({"COIN":5,"FOOD":80})", R"({"__IN_GAME_DAY_REMAINING_MS__":"12000","__WORLD_LOCAL_SEEDED__":"1"})"));
    ASSERT_EQ(run(), 0) << runLog();
    // A stored 0 is a real balance, not a missing one: seeding again would bring back 30 gems and
    // 200 coins. Food is 80 either way, so it shows that the value survives but cannot reveal a
    // second seeding.
    EXPECT_EQ(ProfileFile()["balances"]["GEM"], 0) << runLog();
    EXPECT_EQ(WorldFile()["balances"]["COIN"], 5) << runLog();
    EXPECT_EQ(WorldFile()["balances"]["FOOD"], 80);
}

}  // namespace
}  // namespace vask::test
