// The real start-up goes on into the default world: its map picture becomes terrain shapes and its
// fifty settlements are spawned, registered and garrisoned; a second run reseeds nothing.
#include <gtest/gtest.h>

#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/GameScenes.h"
#include "core/LoadingScreenService.h"
#include "engine/physics/Colliders.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/ui/Slider.h"
#include "engine/scene/Scene.h"
#include "map/MapManager.h"
#include "meta/GameTestSupport.h"
#include "meta/TutorialController.h"
#include "meta/WorldSwitchService.h"

namespace vask::test {
namespace {

class StartupWorldTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        SingletonService::ResetCurrent();  // start-up makes its own registry
        TutorialController::SetArmingAllowed(false);  // every start enters the world, as before the tutorial
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
    }
    void TearDown() override {
        RegistryTest::TearDown();
        MapRuntimeLinks::Current() = MapRuntimeLinks{};
    }
    void StartGame(int frames = 20) {
        RegisterGameScenes();
        SceneManager::LoadNow(BootstrapSceneName);
        Frames(frames);
    }
    // The game quits, and its objects and game-wide state go, as when the app ends.
    void QuitGame() {
        Engine::SendApplicationQuit();
        Engine::Reset();
        ResetGameState();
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

// The world loads behind the loading screen, which start-up hides and the switch shows again in
// the same frame, so no frame of the load is drawn without it; and every terrain shape is built
// and its collider baked once, from its rounded outline.
TEST_F(StartupWorldTest, TheWorldLoadsBehindTheLoadingScreenAndBakesEachShapeOnce) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    LoadingScreenService* loading = LoadingScreenService::Current();
    ASSERT_NE(loading, nullptr);
    bool switched = false;
    int framesHidden = 0;
    for (int frame = 0; frame < 20; ++frame) {
        Frames(1);
        WorldSwitchService* worlds = WorldSwitchService::Current();
        bool switching = worlds && worlds->IsSwitching();
        switched = switched || switching;
        if (switching) EXPECT_TRUE(loading->_loadingScreenGO->activeSelf()) << "frame " << frame;
        if (!loading->_loadingScreenGO->activeSelf()) {
            ++framesHidden;
            EXPECT_TRUE(switched) << "frame " << frame << ": hidden before the world loaded";
        }
    }
    EXPECT_TRUE(switched);
    EXPECT_GT(framesHidden, 10);
    EXPECT_EQ(loading->_progressBar->value(), 100);
    ASSERT_TRUE(WorldSwitchService::Current()->HasLoadedWorld());

    MapManager* map = SingletonService::Current()->Get<MapManager>();
    std::vector<SpriteShapeController*> shapes;
    map->generatedShapes->GetComponentsInChildren(shapes, true);
    ASSERT_GT(shapes.size(), 10u);
    for (SpriteShapeController* shape : shapes) {
        EXPECT_EQ(shape->colliderBakeCount(), 1) << shape->gameObject()->name;
        auto* collider = shape->gameObject()->GetComponent<PolygonCollider2D>();
        ASSERT_NE(collider, nullptr) << shape->gameObject()->name;
        EXPECT_GT(collider->pathCount(), 0);
    }
}

// Until the world's saved position is applied, the party stands where the scene put it: a quit in
// any frame of start-up (before, during or after the world load) keeps the saved position.
TEST_F(StartupWorldTest, AQuitInAnyFrameOfStartUpKeepsThePartysSavedPosition) {
    StartGame();
    const WorldDefinitionRuntime world = WorldDefinitionSO::Load("worlds/default")->ToRuntime();
    const Vector3 saved = NearbyLand(SingletonService::Current()->Get<MapManager>(), world.playerSpawnPosition, 3);
    ASSERT_TRUE(SingletonService::Current()->Get<MapManager>()->IsValidMapPosition(saved));
    const std::string file = "worlds/default/player_map_position.json";
    auto savedPosition = [&]() -> std::optional<Vector3> {
        auto j = ReadJson(file);
        if (!j) return std::nullopt;
        return Vector3{(*j)["x"].get<float>(), (*j)["y"].get<float>(), (*j)["z"].get<float>()};
    };
    for (int frames = 0; frames <= 12; ++frames) {
        SCOPED_TRACE(frames);
        QuitGame();
        WriteFile(file, Json{{"x", saved.x}, {"y", saved.y}, {"z", saved.z}}.dump());
        StartGame(frames);
        if (frames == 12) {
            auto* party = GameManager::Current()->playerController.get();
            ASSERT_NE(party, nullptr);
            EXPECT_EQ(party->transform().position(), saved);
        }
        Engine::SendApplicationQuit();
        EXPECT_EQ(savedPosition(), saved);
    }
}

TEST_F(StartupWorldTest, ASwitchIsRefusedWithoutAWorldOrWhileOneRuns) {
    StartGame();
    WorldSwitchService* worlds = WorldSwitchService::Current();
    ASSERT_TRUE(worlds->HasLoadedWorld());
    LogCapture log;
    EXPECT_FALSE(worlds->TryStartWorld(nullptr, nullptr));
    EXPECT_TRUE(log.Contains("WorldSwitchService: Cannot start a null world.", LogLevel::Warning));

    // Starting the loaded world again runs the whole switch: the old settlements go, new ones come.
    WorldDefinitionRuntime world = WorldDefinitionSO::Load("worlds/default")->ToRuntime();
    MapManager* map = SingletonService::Current()->Get<MapManager>();
    Ref<SettlementController> before = map->RegisteredSettlements()[0];
    ASSERT_TRUE(worlds->TryStartWorld(&world, nullptr));
    EXPECT_TRUE(worlds->IsSwitching());
    EXPECT_FALSE(worlds->TryStartWorld(&world, nullptr));
    EXPECT_TRUE(log.Contains("WorldSwitchService: World switch already in progress. Ignoring 'default'.",
                             LogLevel::Warning));
    Frames(3);
    EXPECT_FALSE(worlds->IsSwitching());
    ASSERT_EQ(map->RegisteredSettlements().size(), 50u);
    EXPECT_EQ(before.get(), nullptr);  // the old world's settlement is gone
    EXPECT_TRUE(map->RegisteredSettlements()[0]->CityGarrison()->HasUnits());
}

}  // namespace
}  // namespace vask::test
