// A tile layer: a sparse field of cells, each empty or holding one shared Tile, on a child object
// of a Grid. Layers are data: nothing here draws; the game builds its visuals from them. Reading,
// writing and the cell conversions work the same whether the layer's object is active or not.
//
// Storage: cells live in 64 x 64 chunks of 16-bit indices into the layer's own list of distinct
// tiles, found through a dense chunk directory per z plane, so a 1024 x 1024 layer takes 2 MiB and
// a lookup is two array reads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/math/BoundsInt.h"
#include "engine/scene/Component.h"
#include "engine/tiles/Tile.h"

namespace vask {

class Grid;

class Tilemap : public Component {
public:
    Tilemap();
    ~Tilemap() override;

    // --- Tiles -------------------------------------------------------------------------------
    const Tile* GetTile(Vector3Int cell) const;
    // The tile when it is of kind T, else nullptr (a cell of another kind reads as empty for T).
    template <class T>
    const T* GetTile(Vector3Int cell) const { return dynamic_cast<const T*>(GetTile(cell)); }
    bool HasTile(Vector3Int cell) const { return GetTile(cell) != nullptr; }
    // nullptr empties the cell.
    void SetTile(Vector3Int cell, const Tile* tile);
    // Sets every cell of the box from `tiles`, x fastest, then y, then z (nullptr entries empty
    // their cell). Refused with a warning when `tiles` holds fewer entries than the box has cells.
    void SetTilesBlock(const BoundsInt& box, std::span<const Tile* const> tiles);
    // Puts one tile (or nullptr: nothing) into every cell of the box.
    void FillBlock(const BoundsInt& box, const Tile* tile);
    void ClearAllTiles();
    // Tells readers that tiles changed in place (their data, not the cells): bumps `revision`.
    void RefreshAllTiles();

    // The smallest box holding every non-empty cell; all zero for an empty layer.
    BoundsInt cellBounds() const;
    int tileCount() const { return _tileCount; }
    // Grows with every change to the cells and with RefreshAllTiles, so readers can tell that a
    // cached view of the layer is stale.
    uint64_t revision() const { return _revision; }

    // Calls f(Vector3Int cell, const Tile* tile) for every non-empty cell in scan order: x fastest,
    // then y, then z, each ascending. The layer must not change during the walk.
    template <class F>
    void ForEachTile(F&& f) const;

    // --- Cells and positions (through this layer's transform and its grid's cell size) -------
    // The grid above this layer (its own object included); nullptr when there is none.
    Grid* layoutGrid() const;
    Vector3 cellSize() const;  // the grid's, or 1 x 1 x 0 without a grid
    Vector3Int WorldToCell(Vector3 world) const;
    Vector3 CellToWorld(Vector3Int cell) const;  // the cell's lower-left (origin) corner
    Vector3 GetCellCenterWorld(Vector3Int cell) const;

    static constexpr int ChunkShift = 6;
    static constexpr int ChunkSide = 1 << ChunkShift;
    static constexpr int MaxDistinctTiles = 65535;

private:
    struct Chunk {
        std::array<uint16_t, ChunkSide * ChunkSide> cells{};
        int count = 0;
    };
    struct Plane {
        int z = 0;
        int chunkX0 = 0, chunkY0 = 0, chunksWide = 0, chunksHigh = 0;
        std::vector<std::unique_ptr<Chunk>> chunks;  // chunksWide * chunksHigh, row by row
        int count = 0;
        Chunk* ChunkAt(int cx, int cy) const {
            int ix = cx - chunkX0, iy = cy - chunkY0;
            if (ix < 0 || iy < 0 || ix >= chunksWide || iy >= chunksHigh) return nullptr;
            return chunks[static_cast<size_t>(iy) * chunksWide + ix].get();
        }
    };

    const Plane* FindPlane(int z) const;
    Plane& EnsurePlane(int z);
    Chunk& EnsureChunk(Plane& plane, int cx, int cy);
    // 0 for nullptr; a new index for a tile not seen before; -1 when the list is full.
    int IndexOf(const Tile* tile);
    // Writes `count` cells of one row from x0; each chunk the row crosses is looked up once.
    void WriteRow(int x0, int y, int z, const Tile* const* tiles, int count);
    void NoteAdded(Vector3Int cell);
    void NoteRemoved(Vector3Int cell);
    void RecomputeBounds() const;

    std::vector<Plane> _planes;  // ascending z
    std::vector<const Tile*> _palette{nullptr};
    std::unordered_map<const Tile*, uint16_t> _paletteIndex;
    const Tile* _lastTile = nullptr;
    int _lastIndex = 0;
    int _tileCount = 0;
    uint64_t _revision = 0;
    mutable BoundsInt _bounds;
    mutable bool _boundsStale = false;
    mutable int _lastPlane = -1;
};

template <class F>
void Tilemap::ForEachTile(F&& f) const {
    if (_tileCount == 0) return;
    BoundsInt box = cellBounds();
    for (const Plane& plane : _planes) {
        if (plane.count == 0) continue;
        for (int y = box.yMin(); y < box.yMax(); ++y) {
            int cy = y >> ChunkShift;
            int row = (y & (ChunkSide - 1)) * ChunkSide;
            for (int cx = box.xMin() >> ChunkShift; cx <= (box.xMax() - 1) >> ChunkShift; ++cx) {
                const Chunk* chunk = plane.ChunkAt(cx, cy);
                if (!chunk || chunk->count == 0) continue;
                const uint16_t* cells = chunk->cells.data() + row;
                int base = cx << ChunkShift;
                for (int i = 0; i < ChunkSide; ++i)
                    if (cells[i]) f(Vector3Int{base + i, y, plane.z}, _palette[cells[i]]);
            }
        }
    }
}

}  // namespace vask
