// Tile layers: cell storage against a plain reference, blocks, bounds, scan order and the cell
// conversions of a scaled, moved grid.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "engine/math/Random.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"

namespace vask {
namespace {

// Writes tiles to a Tilemap and reads them back by cell, block, bounds, walk and world position.
// The random test repeats every edit on a std::map and compares the two at the end; the others use
// values worked out by hand. Layers are created under a Grid, whose cell size and transform decide
// which cell a world position falls in. Tiles are compared by address, so the fixture owns them
// for the whole test, and this second tile type lets typed lookups tell one kind from another.
class OtherTile : public Tile {
public:
    using Tile::Tile;
    int weight = 0;
};

class TilemapTest : public test::EngineTest {
protected:
    // The cell size has z = 0 by default: the cells are flat, and a position's height does not
    // select a cell.
    Grid* MakeGrid(Vector3 cellSize = {1, 1, 0}) {
        GameObject* go = GameObject::Create("Grid");
        Grid* grid = go->AddComponent<Grid>();
        grid->cellSize = cellSize;
        return grid;
    }
    Tile sea{"sea"}, land{"land"};
    OtherTile hill{"hill"};
};

using CellKey = std::tuple<int, int, int>;

TEST_F(TilemapTest, RandomEditsMatchAPlainMapAcrossChunkEdges) {
    Tilemap* layer = MakeGrid()->CreateLayer("Layer");
    std::map<CellKey, const Tile*> expected;
    // Null is one of the four choices, so about a quarter of the random writes empty their cell.
    const Tile* kinds[] = {nullptr, &sea, &land, &hill};
    Random random(7);
    for (int step = 0; step < 20000; ++step) {
        // A span over chunk borders on both sides of zero, and two z planes.
        Vector3Int cell{random.Range(-140, 140), random.Range(-70, 200), random.Range(0, 2) * 3 - 1};
        // The upper end of Range is exclusive, giving indices 0 to 3 for the four entries.
        const Tile* tile = kinds[random.Range(0, 4)];
        layer->SetTile(cell, tile);
        // The map keeps occupied cells only, so its size can be compared directly with tileCount.
        if (tile) expected[{cell.x, cell.y, cell.z}] = tile;
        else expected.erase({cell.x, cell.y, cell.z});
        if (step % 50 == 0) {
            // A block across chunk edges, with empty entries among the tiles.
            BoundsInt box({random.Range(-150, 100), random.Range(-80, 190), random.Range(0, 2) * 3 - 1},
                          {random.Range(1, 90), random.Range(1, 4), 1});
            std::vector<const Tile*> tiles(static_cast<size_t>(box.volume()));
            for (auto& t : tiles) t = kinds[random.Range(0, 4)];
            layer->SetTilesBlock(box, tiles);
            // The block's entries run along x first and then y; the box is one plane deep, so z
            // needs no loop.
            size_t i = 0;
            for (int y = box.yMin(); y < box.yMax(); ++y)
                for (int x = box.xMin(); x < box.xMax(); ++x, ++i) {
                    if (tiles[i]) expected[{x, y, box.position.z}] = tiles[i];
                    else expected.erase({x, y, box.position.z});
                }
        }
        if (step % 997 == 0) {
            // Clear a strip so that the box must shrink.
            for (int y = -70; y < 200; ++y) {
                // The random cells use two planes, 0 * 3 - 1 = -1 and 1 * 3 - 1 = 2; this strip
                // empties one column in the lower one.
                layer->SetTile({-139, y, -1}, nullptr);
                expected.erase({-139, y, -1});
            }
        }
    }
    ASSERT_EQ(layer->tileCount(), static_cast<int>(expected.size()));
    // Starts inside out, with the low corner far above and the high corner far below every cell
    // used, so the first tile replaces both.
    Vector3Int lo{1 << 30, 1 << 30, 1 << 30}, hi{-(1 << 30), -(1 << 30), -(1 << 30)};
    for (auto& [key, tile] : expected) {
        auto [x, y, z] = key;
        ASSERT_EQ(layer->GetTile({x, y, z}), tile) << x << "," << y << "," << z;
        lo = {std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z)};
        // The upper corner is exclusive, hence the added 1; the size is then simply hi - lo.
        hi = {std::max(hi.x, x + 1), std::max(hi.y, y + 1), std::max(hi.z, z + 1)};
    }
    EXPECT_EQ(layer->cellBounds(), BoundsInt(lo, hi - lo));
    // The walk visits exactly the stored cells, x fastest, then y, then z.
    std::vector<CellKey> walked;
    layer->ForEachTile([&](Vector3Int c, const Tile* t) {
        // A visited cell that the map does not hold makes at() throw, so a stray visit fails the
        // test as well.
        EXPECT_EQ(expected.at({c.x, c.y, c.z}), t);
        // Stored as z, y, x because tuples compare from the first element on; with that order the
        // walk is right exactly when the list is sorted.
        walked.push_back({c.z, c.y, c.x});
    });
    ASSERT_EQ(walked.size(), expected.size());
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
    // Cells never written read as empty, also far outside the stored chunks.
    for (Vector3Int c : {Vector3Int{100000, 0, 0}, Vector3Int{-100000, -100000, -1}, Vector3Int{0, 0, 7}})
        EXPECT_FALSE(layer->HasTile(c));
}

TEST_F(TilemapTest, KindsBoundsAndClearing) {
    Tilemap* layer = MakeGrid()->CreateLayer("Layer");
    EXPECT_EQ(layer->cellBounds(), BoundsInt());
    layer->SetTile({-3, 2, 0}, &hill);
    layer->SetTile({5, -1, 0}, &land);
    // The box spans both cells inclusively: x from -3 to 5 is 9 cells, y from -1 to 2 is 4, and z
    // is one plane.
    EXPECT_EQ(layer->cellBounds(), BoundsInt(-3, -1, 0, 9, 4, 1));
    EXPECT_EQ(layer->GetTile<OtherTile>({-3, 2, 0}), &hill);
    EXPECT_EQ(layer->GetTile<OtherTile>({5, -1, 0}), nullptr);  // a tile of another kind
    EXPECT_EQ(layer->GetTile({5, -1, 0}), &land);
    layer->SetTile({-3, 2, 0}, nullptr);
    // Removing a tile at the edge shrinks the box to the single cell that is left.
    EXPECT_EQ(layer->cellBounds(), BoundsInt(5, -1, 0, 1, 1, 1));
    layer->SetTile({5, -1, 0}, nullptr);
    EXPECT_EQ(layer->cellBounds(), BoundsInt());
    EXPECT_EQ(layer->tileCount(), 0);
    layer->FillBlock(BoundsInt(0, 0, 0, 3, 3, 1), &sea);
    uint64_t before = layer->revision();
    layer->ClearAllTiles();
    EXPECT_GT(layer->revision(), before);
    EXPECT_EQ(layer->tileCount(), 0);
    EXPECT_FALSE(layer->HasTile({1, 1, 0}));
    EXPECT_EQ(layer->cellBounds(), BoundsInt());
    // Read again, since clearing has already raised the number. Refreshing must raise it too, even
    // though no tile changes.
    before = layer->revision();
    layer->RefreshAllTiles();
    EXPECT_GT(layer->revision(), before);
}

TEST_F(TilemapTest, BlocksRunXFastestThenYThenZ) {
    Tilemap* layer = MakeGrid()->CreateLayer("Layer");
    // With a box of 2 x 2 x 2 the entry for a cell is dx + 2 * dy + 4 * dz, counted from the box's
    // corner. Cell (1,0,1) has offsets 1, 1, 1 and takes entry 7, the hill.
    const Tile* tiles[] = {&sea, &land, nullptr, &hill, &land, &sea, &hill, &hill};
    layer->SetTile({1, 0, 0}, &hill);  // a null entry empties its cell
    layer->SetTilesBlock(BoundsInt(0, -1, 0, 2, 2, 2), tiles);
    EXPECT_EQ(layer->GetTile({0, -1, 0}), &sea);
    EXPECT_EQ(layer->GetTile({1, -1, 0}), &land);
    EXPECT_EQ(layer->GetTile({0, 0, 0}), nullptr);
    EXPECT_EQ(layer->GetTile({1, 0, 0}), &hill);
    EXPECT_EQ(layer->GetTile({0, -1, 1}), &land);
    EXPECT_EQ(layer->GetTile({1, 0, 1}), &hill);
    // Eight entries less the one null.
    EXPECT_EQ(layer->tileCount(), 7);
    // Too few tiles for the box: nothing changes.
    layer->SetTilesBlock(BoundsInt(10, 10, 0, 3, 3, 1), std::span<const Tile* const>(tiles, 8));
    EXPECT_FALSE(layer->HasTile({10, 10, 0}));
    layer->FillBlock(BoundsInt(-64, -64, 0, 130, 2, 1), &sea);
    EXPECT_EQ(layer->GetTile({65, -63, 0}), &sea);
    // The strip covers x from -64 to 65, which is 130 cells. The first block still reaches y = 0
    // and z = 1, giving 65 rows and 2 planes; a tile left by the refused block would have
    // stretched y further.
    EXPECT_EQ(layer->cellBounds(), BoundsInt(-64, -64, 0, 130, 65, 2));
}

TEST_F(TilemapTest, CellConversionsFollowTheGridAndLayerTransforms) {
    Grid* grid = MakeGrid({0.5f, 0.25f, 0});
    grid->transform().SetPosition({10, -4, 0});
    Tilemap* layer = grid->CreateLayer("Layer");
    layer->transform().SetLocalPosition({1, 0, 0});  // the layer itself sits one unit to the right
    struct Case { Vector3 world; Vector3Int cell; };
    // The layer's origin is at (11,-4). 11.49 is 0.98 cells along and stays in cell 0, while 11.5
    // is exactly on the border and belongs to cell 1. Just below the origin, 10.99 rounds down to
    // -1, not towards 0. The last case shows that a world z of 3 is ignored.
    for (Case c : {Case{{11, -4, 0}, {0, 0, 0}}, {{11.49f, -3.76f, 0}, {0, 0, 0}}, {{11.5f, -3.75f, 0}, {1, 1, 0}},
                   {{10.99f, -4.01f, 0}, {-1, -1, 0}}, {{9, -5, 3}, {-4, -4, 0}}}) {
        EXPECT_EQ(layer->WorldToCell(c.world), c.cell) << c.world.x << "," << c.world.y;
    }
    // 11 + 3 * 0.5 = 12.5 and -4 - 2 * 0.25 = -4.5, the cell's lower left corner; the centre is
    // half a cell further, by 0.25 and 0.125.
    EXPECT_EQ(layer->CellToWorld({3, -2, 0}), Vector3(12.5f, -4.5f, 0));
    EXPECT_EQ(layer->GetCellCenterWorld({3, -2, 0}), Vector3(12.75f, -4.375f, 0));
    // The grid's own conversion leaves out the layer's offset, so the same cell lies one unit
    // further left.
    EXPECT_EQ(grid->CellToWorld({3, -2, 0}), Vector3(11.5f, -4.5f, 0));
    EXPECT_EQ(grid->WorldToCell({11.6f, -4.4f, 0}), (Vector3Int{3, -2, 0}));
    // A scaled grid object scales its cells.
    grid->transform().SetLocalScale({2, 2, 1});
    // The scale applies to the layer's offset as well as to the cell: 10 + 2 * (1 + 0.5) = 13 and
    // -4 + 2 * 0.25 = -3.5.
    EXPECT_EQ(layer->CellToWorld({1, 1, 0}), Vector3(13, -3.5f, 0));
    EXPECT_EQ(layer->WorldToCell({13.01f, -3.49f, 0}), (Vector3Int{1, 1, 0}));
    // A layer without a grid uses cells of one unit.
    Tilemap* loose = GameObject::Create("Loose")->AddComponent<Tilemap>();
    EXPECT_EQ(loose->WorldToCell({-0.5f, 2.5f, 0}), (Vector3Int{-1, 2, 0}));
    EXPECT_EQ(loose->GetCellCenterWorld({-1, 2, 0}), Vector3(-0.5f, 2.5f, 0));
}

// A saved or computed position can be anything: what has no cell number maps to no cell.
TEST_F(TilemapTest, PositionsThatAreNotFiniteOrPastTheCellRangeHaveNoCell) {
    Grid* grid = MakeGrid({0.5f, 0.5f, 0});
    Tilemap* layer = grid->CreateLayer("Layer");
    // These 16 tiles surround cell zero, so a conversion that fell back to zero would find land
    // and fail the null check below.
    layer->FillBlock(BoundsInt(-2, -2, 0, 4, 4, 1), &land);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* name; Vector3 world; };
    // Cells are half a unit wide, so cell numbers are twice the world value: 1073741824 gives
    // 2147483648, one more than an int can hold. A z that is not a number is refused too, although
    // a finite z has no effect on the cell.
    for (Case c : {Case{"past 2^63", {9.223372e18f, 9.223372e18f, 0}}, {"far below", {-2e9f, 0, 0}},
                   {"just past the cell range", {1073741824.0f, 0, 0}},
                   {"the missing cell's number", {-1073741824.0f, 0, 0}}, {"infinite", {inf, 0, 0}},
                   {"minus infinite", {0, -inf, 0}}, {"not a number", {nan, 0, 0}}, {"z not a number", {0, 0, nan}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layer->WorldToCell(c.world), Grid::NoCell);
        EXPECT_EQ(grid->WorldToCell(c.world), Grid::NoCell);
        EXPECT_EQ(layer->GetTile(layer->WorldToCell(c.world)), nullptr);
    }
    // The last cells of the range are cells; the missing cell holds no tile even when written.
    EXPECT_EQ(layer->WorldToCell({-1073741696.0f, 0, 0}), (Vector3Int{-2147483392, 0, 0}));
    // The largest float below 1073741824, so this is the last position on this side that still has
    // a cell.
    EXPECT_EQ(layer->WorldToCell({1073741760.0f, 0, 0}), (Vector3Int{2147483520, 0, 0}));
    layer->SetTile(Grid::NoCell, &sea);
    EXPECT_EQ(layer->GetTile(Grid::NoCell), nullptr);
    // Still the 16 tiles of the block: the write to the missing cell was dropped.
    EXPECT_EQ(layer->tileCount(), 16);
}

TEST_F(TilemapTest, AnInactiveLayerReadsAndWritesLikeAnActiveOne) {
    Grid* grid = MakeGrid({2, 2, 0});
    Tilemap* layer = grid->CreateLayer("Layer");
    layer->SetTile({1, 1, 0}, &land);
    // Only the grid's object is switched off; the layer becomes inactive through its parent, and
    // storage, bounds and conversions must go on working.
    grid->gameObject()->SetActive(false);
    EXPECT_FALSE(layer->gameObject()->activeInHierarchy());
    EXPECT_EQ(layer->GetTile({1, 1, 0}), &land);
    layer->SetTile({2, 1, 0}, &sea);
    EXPECT_EQ(layer->cellBounds(), BoundsInt(1, 1, 0, 2, 1, 1));
    // Cells are 2 units wide here: 3.5 / 2 = 1.75 and 2.5 / 2 = 1.25, both rounding down to 1.
    EXPECT_EQ(layer->WorldToCell({3.5f, 2.5f, 0}), (Vector3Int{1, 1, 0}));
    EXPECT_EQ(layer->layoutGrid(), grid);
}

}  // namespace
}  // namespace vask
