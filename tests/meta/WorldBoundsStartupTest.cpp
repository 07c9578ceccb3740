// The real game, headless, at the edges of the loaded world: the map camera's box covers the world
// after every switch, walks end at the world's last cells, and a battle's ground takes the colour of
// the terrain under the party.
#include <gtest/gtest.h>

#include "battle/BattleFlow.h"
#include "battle/BattleManager.h"
#include "battle/BattleRosterSnapshot.h"
#include "campaign/WorldDefinitionSO.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/GameScenes.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/BoxVolume.h"
#include "engine/scene/Scene.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "map/MapTile.h"
#include "map/PlayerController.h"
#include "meta/GameTestSupport.h"
#include "meta/WorldSwitchService.h"

namespace vask::test {
namespace {

// Runs on the started game and keeps the map camera's controller and the rectangle of the world
// loaded at the start. The tests move the party or the view through the game's own calls, step
// frames, and compare the outcome with that rectangle.
class WorldBoundsStartupTest : public StartedGameTest {
protected:
    // The base class starts the game, so the controller and the map can be asked for only
    // afterwards. The area is read once, for the first world; a test that switches worlds has to
    // read the new one itself.
    void SetUp() override {
        StartedGameTest::SetUp();
        view = CameraController::Instance();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(map->TryGetCurrentWorldArea(area));
    }
    Vector3 ViewCentre() const { return view->mainCamera->transform().position(); }
    // The box the map camera is held in now, as a rectangle.
    Rect CameraBox() const {
        // With no box an empty rectangle is returned, so a missing confiner shows as a failed
        // comparison and not as a crash.
        BoxVolume* box = view->confinerBox.get();
        if (!box) return {};
        Bounds b = box->bounds();
        return {b.min().x, b.min().y, b.size().x, b.size().y};
    }
    // This checks the middle of the view and not its edges, so the picture itself may reach past
    // the world.
    void ExpectViewCentreInside(const Rect& world, const char* where) {
        Vector3 c = ViewCentre();
        EXPECT_GE(c.x, world.xMin() - 1e-3f) << where;
        EXPECT_LE(c.x, world.xMax() + 1e-3f) << where;
        EXPECT_GE(c.y, world.yMin() - 1e-3f) << where;
        EXPECT_LE(c.y, world.yMax() + 1e-3f) << where;
    }
    void WalkTo(Vector3 goal) {
        party->StartMovingTo(goal);
        // The cap ends a walk that never arrives, so the test fails on its checks and does not
        // hang.
        for (int i = 0; i < 3000 && party->IsMoving(); ++i) Frames(1);
        Frames(3);
    }

    CameraController* view = nullptr;
    Rect area;
};

TEST_F(WorldBoundsStartupTest, TheMapCameraIsHeldOverTheLoadedWorldAfterEverySwitch) {
    // The order matters: the view is compared with the party before it is dragged about. It is
    // left zoomed out and off in a corner, so in the second run it can be over the party only if
    // the world switch brought it back.
    auto expectBoxIsTheWorld = [this](const Rect& world, const char* where) {
        Rect box = CameraBox();
        EXPECT_EQ(view->confinerBox.get(), view->worldConfiner.get()) << where;
        EXPECT_NEAR(box.xMin(), world.xMin(), 1e-3f) << where;
        EXPECT_NEAR(box.yMin(), world.yMin(), 1e-3f) << where;
        EXPECT_NEAR(box.width, world.width, 1e-3f) << where;
        EXPECT_NEAR(box.height, world.height, 1e-3f) << where;
        Vector3 p = party->transform().position();
        EXPECT_NEAR(ViewCentre().x, p.x, 0.5f) << where << ": the view starts over the party";
        EXPECT_NEAR(ViewCentre().y, p.y, 0.5f) << where;
        // Dragged, zoomed out and sent to each far corner, the view stays over the world.
        view->ForceChangeCameraZoom(view->maxOrthoSize, 0);
        for (Vector2 far : {Vector2{-1e4f, -1e4f}, Vector2{1e4f, 1e4f}, Vector2{-1e4f, 1e4f}, Vector2{1e4f, -1e4f}}) {
            // The goals lie far outside on both axes, and the rig keeps its own depth. The forced
            // position further down tests a second way of moving the camera, 500 units past the
            // lower right corner.
            view->SetRigPositionClamped({far.x, far.y, view->rig->transform().position().z});
            Frames(5);
            ExpectViewCentreInside(world, where);
        }
        view->ForceChangeCameraPos({world.xMax() + 500, world.yMin() - 500}, 0);
        Frames(5);
        ExpectViewCentreInside(world, where);
    };
    expectBoxIsTheWorld(area, "default");

    const WorldDefinitionSO* europe = WorldDefinitionSO::Load("worlds/europe");
    ASSERT_NE(europe, nullptr);
    // The definition is passed by address, and this local copy stays alive until the test ends,
    // well past the switch.
    WorldDefinitionRuntime runtime = europe->ToRuntime();
    ASSERT_TRUE(WorldSwitchService::Current()->TryStartWorld(&runtime, nullptr));
    Frames(10);
    ASSERT_TRUE(WorldSwitchService::Current()->HasLoadedWorld());
    ASSERT_FALSE(WorldSwitchService::Current()->IsSwitching());
    Rect europeArea;
    ASSERT_TRUE(map->TryGetCurrentWorldArea(europeArea));
    EXPECT_FALSE(europeArea == area) << "the two worlds differ in size, so a stale box would show";
    expectBoxIsTheWorld(europeArea, "europe");
}

TEST_F(WorldBoundsStartupTest, AWalkEndsAtTheLastPointInsideTheWorld) {
    Vector2 mid = area.center();
    const float z = party->transform().position().z;
    struct Case {
        const char* name;
        Vector3 from, goal;
    };
    // The walks start two or three units inside an edge and aim hundreds of units beyond it, so
    // the world's limit must cut them short.
    const Case cases[] = {
        {"far west", {area.xMin() + 2, mid.y, z}, {area.xMin() - 300, mid.y, z}},
        {"far east", {area.xMax() - 2, mid.y, z}, {area.xMax() + 300, mid.y, z}},
        {"far south-west", {area.xMin() + 2, area.yMin() + 3, z}, {area.xMin() - 200, area.yMin() - 400, z}},
        {"far north", {mid.x, area.yMax() - 2, z}, {mid.x + 5, area.yMax() + 300, z}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        party->TeleportTo(c.from);
        Frames(2);
        WalkTo(c.goal);
        Vector3 p = party->transform().position();
        EXPECT_FALSE(party->IsMoving());
        EXPECT_TRUE(area.Contains({p.x, p.y})) << p.x << ", " << p.y;
        // It went as far as the world goes on its straight line.
        Vector3 dir = (c.goal - c.from);
        // The way covered is split into a part along the planned line and a part across it. Going
        // far west, a stop at xMin + 0.1 gives 1.9 along and 0 across. The across part would grow
        // if the party slid along the edge.
        float along = ((p - c.from).x * dir.x + (p - c.from).y * dir.y) / dir.Magnitude();
        float cross = std::abs((p - c.from).x * dir.y - (p - c.from).y * dir.x) / dir.Magnitude();
        EXPECT_GT(along, 1.5f);
        EXPECT_LT(cross, 0.05f);
        // One edge is enough. The south-west walk uses up its 3 units of y after about 1.5 of x,
        // so it ends at the lower edge with half a unit left to the west.
        bool atEdge = p.x - area.xMin() < 0.2f || area.xMax() - p.x < 0.2f || p.y - area.yMin() < 0.2f ||
                      area.yMax() - p.y < 0.2f;
        EXPECT_TRUE(atEdge) << p.x << ", " << p.y;
        ExpectViewCentreInside(area, c.name);
    }
    // Inside the world a walk over open water still reaches its point.
    Vector3 from{area.xMin() + 2, mid.y, z}, goal{area.xMin() + 0.5f, mid.y + 1, z};
    party->TeleportTo(from);
    Frames(2);
    WalkTo(goal);
    EXPECT_LT(Vector3::Distance(party->transform().position(), goal), party->arrivalEpsilon + 1e-4f);
}

TEST_F(WorldBoundsStartupTest, TheBattlefieldTakesTheColourOfTheTerrainUnderTheParty) {
    BattleManager* bm = BattleFlow::Current() ? BattleFlow::Current()->battleManager() : nullptr;
    ASSERT_NE(bm, nullptr);
    // Two points on land of different terrain colours.
    std::vector<std::pair<Vector3, Color>> points;
    const float z = party->transform().position().z;
    // The world is sampled every 3 units from half a unit inside its corner. Both loops stop once
    // two points are found.
    for (float y = area.yMin() + 0.5f; y < area.yMax() && points.size() < 2; y += 3)
        for (float x = area.xMin() + 0.5f; x < area.xMax() && points.size() < 2; x += 3) {
            const MapTile* tile = map->DetectMapTile({x, y, z});
            // Points without a tile, without tile data or with a colour the battle would not use
            // are passed over, since no tint could be expected there.
            if (!tile || !tile->tileData || !BattleManager::IsUsableTerrainColor(tile->tileData->terrainColor)) continue;
            Color c = tile->tileData->terrainColor;
            if (points.empty() || !(points[0].second == c)) points.push_back({{x, y, z}, c});
        }
    ASSERT_EQ(points.size(), 2u);
    auto knights = std::vector<GarrisonUnitPtr>{Stack(UnitClass::Knight, 5)};
    for (auto [at, colour] : points) {
        // The party has to stand on the terrain before the battle starts, as the tint is read from
        // the running battle.
        party->TeleportTo(at);
        Frames(2);
        ASSERT_TRUE(bm->StartBattle(BattleRosterSnapshot::FromGarrisonUnitsDeployable("a", knights),
                                    BattleRosterSnapshot::FromGarrisonUnitsDeployable("b", knights), "a", "b", 0));
        std::optional<Color> tint = bm->BattleTileTerrainColor();
        ASSERT_TRUE(tint.has_value());
        EXPECT_EQ(*tint, colour);
        ASSERT_NE(bm->battleMapRenderer.get(), nullptr);
        Color drawn = bm->battleMapRenderer->color;  // through the ground's colour mix
        EXPECT_NEAR(drawn.r, colour.r, 1e-3f);
        EXPECT_NEAR(drawn.g, colour.g, 1e-3f);
        EXPECT_NEAR(drawn.b, colour.b, 1e-3f);
        // The battle is called off without a result so that the second point can start one of its
        // own.
        EXPECT_TRUE(bm->CancelActiveBattleWithoutResult());
        Frames(2);
    }
}

}  // namespace
}  // namespace vask::test
