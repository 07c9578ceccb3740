// The real start-up into the default world: the first start writes the world's diplomacy record,
// a second start leaves it byte for byte as it was, and the strategic numbers read the live map.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "StrategyTestSupport.h"
#include "campaign/SettlementController.h"
#include "core/GameScenes.h"
#include "core/WorldSwitchStatus.h"
#include "engine/scene/Scene.h"
#include "map/MapManager.h"
#include "strategy/FactionEconomyService.h"
#include "meta/TutorialController.h"
#include "strategy/StrategicPowerCalculator.h"
#include "strategy/StrategyReport.h"

namespace vask::test {
namespace {

// Runs the bootstrap scene on the fixture's data folder and checks what start-up leaves on disk
// and what the strategic services compute from the live map. StartGame and QuitGame bracket one
// run: the first loads the scene and waits for the world, the second raises the quit and then
// clears the process-wide state, so a further StartGame in the same test begins afresh. Between
// two runs the files in the data folder carry the world over.
class StrategyStartupTest : public StrategyTest {
protected:
    void SetUp() override {
        StrategyTest::SetUp();
        SingletonService::ResetCurrent();  // start-up makes its own registry
        TutorialController::SetArmingAllowed(false);  // every start enters the world, as before the tutorial
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
    }
    void TearDown() override {
        StrategyTest::TearDown();
        // Start-up leaves its own links in this process-wide slot, so it is emptied for the next
        // test.
        MapRuntimeLinks::Current() = MapRuntimeLinks{};
    }
    // A failed ASSERT in here ends this helper and marks the test as failed, but the calling test
    // still runs on from its next line.
    void StartGame() {
        RegisterGameScenes();
        SceneManager::LoadNow(BootstrapSceneName);
        Frames(20);
        ASSERT_TRUE(WorldSwitchStatus::HasLoadedWorld());
        ASSERT_FALSE(WorldSwitchStatus::IsSwitching());
    }
    // The order matters: the quit is raised while the scene's objects and handlers still exist, so
    // whatever acts on quitting can do so. The engine, the handlers and the registries go after
    // it, and the diplomacy service last, so the next start has to take its record from disk.
    void QuitGame() {
        Engine::SendApplicationQuit();
        Engine::Reset();
        EventBusService::ClearAllHandlers();
        SingletonService::ResetCurrent();
        SettlementsData::ResetCurrent();
        SettlementController::ResetGarrisonReseedDecision();
        DiplomacyService::ResetForTests();
    }
    static MapManager* Map() { return SingletonService::Current()->Get<MapManager>(); }
};

TEST_F(StrategyStartupTest, TheFirstStartWritesANewWorldsRecordAndTheNextLeavesItAsItWas) {
    StartGame();
    const std::string first = ReadText(DefaultRecord);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.find('\n'), std::string::npos);
    Json record = Json::parse(first);
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["worldId"], "default");
    EXPECT_EQ(record["currentDay"], 0);
    EXPECT_EQ(record["activeFactions"], Json({1, 2, 3, 4, 5, 99}));
    ASSERT_EQ(record["factions"].size(), 6u);
    for (const Json& faction : record["factions"]) {
        EXPECT_GE(faction["nextDecisionDay"].get<int>(), 1);
        EXPECT_LE(faction["nextDecisionDay"].get<int>(), 4);
    }
    // Six factions give 6 x 5 / 2 = 15 unordered pairs. The lower id stands first in each, so a
    // pair cannot appear again reversed, and the set counts a repeated one once.
    std::set<std::pair<int, int>> pairs;
    for (const Json& pair : record["pairs"]) {
        EXPECT_EQ(pair["relation"], 0);
        EXPECT_LT(pair["factionA"].get<int>(), pair["factionB"].get<int>());
        pairs.insert(std::make_pair(pair["factionA"].get<int>(), pair["factionB"].get<int>()));
    }
    EXPECT_EQ(pairs.size(), 15u);
    // At peace with everyone, every settlement shows as neutral.
    std::optional<Json> settlements = ReadJson("worlds/default/settlements.json");
    ASSERT_TRUE(settlements);
    for (const Json& relationship : (*settlements)["relationshipBySettlementId"]) EXPECT_EQ(relationship, 0);

    QuitGame();
    const std::string afterQuit = ReadText(DefaultRecord);
    // No day passes between start and quit, so quitting has nothing to change in the text.
    EXPECT_EQ(afterQuit, first);
    StartGame();
    QuitGame();
    EXPECT_EQ(ReadText(DefaultRecord), afterQuit);
    EXPECT_FALSE(Exists(std::string(DefaultRecord) + ".corrupt"));
}

TEST_F(StrategyStartupTest, DefencePowerAndCityUpkeepFollowTheLiveGarrisons) {
    StartGame();
    MapManager* map = Map();
    ASSERT_FALSE(map->RegisteredSettlements().empty());
    SettlementController* first = map->RegisteredSettlements()[0].get();
    const std::string id = first->SettlementId();
    EXPECT_EQ(DiplomacyService::FindSettlementController(id), first);
    EXPECT_EQ(DiplomacyService::FindSettlementController(""), nullptr);
    EXPECT_EQ(DiplomacyService::FindSettlementController(" " + id), nullptr);  // ids are compared as given

    first->CityGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Knight, 3)});
    // Three Knights give 120, which is 40 for each Knight.
    EXPECT_EQ(DiplomacyService::GetSettlementDefenderPower(first->State()), 120);

    // Every Centerals city holds 5 Warriors: 2.5 coins each, 0.4 of it paid by the cities, ten cities.
    int cities = 0;
    for (const auto& ref : map->RegisteredSettlements()) {
        SettlementController* s = ref.get();
        if (s->State()->ownerType != OwnerType::Centerals) continue;
        s->CityGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Warrior, 5)});
        ++cities;
    }
    ASSERT_EQ(cities, 10);
    // The five Warriors of one city cost 2.5, of which 0.4 is 1 coin, and ten cities make 10.
    EXPECT_EQ(FactionEconomyService::CalculateCityUpkeep(OwnerType::Centerals), 10);
    FactionEconomySnapshot snapshot = FactionEconomyService::CalculateSnapshot(OwnerType::Centerals);
    EXPECT_EQ(snapshot.ownedSettlements, 10);
    EXPECT_EQ(snapshot.dailyNetIncome, snapshot.grossIncome - 10);

    // The report lists the record's factions and every settlement with its power.
    Json report = BuildStrategyReport();
    EXPECT_EQ(report["world"], "default");
    EXPECT_EQ(report["factions"].size(), 6u);
    EXPECT_EQ(report["factions"][5]["name"], "Player");
    EXPECT_EQ(report["pairs"].size(), 15u);
    ASSERT_EQ(report["settlements"].size(), 50u);
    auto entry = std::find_if(report["settlements"].begin(), report["settlements"].end(),
                              [&](const Json& s) { return s["id"] == id; });
    ASSERT_NE(entry, report["settlements"].end());
    // Still 120 because the first registered settlement is not a Centerals one: the loop above
    // would have replaced its Knights with 5 Warriors.
    EXPECT_EQ((*entry)["defenderPower"], 120);
}

}  // namespace
}  // namespace vask::test
