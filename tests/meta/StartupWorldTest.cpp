// The real start-up goes on into the default world: its map picture becomes terrain shapes and its
// fifty settlements are spawned, registered and garrisoned; a second run reseeds nothing.
#include <gtest/gtest.h>

#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/GameScenes.h"
#include "engine/scene/Scene.h"
#include "map/MapManager.h"
#include "meta/WorldSwitchService.h"

namespace vask::test {
namespace {

class StartupWorldTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        SingletonService::ResetCurrent();  // start-up makes its own registry
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
    }
    void TearDown() override {
        RegistryTest::TearDown();
        MapRuntimeLinks::Current() = MapRuntimeLinks{};
    }
    void StartGame() {
        RegisterGameScenes();
        SceneManager::LoadNow(BootstrapSceneName);
        Frames(20);
    }
};

TEST_F(StartupWorldTest, TheDefaultWorldLoadsWithItsFiftySettlements) {
    StartGame();
    WorldSwitchService* worlds = WorldSwitchService::Current();
    ASSERT_NE(worlds, nullptr);
    EXPECT_TRUE(worlds->HasLoadedWorld());
    EXPECT_FALSE(worlds->IsSwitching());
    MapManager* map = SingletonService::Current()->Get<MapManager>();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->RegisteredSettlements().size(), 50u);
    ASSERT_NE(map->generatedShapes.get(), nullptr);
    EXPECT_GT(map->generatedShapes->transform().childCount(), 10);
    GameManager* gm = GameManager::Current();
    for (const auto& ref : map->RegisteredSettlements()) {
        SettlementController* s = ref.get();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->State(), nullptr) << s->SettlementId();
        EXPECT_TRUE(s->CityGarrison()->HasUnits()) << s->SettlementId();
        EXPECT_TRUE(s->MercGarrison()->HasUnits()) << s->SettlementId();
        EXPECT_EQ(gm->GetGarrison(s->SettlementId() + ".merc"), s->MercGarrison());
        // Every settlement stands on the map.
        EXPECT_TRUE(map->IsValidMapPosition(s->transform().position())) << s->SettlementId();
    }
    auto reseed = ReadJson("worlds/default/settlement_garrison_reseed_version.json");
    ASSERT_TRUE(reseed);
    EXPECT_EQ((*reseed)["version"], 1);

    // The next run keeps the garrisons as the player left them.
    SettlementController* first = map->RegisteredSettlements()[0].get();
    std::string cityId = first->CityGarrison()->garrisonId;
    first->CityGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Warrior, 3)});
    Engine::SendApplicationQuit();
    Engine::Reset();
    EventBusService::ClearAllHandlers();
    SingletonService::ResetCurrent();
    SettlementsData::ResetCurrent();
    SettlementController::ResetGarrisonReseedDecision();
    StartGame();
    map = SingletonService::Current()->Get<MapManager>();
    ASSERT_EQ(map->RegisteredSettlements().size(), 50u);
    EXPECT_EQ(GameManager::Current()->GetGarrison(cityId)->GetTotalUnitCount(), 3);
}

}  // namespace
}  // namespace vask::test
