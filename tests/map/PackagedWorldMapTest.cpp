// The packaged world pictures load into the map's four layers, and every settlement and spawn
// position of each world stands on open land.
#include <gtest/gtest.h>

#include "MapTestSupport.h"
#include "campaign/WorldDefinitionSO.h"
#include "map/MapGridSO.h"

namespace vask {
namespace {

// Loads each packaged world through the real loader, then looks up the cell under each settlement
// and under the player's spawn. The fixture provides the scene, and the test replaces its grid
// size, origin offset and tile table with the packaged ones before loading, since these decide
// where tiles land and which ones are used. A place passes if the base layer has a tile there and
// the topmost map tile is not water or mountain.
class PackagedWorldMapTest : public test::MapLoaderTest {};

TEST_F(PackagedWorldMapTest, SettlementsAndSpawnsStandOnLand) {
    const MapGridSO* gridData = MapGridSO::Load();
    ASSERT_NE(gridData, nullptr);
    grid->cellSize = gridData->cellSize;
    loader->originOffset = gridData->originOffset;
    loader->worldVisuals = WorldVisuaLoaderSO::Load("Map/WorldVisuals");
    ASSERT_NE(loader->worldVisuals, nullptr);
    for (const auto& group : loader->worldVisuals->tileDefinitions)
        for (const ColorTileDefinition& d : group) {
            // The ground check further down reads the tile's data without testing for null, so a
            // definition lacking a tile or its data stops the test here.
            ASSERT_NE(d.tile, nullptr);
            ASSERT_NE(d.tile->tileData, nullptr) << d.tile->name;
            EXPECT_NE(d.tile->tileData->type, TileType::None) << d.tile->name;
        }

    for (const char* worldName : {"worlds/default", "worlds/europe"}) {
        const WorldDefinitionSO* definition = WorldDefinitionSO::Load(worldName);
        ASSERT_NE(definition, nullptr) << worldName;
        ASSERT_NE(definition->settlementLayout, nullptr) << worldName;
        WorldDefinitionRuntime world = definition->ToRuntime();
        WorldLoadResult result = loader->TryLoadWorld(&world);
        ASSERT_TRUE(result.Success) << result.Message;
        // Guards against a picture that loads without error but paints almost nothing.
        EXPECT_GT(Layer(0)->tileCount(), 1000) << worldName;

        std::vector<std::pair<std::string, Vector3>> places;
        for (const auto& e : definition->settlementLayout->entries) places.push_back({e.settlementDataName, e.position});
        places.push_back({"the spawn position", definition->playerSpawnPosition});
        if (std::string(worldName) == "worlds/default") {
            // The 50 settlements plus the spawn position.
            EXPECT_EQ(places.size(), 51u);
        }
        for (const auto& [what, position] : places) {
            Vector3Int cell = Layer(0)->WorldToCell(position);
            ASSERT_TRUE(Layer(0)->HasTile(cell)) << worldName << ": " << what << " stands in the sea";
            // The top layer's tile decides what the ground is, as the map's tile lookup does.
            const MapTile* top = nullptr;
            // Goes from the alpha layer down to the red one and stops at the first map tile, so a
            // river painted over land counts as river.
            for (int channel = 3; channel >= 0 && !top; --channel) top = Layer(channel)->GetTile<MapTile>(cell);
            ASSERT_NE(top, nullptr);
            TileType type = top->tileData->type;
            EXPECT_TRUE(type != TileType::River && type != TileType::Ocean && type != TileType::Mountains)
                << worldName << ": " << what << " stands on " << top->name;
        }
    }
}

}  // namespace
}  // namespace vask
