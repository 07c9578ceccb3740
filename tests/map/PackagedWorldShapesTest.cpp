// The packaged world pictures turn into terrain shapes: every island of every layer gets its
// outline inside the trace limit, a shape per profile of its terrain, and a fill that covers its
// cells (and the holes inside them) exactly.
#include <gtest/gtest.h>

#include "MapTestSupport.h"
#include "campaign/WorldDefinitionSO.h"
#include "engine/platform/Log.h"
#include "engine/shapes/SpriteShape.h"
#include "map/MapGridSO.h"
#include "map/TileIslandGeometry.h"
#include "map/TilemapToSpriteShapeGenerator.h"

namespace vask {
namespace {

double FillArea(const Mesh& m) {
    double total = 0;
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        Vector3 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]], c = m.vertices[m.triangles[i + 2]];
        total += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
    }
    return total;
}

// Cells an island's shape must cover: its own and every empty cell it closes in.
int CoveredCells(const std::vector<Vector3Int>& island) {
    int minX = island[0].x, minY = island[0].y, maxX = minX, maxY = minY;
    for (const Vector3Int& c : island) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    CellMask occupied{minX - 1, minY - 1, maxX - minX + 3, maxY - minY + 3, {}};
    occupied.marks.assign(static_cast<size_t>(occupied.width) * occupied.height, 0);
    for (const Vector3Int& c : island)
        occupied.marks[static_cast<size_t>(c.y - occupied.minY) * occupied.width + (c.x - occupied.minX)] = 1;
    CellMask exterior = TileIslandGeometry::FloodFillExteriorEmpty(occupied, minX - 1, minY - 1, maxX + 1, maxY + 1);
    return occupied.width * occupied.height - exterior.Count();
}

class PackagedWorldShapesTest : public test::MapLoaderTest {};

TEST_F(PackagedWorldShapesTest, EveryIslandOfBothWorldsBecomesItsShapes) {
    const MapGridSO* gridData = MapGridSO::Load();
    ASSERT_NE(gridData, nullptr);
    grid->cellSize = gridData->cellSize;
    loader->originOffset = gridData->originOffset;
    loader->worldVisuals = WorldVisuaLoaderSO::Load("Map/WorldVisuals");
    ASSERT_NE(loader->worldVisuals, nullptr);
    float cellArea = grid->cellSize.x * grid->cellSize.y;

    auto* generator = GameObject::Create("Terrain Shapes")->AddComponent<TilemapToSpriteShapeGenerator>();
    generator->generateOnStart = false;
    generator->octalinearize = false;  // exact cell outlines, so the fills can be checked cell for cell

    for (const char* worldName : {"worlds/default", "worlds/europe"}) {
        const WorldDefinitionSO* definition = WorldDefinitionSO::Load(worldName);
        ASSERT_NE(definition, nullptr) << worldName;
        WorldDefinitionRuntime world = definition->ToRuntime();
        WorldLoadResult result = loader->TryLoadWorld(&world);
        ASSERT_TRUE(result.Success) << result.Message;

        std::vector<Tilemap*> layers;
        for (int channel = 0; channel < 4; ++channel) layers.push_back(Layer(channel));
        // What each layer's islands must give: shapes in order, each covering its island's cells.
        std::vector<double> expectedAreas;
        int islands = 0;
        for (Tilemap* layer : layers) {
            generator->tilemap = layer;
            for (const auto& island : TileIslandGeometry::FindIslands(generator->GetOccupiedCells(*layer))) {
                ++islands;
                const MapTile* tile = generator->DetectMapTile(island);
                ASSERT_NE(tile, nullptr) << worldName;
                size_t profiles = generator->GetSpriteShapeProfiles(tile->tileData).size();
                EXPECT_GE(profiles, 1u) << worldName << ": " << tile->name << " names no profile that loads";
                for (size_t k = 0; k < profiles; ++k) expectedAreas.push_back(CoveredCells(island) * cellArea);
            }
        }
        EXPECT_GT(islands, 10) << worldName;

        LogCapture log;
        for (int pass = 0; pass < 2; ++pass) {
            for (Tilemap* layer : layers) layer->gameObject()->SetActive(true);
            generator->octalinearize = pass == 1;
            generator->GenerateFromTileData(layers);
            std::vector<GameObject*> shapes;
            for (Transform* t : generator->transform().children())
                if (!t->gameObject()->isDestroying()) shapes.push_back(t->gameObject());
            ASSERT_EQ(shapes.size(), expectedAreas.size()) << worldName << (pass ? " with 45-degree edges" : "");
            for (size_t i = 0; i < shapes.size(); ++i) {
                auto* shape = shapes[i]->GetComponent<SpriteShapeController>();
                EXPECT_TRUE(shape->fillIsClean()) << worldName << " " << shapes[i]->name;
                double area = FillArea(*shape->fillMesh());
                if (pass == 0) {
                    EXPECT_NEAR(area, expectedAreas[i], 1e-3 * expectedAreas[i]) << worldName << " " << shapes[i]->name;
                } else {
                    // A 45-degree edge cuts half a cell off at each outside corner of its staircase and
                    // adds half a cell at each inside corner.
                    EXPECT_NEAR(area, expectedAreas[i], 0.5 * expectedAreas[i] + cellArea) << worldName << " " << shapes[i]->name;
                }
            }
            Engine::StepFrames(1);
        }
        EXPECT_FALSE(log.Contains("safety limit")) << worldName << ": an outline is longer than the trace limit";
        EXPECT_FALSE(log.Contains("crosses itself")) << worldName;
    }
}

}  // namespace
}  // namespace vask
