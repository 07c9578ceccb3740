// The world switch in the started game, from the loaded default world: what each way through
// TryStartWorld saves, clears and loads, and what it leaves of the menu's cards, the labels, the
// player's input and the loading screen; the progress it shows frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "core/InputManager.h"
#include "core/LoadingScreenService.h"
#include "engine/input/InputActions.h"
#include "engine/time/Time.h"
#include "engine/ui/Slider.h"
#include "map/PartyLabelService.h"
#include "map/WorldLoader.h"
#include "meta/GameTestSupport.h"
#include "meta/MainMenuManager.h"
#include "meta/WorldSwitchService.h"
#include "strategy/DiplomacyService.h"

namespace vask::test {
namespace {

class WorldSwitchTest : public StartedGameTest {
public:
    // The rows below spoil the world or the game through these.
    using StartedGameTest::map;

protected:
    void SetUp() override {
        StartedGameTest::SetUp();
        worlds = WorldSwitchService::Current();
        ASSERT_NE(worlds, nullptr);
        menu = SingletonService::TryGet<MainMenuManager>();
        labels = SingletonService::TryGet<PartyLabelService>();
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(labels, nullptr);
        europe = WorldDefinitionSO::Load("worlds/europe")->ToRuntime();
        layout = *europe.settlementLayout;
        EventBusService::OnForcedUI.Add(this, &WorldSwitchTest::HandleForcedUI);
    }

    // The success-only group raises this; it must see a finished switch and a loaded world.
    void HandleForcedUI(PopupType type, bool hide) {
        if (type != PopupType::Static || hide) return;
        ++staticShown;
        shownAfterSwitch = !worlds->IsSwitching() && worlds->HasLoadedWorld();
    }

public:
    static bool PlayerInputOn() {
        InputActionMap* player = InputManager::PlayerActions();
        return player && player->enabled();
    }

    // The world's own copy of the layout, for rows that spoil it.
    void UseOwnLayout() { europe.settlementLayout = &layout; }

    WorldSwitchService* worlds = nullptr;
    MainMenuManager* menu = nullptr;
    PartyLabelService* labels = nullptr;
    WorldDefinitionRuntime europe;
    WorldSettlementLayoutSO layout;
    int staticShown = 0;
    bool shownAfterSwitch = false;
};

void ThrowStagedFailure() { throw std::runtime_error("staged failure"); }

struct SwitchCase {
    const char* name;
    // Spoils the world or the game before the switch; returns the world to start (null for none).
    std::function<const WorldDefinitionRuntime*(WorldSwitchTest&)> arrange;
    bool accepted;
    const char* logged;   // a line the switch logs, or null
    bool saved;           // the old world's party position reached its folder
    bool cleared;         // the old world's settlements are gone
    const char* active;   // the active world afterwards
    bool hasLoadedWorld;
    bool succeeded;       // the success-only group ran, and the menu canvas was hidden
    size_t settlements;   // registered afterwards
    bool menuGoneAnyway = false;  // the canvas went before a later step failed
};

const WorldDefinitionRuntime* Europe(WorldSwitchTest& t) { return &t.europe; }

const WorldDefinitionRuntime* EuropeWithLayout(WorldSwitchTest& t,
                                               const std::function<void(WorldSettlementLayoutSO&)>& spoil) {
    t.UseOwnLayout();
    spoil(t.layout);
    return Europe(t);
}

const SettlementDataSO* DefinitionWithId(const SettlementDataSO& from, const std::string& id) {
    // Kept for the whole run, as packaged records are: the registry may point at them after the case.
    static std::vector<std::unique_ptr<SettlementDataSO>> kept;
    kept.push_back(std::make_unique<SettlementDataSO>(from));
    kept.back()->settlementId = id;
    return kept.back().get();
}

const SwitchCase Cases[] = {
    {"NullWorld", [](WorldSwitchTest&) { return static_cast<const WorldDefinitionRuntime*>(nullptr); }, false,
     "WorldSwitchService: Cannot start a null world.", false, false, "default", true, false, 50},
    {"DotDotWorldId",
     [](WorldSwitchTest& t) {
         t.europe.worldId = "..";
         return Europe(t);
     },
     true, "WorldSwitchService: World '' is not valid. World id '..' is invalid.", false, false, "default", true,
     false, 50},
    {"DotWorldId",
     [](WorldSwitchTest& t) {
         t.europe.worldId = ".";
         return Europe(t);
     },
     true, "World id '.' is invalid.", false, false, "default", true, false, 50},
    {"MissingMapPicture",
     [](WorldSwitchTest& t) {
         t.europe.mapFileName = "no_such_map";
         return Europe(t);
     },
     true, "World 'europe' is not valid. Missing map at Resources/worlds/europe/no_such_map.", false, false,
     "default", true, false, 50},
    {"NoLayout",
     [](WorldSwitchTest& t) {
         t.europe.settlementLayout = nullptr;
         return Europe(t);
     },
     true, "Settlement layout is not assigned.", false, false, "default", true, false, 50},
    {"EmptyLayout",
     [](WorldSwitchTest& t) { return EuropeWithLayout(t, [](WorldSettlementLayoutSO& l) { l.entries.clear(); }); },
     true, "Settlement layout has no entries.", false, false, "default", true, false, 50},
    {"EntryWithoutDefinition",
     [](WorldSwitchTest& t) {
         return EuropeWithLayout(t, [](WorldSettlementLayoutSO& l) { l.entries[3].settlementData = nullptr; });
     },
     true, "Settlement layout has an entry without SettlementDataSO.", false, false, "default", true, false, 50},
    {"EntryWithoutTemplate",
     [](WorldSwitchTest& t) {
         return EuropeWithLayout(t, [](WorldSettlementLayoutSO& l) { l.entries[0].settlementTemplate.clear(); });
     },
     true, "has no prefab.", false, false, "default", true, false, 50},
    {"DotDotSettlementId",
     [](WorldSwitchTest& t) {
         return EuropeWithLayout(t, [](WorldSettlementLayoutSO& l) {
             l.entries[1].settlementData = DefinitionWithId(*l.entries[1].settlementData, "..");
         });
     },
     true, "has invalid id '..'.", false, false, "default", true, false, 50},
    {"DuplicateSettlementId",
     [](WorldSwitchTest& t) {
         return EuropeWithLayout(t, [](WorldSettlementLayoutSO& l) {
             l.entries[2].settlementData = DefinitionWithId(*l.entries[2].settlementData, l.entries[0].SettlementId());
         });
     },
     true, "World 'europe' is not valid. Duplicate settlement id 'europe.praha'.", false, false, "default", true, false, 50},
    {"NoMapManager",
     [](WorldSwitchTest& t) {
         SingletonService::Current()->SetManager<MapManager>(nullptr);
         return Europe(t);
     },
     true, "WorldSwitchService: MapManager is not ready.", true, false, "default", true, false, 50},
    {"MapFailsToLoad",
     [](WorldSwitchTest& t) {
         t.map->worldLoader->worldVisuals = nullptr;
         return Europe(t);
     },
     true, "WorldSwitchService: Failed to load world map 'europe'. WorldLoader: WorldVisuaLoaderSO is not assigned.",
     true, true, "europe", false, false, 0},
    {"ThrowsInFrameThree",
     [](WorldSwitchTest& t) {
         WorldSaveContext::ActiveWorldChanged.Add(&ThrowStagedFailure);
         return Europe(t);
     },
     true, "Routine stopped by an exception: staged failure", true, true, "europe", false, false, 30, true},
    {"Success", Europe, true, "WorldSwitchService: World 'europe' loaded.", true, true, "europe", true, true, 30},
    {"TheLoadedWorldAgain",
     [](WorldSwitchTest&) {
         static WorldDefinitionRuntime world = WorldDefinitionSO::Load("worlds/default")->ToRuntime();
         return &world;
     },
     true, "WorldSwitchService: World 'default' loaded.", true, true, "default", true, true, 50},
};

// Rows are named by their name alone in test output.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class WorldSwitchCases : public WorldSwitchTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(WorldSwitchCases, SavesClearsAndLoadsAsTheWayThroughAllows) {
    const SwitchCase& c = GetParam();
    // Where the party stands now reaches the old world's folder only through the switch's save.
    const std::string positionFile = "worlds/default/player_map_position.json";
    Vector3 moved = NearbyLand(map, party->transform().position(), 1.5f);
    party->transform().SetPosition(moved);
    ASSERT_TRUE(Files::Delete(data.File(positionFile)) || !Files::Exists(data.File(positionFile)));
    Ref<SettlementController> oldSettlement = map->RegisteredSettlements()[0];
    GameObject* menuCanvas = GameObject::Create("MainMenuCanvas");
    Ref<GameObject> canvasRef = menuCanvas;

    const WorldDefinitionRuntime* world = c.arrange(*this);
    LogCapture log;
    ASSERT_EQ(worlds->TryStartWorld(world, menuCanvas), c.accepted);
    if (c.accepted) {
        // The first frame ran inside the call.
        EXPECT_TRUE(worlds->IsSwitching());
        EXPECT_FALSE(menu->worldCardsInteractable());
        EXPECT_FALSE(labels->labelsVisible());
        EXPECT_FALSE(PlayerInputOn());
        EXPECT_TRUE(LoadingScreenService::Current()->_loadingScreenGO->activeSelf());
    }
    Frames(3);
    WorldSaveContext::ActiveWorldChanged.Remove(&ThrowStagedFailure);

    if (c.logged) EXPECT_TRUE(log.Contains(c.logged)) << log.Count(LogLevel::Warning);
    EXPECT_EQ(Files::Exists(data.File(positionFile)), c.saved);
    if (c.saved) {
        auto saved = ReadJson(positionFile);
        ASSERT_TRUE(saved);
        EXPECT_FLOAT_EQ((*saved)["x"].get<float>(), moved.x);
    }
    EXPECT_EQ(oldSettlement.get() == nullptr, c.cleared);
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), c.active);
    EXPECT_EQ(worlds->HasLoadedWorld(), c.hasLoadedWorld);
    EXPECT_FALSE(worlds->IsSwitching());
    EXPECT_FALSE(LoadingScreenService::Current()->_loadingScreenGO->activeSelf());
    EXPECT_TRUE(menu->worldCardsInteractable());
    // The menu canvas goes with a success; while it shows, the labels and input stay off.
    ASSERT_NE(canvasRef.get(), nullptr);
    const bool menuHidden = c.succeeded || c.menuGoneAnyway;
    EXPECT_EQ(!canvasRef->activeSelf(), menuHidden);
    EXPECT_EQ(labels->labelsVisible(), menuHidden || !c.accepted);
    EXPECT_EQ(PlayerInputOn(), menuHidden || !c.accepted);
    EXPECT_EQ(staticShown, c.succeeded ? 1 : 0);
    if (c.succeeded) EXPECT_TRUE(shownAfterSwitch);
    if (MapManager* live = SingletonService::TryGet<MapManager>())
        EXPECT_EQ(live->RegisteredSettlements().size(), c.settlements);
    if (!c.hasLoadedWorld) {
        // A world that became active but did not load keeps the old world's state out of its folder.
        EXPECT_FALSE(gm->CanSaveActiveWorldState());
        EXPECT_EQ(DiplomacyService::LoadedRecord(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, WorldSwitchCases, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(WorldSwitchTest, AFailedMapLoadLeavesTheNewWorldsFolderAloneUntilALoadSucceeds) {
    const WorldVisuaLoaderSO* visuals = map->worldLoader->worldVisuals;
    map->worldLoader->worldVisuals = nullptr;
    ASSERT_TRUE(worlds->TryStartWorld(&europe, nullptr));
    Frames(3);
    ASSERT_EQ(WorldSaveContext::ActiveWorldId(), "europe");
    // The lifecycle saves write nothing of the old world into europe's folder.
    Files::Delete(data.File("worlds/europe/player_map_position.json"));
    Files::Delete(data.File("worlds/europe/diplomacy.json"));
    Engine::SendApplicationPause(true);
    Engine::SendApplicationFocus(false);
    EXPECT_FALSE(Files::Exists(data.File("worlds/europe/player_map_position.json")));
    EXPECT_FALSE(Files::Exists(data.File("worlds/europe/diplomacy.json")));
    // The next switch saves nothing (no world counts as loaded) and, loaded, lifts the guard.
    map->worldLoader->worldVisuals = visuals;
    ASSERT_TRUE(worlds->TryStartWorld(&europe, nullptr));
    Frames(3);
    EXPECT_TRUE(worlds->HasLoadedWorld());
    EXPECT_TRUE(gm->CanSaveActiveWorldState());
    EXPECT_NE(DiplomacyService::LoadedRecord(), nullptr);
}

TEST_F(WorldSwitchTest, ReloadingTheLoadedWorldRegistersEachGarrisonOnceAndKeepsItsSaves) {
    const WorldDefinitionRuntime defaultWorld = WorldDefinitionSO::Load("worlds/default")->ToRuntime();
    const std::string garrisonFile = "worlds/default/garrisons.json";
    Engine::SendApplicationPause(true);
    const std::optional<std::string> before = Files::ReadText(data.File(garrisonFile));
    ASSERT_TRUE(before);

    LogCapture log;
    ASSERT_TRUE(worlds->TryStartWorld(&defaultWorld, nullptr));
    Frames(3);
    ASSERT_TRUE(worlds->HasLoadedWorld());
    EXPECT_FALSE(log.Contains("is already registered", LogLevel::Warning));
    ASSERT_EQ(map->RegisteredSettlements().size(), 50u);
    for (const Ref<SettlementController>& settlement : map->RegisteredSettlements()) {
        EXPECT_EQ(gm->GetGarrison(settlement->CityGarrison()->garrisonId), settlement->CityGarrison());
        EXPECT_EQ(gm->GetGarrison(settlement->MercGarrison()->garrisonId), settlement->MercGarrison());
    }
    Engine::SendApplicationPause(true);
    EXPECT_EQ(Files::ReadText(data.File(garrisonFile)), before);
}

TEST_F(WorldSwitchTest, TheSecondStartDuringASwitchIsRefusedAndTheFirstGoesOn) {
    ASSERT_TRUE(worlds->TryStartWorld(&europe, nullptr));
    LogCapture log;
    EXPECT_FALSE(worlds->TryStartWorld(&europe, nullptr));
    EXPECT_TRUE(log.Contains("WorldSwitchService: World switch already in progress. Ignoring 'europe'.",
                             LogLevel::Warning));
    Frames(3);
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "europe");
    EXPECT_EQ(staticShown, 1);
}

TEST_F(WorldSwitchTest, ProgressRunsOverThreeFramesAndWithoutAMenuCanvasTheMapTakesInputAfter) {
    Slider* bar = LoadingScreenService::Current()->_progressBar.get();
    ASSERT_NE(bar, nullptr);
    bar->SetValueWithoutNotify(100);
    std::vector<std::pair<int64_t, int>> seen;
    bar->onValueChanged.AddListener([&](float v) { seen.emplace_back(Time::frameCount(), static_cast<int>(v)); });
    const int64_t first = Time::frameCount();  // the frame after the call, the switch's second
    ASSERT_TRUE(worlds->TryStartWorld(&europe, nullptr));
    Frames(3);
    const std::vector<std::pair<int64_t, int>> expected = {
        {first, 0}, {first, 20}, {first, 35}, {first, 55}, {first, 70}, {first + 1, 100}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(labels->labelsVisible());
    EXPECT_TRUE(PlayerInputOn());
}

TEST_F(WorldSwitchTest, AStartConfigurationWithoutSeedsOnlyWarns) {
    europe.worldStartConfig = "worlds/nowhere/WorldStartConfig";
    LogCapture log;
    std::string error;
    EXPECT_TRUE(WorldSwitchService::ValidateWorld(&europe, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(log.Contains("WorldSwitchService: World 'europe' has no WorldStartConfigSO. Fresh player start will "
                             "use legacy fallbacks.",
                             LogLevel::Warning));
    EXPECT_FALSE(WorldSwitchService::ValidateWorld(nullptr, error));
    EXPECT_EQ(error, "World is null.");
    // A missing map picture is the switch's one warning, not a loader's error besides.
    europe.mapFileName = "no_such_map";
    LogCapture quiet;
    EXPECT_FALSE(WorldSwitchService::ValidateWorld(&europe, error));
    EXPECT_EQ(error, "Missing map at Resources/worlds/europe/no_such_map.");
    EXPECT_EQ(quiet.Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace vask::test
