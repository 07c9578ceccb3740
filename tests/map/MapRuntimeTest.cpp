// The map runtime: its overlay child, the settlement registry, spawning a world's layout with its
// garrisons, the teardown's order, the tile and speed queries, the corner rounding of shapes, and
// the map tree.
#include <gtest/gtest.h>

#include <cmath>

#include "campaign/RelationShipData.h"
#include "campaign/SettlementController.h"
#include "campaign/WorldDefinitionSO.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapManager.h"
#include "map/MapTile.h"
#include "map/MapTree.h"
#include "map/TileSO.h"
#include "map/WorldLoadResult.h"
#include "map/PartyLabelService.h"
#include "map/SettlementTemplates.h"
#include "map/SpriteShapeSmoother.h"
#include "map/TerritoryOverlayRenderer.h"

namespace vask::test {
namespace {

// Drives a MapManager through whole scenes and checks its settlement registry, the game manager's
// garrison table and the order of side effects. A test builds its objects through the fixture,
// steps frames so that starts and pending destructions take place, then looks at the result. The
// recorder classes write to the vector behind this pointer, which is the running fixture's own
// log, so SetUp aims it and TearDown clears it again. The tile query tests extend the same fixture
// with two tile layers, while the smoother and tree tests need no map.
std::vector<std::string>* g_calls = nullptr;

// Notes when its object stops being active (deactivation before destruction).
class DisableRecorder : public Component {
public:
    std::string label;
    // Listens for deactivation because destruction itself waits for the end of the frame. The
    // entry therefore appears while the teardown call is still running, which lets a test compare
    // the order straight after it returns. The null check covers objects disabled when no fixture
    // is listening.
    void OnDisable() override {
        if (g_calls) g_calls->push_back(label);
    }
};

class RecordingOverlay : public TerritoryOverlayRenderer {
public:
    // Only logs and does not call the base version, so this overlay shows when it was cleared
    // without doing any drawing work.
    void ClearOverlay() override {
        if (g_calls) g_calls->push_back("overlay");
    }
};

class RecordingLabels : public PartyLabelService {
public:
    void ClearNonPlayerLabels() override {
        if (g_calls) g_calls->push_back("labels");
    }
};

class MapRuntimeTest : public SettlementFixture {
protected:
    void SetUp() override {
        SettlementFixture::SetUp();
        g_calls = &calls;
        // The links are shared by the whole process, so callbacks set by another test would still
        // run here without this reset.
        MapRuntimeLinks::Current() = MapRuntimeLinks{};
        SettlementTemplates::RegisterDefaults();
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        Relationships::RelationShipData::SetCurrent(Relationships::RelationShipData::LoadPackaged());
    }
    void TearDown() override {
        // The base teardown goes first, while the log still exists, so a recorder disabled during
        // it has a live vector to write to. The pointer is cleared afterwards because the vector
        // dies with the fixture.
        SettlementFixture::TearDown();
        g_calls = nullptr;
        // Drops callbacks that captured a test's locals or this fixture by reference; left in
        // place, they would dangle in the next test.
        MapRuntimeLinks::Current() = MapRuntimeLinks{};
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
    }

    // Builds the object inactive so its children are in place before the manager wakes. With the
    // recording overlay already there, the manager adopts it instead of making its own, and the
    // teardown test can see it being cleared.
    MapManager* MakeMap(bool withRecordingOverlay = false) {
        GameObject* go = GameObject::CreateInactive("Map");
        if (withRecordingOverlay) GameObject::Create("Overlay Holder", &go->transform())->AddComponent<RecordingOverlay>();
        auto* map = go->AddComponent<MapManager>();
        go->SetActive(true);
        return map;
    }

    // The first two definitions, placed from one settlement template.
    WorldSettlementLayoutSO TwoSettlements(const char* settlementTemplate) const {
        WorldSettlementLayoutSO layout;
        for (int i = 0; i < 2; ++i) {
            WorldSettlementLayoutEntry entry;
            // The entry only borrows the definition, which stays owned by the fixture, so a layout
            // made here must not be used after the test.
            entry.settlementData = defs[i].get();
            entry.settlementTemplate = settlementTemplate;
            layout.entries.push_back(entry);
        }
        return layout;
    }

    std::vector<std::string> calls;
};

// Both effects are checked without stepping a frame, so registration and the making of the overlay
// have to happen during activation, not in a later start.
TEST_F(MapRuntimeTest, TheMapRegistersAndMakesItsOverlayChildOnce) {
    MapManager* map = MakeMap();
    EXPECT_EQ(SingletonService::Current()->Get<MapManager>(), map);
    ASSERT_NE(map->TerritoryOverlay(), nullptr);
    EXPECT_EQ(map->TerritoryOverlay()->gameObject()->name, "Territory Overlay");
    EXPECT_EQ(map->TerritoryOverlay()->transform().parent(), &map->transform());
    EXPECT_EQ(map->TerritoryOverlay()->map(), map);

    // An overlay among the children (inactive ones too) is used instead of a new one.
    GameObject* go = GameObject::CreateInactive("Map 2");
    GameObject* holder = GameObject::CreateInactive("Holder", &go->transform());
    auto* authored = holder->AddComponent<TerritoryOverlayRenderer>();
    auto* second = go->AddComponent<MapManager>();
    go->SetActive(true);
    EXPECT_EQ(second->TerritoryOverlay(), authored);
    // One child means that only the holder is there: had the search skipped inactive children, a
    // second overlay would have been added beside it.
    EXPECT_EQ(go->transform().childCount(), 1);
}

TEST_F(MapRuntimeTest, ASettlementIsListedOnceHoweverItRegisters) {
    Install();
    MapManager* map = MakeMap();
    MakeGameManager();
    Frames(1);
    WorldSettlementLayoutSO layout;
    WorldSettlementLayoutEntry entry;
    entry.settlementData = defs[0].get();
    entry.settlementTemplate = "Settlement_Town";
    entry.position = {2, 3, 0};
    entry.scale = {0, 0, 0};
    layout.entries.push_back(entry);
    map->SpawnSettlements(&layout);
    ASSERT_EQ(map->RegisteredSettlements().size(), 1u);
    SettlementController* s = map->RegisteredSettlements()[0].get();
    // Spawning has already listed this settlement. The repeat here, the null after it and the
    // settlement's own registration in the next frame must each leave the list at one entry.
    map->RegisterAsSettlement(s);
    map->RegisterAsSettlement(nullptr);
    Frames(1);  // the settlement starts and registers itself again
    EXPECT_EQ(map->RegisteredSettlements().size(), 1u);
    // A zero scale keeps the template's own.
    EXPECT_EQ(s->transform().localScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(s->transform().position(), (Vector3{2, 3, 0}));
    EXPECT_EQ(s->gameObject()->name, defs[0]->DefaultDisplayName());
    EXPECT_EQ(s->transform().parent(), map->settlementRuntimeRoot());
    EXPECT_EQ(map->settlementRuntimeRoot()->gameObject()->name, "Runtime Settlements");
}

TEST_F(MapRuntimeTest, TheDefaultWorldSpawnsItsFiftySettlementsWithBothGarrisons) {
    const WorldDefinitionSO* world = WorldDefinitionSO::Load("worlds/default");
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->settlementLayout, nullptr);
    Install();
    SettlementsData::LoadForWorld(world->settlementLayout);
    GameManager* gm = MakeGameManager();
    MapManager* map = MakeMap();
    Frames(1);
    map->SpawnSettlements(world->settlementLayout);
    ASSERT_EQ(map->RegisteredSettlements().size(), 50u);
    // Two garrisons for each of the 50 settlements make 100, and they are counted before the next
    // frame, so spawning itself has to register them.
    EXPECT_EQ(gm->garrisonsById.size(), 100u);
    Frames(1);
    size_t index = 0;
    for (const auto& ref : map->RegisteredSettlements()) {
        SettlementController* s = ref.get();
        // The running index pairs the registry with the layout, so this also requires settlements
        // to be listed in the order of their entries; a different order would fail on the garrison
        // ids.
        const WorldSettlementLayoutEntry& entry = world->settlementLayout->entries[index++];
        ASSERT_NE(s->State(), nullptr) << entry.SettlementId();
        EXPECT_EQ(s->CityGarrison()->garrisonId, entry.SettlementId() + ".city");
        EXPECT_EQ(s->MercGarrison()->garrisonId, entry.SettlementId() + ".merc");
        EXPECT_EQ(gm->GetGarrison(entry.SettlementId() + ".city"), s->CityGarrison());
        EXPECT_TRUE(s->CityGarrison()->HasUnits()) << entry.SettlementId();
        EXPECT_EQ(s->transform().position(), entry.position);
        // The expected colour is looked up from the settlement's own owner and relationship, so
        // the check follows the packaged colour data instead of fixed values.
        EXPECT_EQ(s->settlementVisual->color,
                  Relationships::RelationShipData::Current()->GetColor(s->State()->ownerType,
                                                                       s->State()->relationshipType));
    }
}

TEST_F(MapRuntimeTest, TeardownRunsItsStepsInOrder) {
    Install();
    GameObject* labelsObject = GameObject::Create("Labels");
    labelsObject->AddComponent<RecordingLabels>();
    MapManager* map = MakeMap(true);
    GameObject* shapes = GameObject::Create("Generated Shapes");
    map->generatedShapes = shapes;
    for (int i = 0; i < 3; ++i) GameObject::Create("Shape", &shapes->transform());
    Frames(1);

    WorldSettlementLayoutSO layout = TwoSettlements("Settlement_Village");
    map->SpawnSettlements(&layout);
    Frames(1);
    // The recorders can only be attached after spawning, since the settlements do not exist
    // earlier. Their labels carry the settlement id, so the log also shows the order among
    // settlements.
    for (const auto& ref : map->RegisteredSettlements())
        ref->gameObject()->AddComponent<DisableRecorder>()->label = "settlement " + ref->SettlementId();
    map->settlementRuntimeRoot()->gameObject()->AddComponent<DisableRecorder>()->label = "root";
    GameObject* squad = GameObject::Create("Squad");
    squad->AddComponent<DisableRecorder>()->label = "squad";

    MapRuntimeLinks& links = MapRuntimeLinks::Current();
    links.clearCampaignMarkers = [&] { calls.push_back("markers"); };
    links.clearThreatIndicators = [&] { calls.push_back("indicators"); };
    links.cleanupTransientBattleGarrisons = [&] { calls.push_back("transient garrisons"); };
    // Captures the local squad by reference, so this callback must be gone before the test
    // returns; the links are replaced further down.
    links.findAmbientSquadsToClear = [&] { return std::vector<GameObject*>{squad}; };

    map->ClearCurrentWorldRuntime();
    // No frame has passed since the teardown call, so these entries come from the call itself. The
    // settlements are disabled one by one before their root, which shows that they are not merely
    // switched off along with their parent.
    EXPECT_EQ(calls, (std::vector<std::string>{"markers", "indicators", "transient garrisons", "labels",
                                               "settlement main.ctr_beliza", "settlement main.san_conquest", "root",
                                               "squad", "overlay"}));
    EXPECT_TRUE(map->RegisteredSettlements().empty());
    EXPECT_EQ(map->settlementRuntimeRoot(), nullptr);
    Frames(1);
    // The children are only gone after a frame, while the parent object stays and can take the
    // next world's shapes.
    EXPECT_EQ(shapes->transform().childCount(), 0);
    EXPECT_EQ(Engine::Find("Squad"), nullptr);

    // A teardown with nothing loaded and no strategic layer is harmless.
    MapRuntimeLinks::Current() = MapRuntimeLinks{};
    calls.clear();
    map->ClearCurrentWorldRuntime();
    // With no callbacks, settlements, root or squad left, just the two clear calls remain. They
    // run on each teardown, whether or not a world is loaded.
    EXPECT_EQ(calls, (std::vector<std::string>{"labels", "overlay"}));
}

TEST_F(MapRuntimeTest, AWorldTornDownAndSpawnedAgainInOneFrameRegistersEachGarrisonOnce) {
    Install();
    GameManager* gm = MakeGameManager();
    MapManager* map = MakeMap();
    Frames(1);
    WorldSettlementLayoutSO layout = TwoSettlements("Settlement_Village");
    map->SpawnSettlements(&layout);
    Frames(1);
    ASSERT_EQ(gm->garrisonsById.size(), 4u);
    const std::string cityId = layout.entries[0].CityGarrisonId();

    // The old settlements go at the end of the frame, but their garrisons leave the registry at once.
    LogCapture log;
    map->ClearCurrentWorldRuntime();
    EXPECT_EQ(gm->GetGarrison(cityId), nullptr);
    EXPECT_TRUE(gm->garrisonsById.empty());
    map->SpawnSettlements(&layout);
    // The old settlements are finally destroyed in this frame, after the new ones have registered
    // under the same ids. Their late removal must not take the new garrisons with it, which the
    // count of 4 and the lookup by id confirm.
    Frames(1);
    EXPECT_FALSE(log.Contains("is already registered", LogLevel::Warning));
    ASSERT_EQ(map->RegisteredSettlements().size(), 2u);
    EXPECT_EQ(gm->garrisonsById.size(), 4u);
    EXPECT_EQ(gm->GetGarrison(cityId), map->RegisteredSettlements()[0]->CityGarrison());
}

TEST_F(MapRuntimeTest, DayRolloverAndRefreshSkipDestroyedSettlements) {
    Install();
    MakeGameManager();
    MapManager* map = MakeMap();
    Frames(1);
    WorldSettlementLayoutSO layout = TwoSettlements("Settlement_Fort");
    map->SpawnSettlements(&layout);
    Frames(1);
    SettlementController* kept = map->RegisteredSettlements()[1].get();
    // Destroys the first of the two, so both loops below meet the dead reference before the live
    // one. A loop that stopped there would leave the second settlement untouched.
    Object::Destroy(map->RegisteredSettlements()[0]->gameObject());
    Frames(1);
    // Empties the garrison so that the rollover has something to restore; the unit count can only
    // match the template again if the rollover reached this settlement.
    kept->CityGarrison()->UpdateGarrisonUnitList(std::vector<GarrisonUnitPtr>{});
    map->NotifyInGameDayRollover();
    map->RefreshAllSettlementVisuals();
    EXPECT_EQ(kept->CityGarrison()->GetTotalUnitCount(), kept->State()->CityDefenseTemplateUnitCount());
    EXPECT_EQ(map->RegisteredSettlements().size(), 2u);  // the destroyed one stays until the teardown
}

// ---- Corner rounding ----

std::vector<Vector3> Square(float side) { return {{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}}; }

// Compares x and y within a small tolerance, as the cut points come from float arithmetic, and
// ignores z.
bool Near(Vector3 a, Vector3 b) { return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f; }

TEST(SpriteShapeSmootherTest, SquareCornersBecomeShortCurves) {
    SpriteShapeSmoother smoother;
    struct Case {
        const char* name;
        float side;
        std::vector<Vector3> expected;
    };
    // Each corner is cut 0.1 along both of its edges, so side 1 turns 4 corners into 8 points.
    // With side 0.22 the two cuts on an edge land at 0.1 and 0.12, only 0.02 apart; one of such a
    // pair is dropped, which leaves 4 points.
    for (const Case& c : {Case{"side 1", 1.0f,
                               {{0, 0.1f, 0}, {0.1f, 0, 0}, {0.9f, 0, 0}, {1, 0.1f, 0}, {1, 0.9f, 0}, {0.9f, 1, 0},
                                {0.1f, 1, 0}, {0, 0.9f, 0}}},
                          Case{"side 0.22", 0.22f, {{0, 0.1f, 0}, {0.1f, 0, 0}, {0.22f, 0.1f, 0}, {0.12f, 0.22f, 0}}}}) {
        std::vector<SpriteShapeSmoother::SplinePointData> points = smoother.SmoothPoints(Square(c.side), false);
        ASSERT_EQ(points.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_TRUE(Near(points[i].position, c.expected[i])) << c.name << " point " << i;
            EXPECT_EQ(points[i].tangentMode, ShapeTangentMode::Continuous) << c.name;
        }
    }
    // Tangents lie along the edges: the point before the first corner points back along the edge
    // it came in on.
    auto points = smoother.SmoothPoints(Square(1), false);
    // The handles are offsets from their point and 0.1 long. From (0, 0.1) the right one reaches
    // (0, 0), and so does the left one of the next point at (0.1, 0), so the curve bends towards
    // the original corner.
    EXPECT_TRUE(Near(points[0].leftTangent, {0, 0.1f, 0}));
    EXPECT_TRUE(Near(points[0].rightTangent, {0, -0.1f, 0}));
    EXPECT_TRUE(Near(points[1].leftTangent, {-0.1f, 0, 0}));
    EXPECT_TRUE(Near(points[1].rightTangent, {0.1f, 0, 0}));
}

TEST(SpriteShapeSmootherTest, OpenSplinesKeepTheirEndsAndShortOnesStay) {
    SpriteShapeSmoother smoother;
    Spline open;
    open.isOpenEnded = true;
    for (Vector3 p : std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}) open.InsertPointAt(open.GetPointCount(), p);
    smoother.ProcessSpline(open);
    // Only the middle corner is rounded and becomes two points, so 3 points turn into 4 while both
    // ends keep their places.
    ASSERT_EQ(open.GetPointCount(), 4);
    EXPECT_TRUE(open.isOpenEnded);
    EXPECT_EQ(open.GetTangentMode(0), ShapeTangentMode::Linear);
    EXPECT_TRUE(Near(open.GetPosition(1), {0.9f, 0, 0}));
    EXPECT_TRUE(Near(open.GetPosition(2), {1, 0.1f, 0}));
    EXPECT_TRUE(Near(open.GetPosition(3), {1, 1, 0}));

    Spline single;
    single.InsertPointAt(0, {3, 3, 0});
    // A lone point has no edges to cut along, so it has to come back unchanged.
    smoother.ProcessSpline(single);
    EXPECT_EQ(single.GetPointCount(), 1);

    // Every shape under the parent, inactive ones too.
    GameObject* root = GameObject::Create("Shapes");
    GameObject* hidden = GameObject::Create("Hidden", &root->transform());
    auto* shape = hidden->AddComponent<SpriteShapeController>();
    for (Vector3 p : Square(1)) shape->spline().InsertPointAt(shape->spline().GetPointCount(), p);
    hidden->SetActive(false);
    auto* host = GameObject::Create("Smoother")->AddComponent<SpriteShapeSmoother>();
    host->parentObject = root;
    host->ProcessChildSpriteShapes();
    EXPECT_EQ(shape->spline().GetPointCount(), 8);
    // These tests have no fixture to empty the scene, so the objects made here are removed by
    // hand.
    Engine::Reset();
}

}  // namespace
}  // namespace vask::test

// ---- Tile queries ----

namespace vask::test {
namespace {

class MapTileQueryTest : public MapRuntimeTest {
protected:
    // Two grids of one layer each; the later grid's layer wins where both have a map tile.
    void SetUp() override {
        MapRuntimeTest::SetUp();
        map = MakeMap();
        for (int g = 0; g < 2; ++g) {
            auto* grid = GameObject::Create("Grid " + std::to_string(g))->AddComponent<Grid>();
            layers.push_back(grid->CreateLayer("Layer"));
            map->grids.push_back(grid);
        }
        // Collects the layers from the grids, so it has to follow the loop that adds them; their
        // order there decides which layer wins.
        map->FillGridLayers();
    }
    static MapTile Tile(const TileSO* data, const char* name) {
        MapTile t{name};
        t.tileData = data;
        return t;
    }
    MapManager* map = nullptr;
    std::vector<Tilemap*> layers;
};

TEST_F(MapTileQueryTest, TheLaterLayerAnswersAndOtherTileKindsReadAsEmpty) {
    ASSERT_EQ(map->CurrentTilemaps().size(), 2u);
    TileSO land, sea;
    land.movementSpeed = 1.5f;
    sea.movementSpeed = 0.3f;
    MapTile landTile = Tile(&land, "land"), seaTile = Tile(&sea, "sea");
    // A tile of the base kind, not a map tile. Placed in the upper layer it must not hide the land
    // below, so the lookup at x 1.5 falls through to the lower layer.
    vask::Tile plain{"plain"};
    layers[0]->SetTile({0, 0, 0}, &landTile);
    layers[1]->SetTile({0, 0, 0}, &seaTile);
    layers[0]->SetTile({1, 0, 0}, &landTile);
    layers[1]->SetTile({1, 0, 0}, &plain);
    EXPECT_EQ(map->DetectMapTile({0.5f, 0.5f, 0}), &seaTile);
    EXPECT_EQ(map->DetectMapTile({1.5f, 0.5f, 0}), &landTile);
    EXPECT_EQ(map->DetectMapTile({5.5f, 0.5f, 0}), nullptr);
    EXPECT_FALSE(map->IsValidMapPosition({5.5f, 0.5f, 0}));
    EXPECT_FLOAT_EQ(map->GetTerrainMovementMultiplier({0.5f, 0.5f, 0}), 0.3f);
}

TEST_F(MapTileQueryTest, SpeedFactorsAreClamped) {
    struct Case {
        const char* name;
        bool hasTile;
        bool hasData;
        float speed;
        float expected;
    };
    // A missing tile or missing data gives 0.5, and a speed of zero or less counts as unset and
    // gives 1. A positive speed is raised to at least 0.05, so 0.01 becomes 0.05, while 2.0 passes
    // unchanged.
    for (const Case& c : {Case{"no tile", false, false, 0, 0.5f}, Case{"no data", true, false, 0, 0.5f},
                          Case{"zero", true, true, 0.0f, 1.0f}, Case{"negative", true, true, -1.0f, 1.0f},
                          Case{"tiny", true, true, 0.01f, 0.05f}, Case{"fast", true, true, 2.0f, 2.0f}}) {
        TileSO data;
        data.movementSpeed = c.speed;
        MapTile tile = Tile(c.hasData ? &data : nullptr, c.name);
        layers[0]->SetTile({3, 3, 0}, c.hasTile ? &tile : nullptr);
        EXPECT_FLOAT_EQ(map->GetTerrainMovementMultiplier({3.5f, 3.5f, 0}), c.expected) << c.name;
        // Validity depends on the tile alone: the case without data is still on the map, though it
        // moves at 0.5.
        EXPECT_EQ(map->IsValidMapPosition({3.5f, 3.5f, 0}), c.hasTile) << c.name;
        // The layer holds a pointer to this pass's local tile, so the cell is emptied before the
        // tile goes out of scope.
        layers[0]->SetTile({3, 3, 0}, nullptr);
    }
    // With a default tile every point is on the map and moves at its speed.
    TileSO slow;
    slow.movementSpeed = 0.7f;
    MapTile fallback = Tile(&slow, "default");
    map->defaultTile = &fallback;
    EXPECT_TRUE(map->IsValidMapPosition({100, 100, 0}));
    EXPECT_FLOAT_EQ(map->GetTerrainMovementMultiplier({100, 100, 0}), 0.7f);

    // Filled with junk values first, so the check below proves that a failed query resets its
    // output instead of leaving it as it was.
    BoundsInt bounds{1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(map->TryGetCurrentWorldCellBounds(bounds));
    EXPECT_EQ(bounds, BoundsInt{});
    EXPECT_FALSE(map->TryLoadWorld(nullptr).Success);
    // Both the loader and the world are missing here, and the message has to name the loader.
    EXPECT_EQ(map->TryLoadWorld(nullptr).Message, "MapManager: WorldLoader is not assigned.");
}

}  // namespace
}  // namespace vask::test

// ---- The map tree ----

namespace vask::test {
namespace {

class MapTreeTest : public EngineTest {};

TEST_F(MapTreeTest, ATreeTurnsOnceAndColoursItsRenderers) {
    GameObject* fresh = GameObject::Create("Tree");
    auto* tree = fresh->AddComponent<MapTree>();
    GameObject* kept = GameObject::Create("Turned Tree");
    kept->transform().SetLocalRotation(33);
    // The flag is set before the first frame, when the tree would turn, so the angle of 33 has to
    // survive.
    kept->AddComponent<MapTree>()->rotated = true;
    LogCapture log;
    Frames(1);
    EXPECT_TRUE(tree->rotated);
    // The angle is not fixed, so only its range can be checked.
    EXPECT_GE(fresh->transform().localRotation(), 0.0f);
    EXPECT_LE(fresh->transform().localRotation(), 360.0f);
    EXPECT_EQ(kept->transform().localRotation(), 33.0f);
    EXPECT_TRUE(log.Contains("Rotating tree"));

    auto* crown = GameObject::Create("Crown", &fresh->transform())->AddComponent<SpriteRenderer>();
    auto* gone = GameObject::Create("Gone", &fresh->transform())->AddComponent<SpriteRenderer>();
    tree->treeColors = {{crown, Color{0.2f, 0.7f, 0.3f, 1}}, {gone, Color::Red()}};
    // The colour list still names this renderer after it is destroyed, so applying the colours has
    // to pass over the dead entry.
    Object::Destroy(gone->gameObject());
    Frames(1);
    tree->ApplyTreeColors();
    EXPECT_EQ(crown->color, (Color{0.2f, 0.7f, 0.3f, 1}));
}

}  // namespace
}  // namespace vask::test
