// Chunked cell storage of a tile layer and its conversions.
#include "engine/tiles/Tilemap.h"

#include <algorithm>
#include <climits>

#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"

namespace vask {

namespace {
// Stores tiles as small palette indices in square chunks, grouped by z plane, and keeps a tile
// count, a bounding box and a revision number beside them. Single, block and fill writes all go
// through WriteRow, which creates planes and chunks on demand, maps tiles to indices and updates
// the counts. Additions widen the box at once, while a removal at its edge only marks it stale,
// and the next bounds query rescans the chunks. Position conversions use this layer's own
// transform with the cell size of the grid above it.
constexpr int Mask = Tilemap::ChunkSide - 1;
}  // namespace

Tilemap::Tilemap() = default;
Tilemap::~Tilemap() = default;

const Tilemap::Plane* Tilemap::FindPlane(int z) const {
    // The remembered index is only a hint. Its range and z are checked again, so an insertion that
    // shifts the planes cannot make it return the wrong one.
    if (_lastPlane >= 0 && _lastPlane < static_cast<int>(_planes.size()) && _planes[_lastPlane].z == z)
        return &_planes[_lastPlane];
    for (size_t i = 0; i < _planes.size(); ++i)
        if (_planes[i].z == z) {
            _lastPlane = static_cast<int>(i);
            return &_planes[i];
        }
    return nullptr;
}

const Tile* Tilemap::GetTile(Vector3Int cell) const {
    const Plane* plane = FindPlane(cell.z);
    if (!plane) return nullptr;
    const Chunk* chunk = plane->ChunkAt(cell.x >> ChunkShift, cell.y >> ChunkShift);
    if (!chunk) return nullptr;
    // Shift and mask also work for negative cells: x = -1 gives chunk -1 and column 63. An empty
    // cell holds index 0, and palette entry 0 is nullptr, so it needs no test of its own.
    return _palette[chunk->cells[(cell.y & Mask) * ChunkSide + (cell.x & Mask)]];
}

Tilemap::Plane& Tilemap::EnsurePlane(int z) {
    if (const Plane* found = FindPlane(z)) return const_cast<Plane&>(*found);
    // Inserting in z order keeps the ascending order that ForEachTile relies on for its walk. The
    // insertion may move other planes, so Plane pointers taken earlier must not be used after it.
    auto at = std::lower_bound(_planes.begin(), _planes.end(), z, [](const Plane& p, int v) { return p.z < v; });
    at = _planes.insert(at, Plane{});
    at->z = z;
    _lastPlane = static_cast<int>(at - _planes.begin());
    return *at;
}

Tilemap::Chunk& Tilemap::EnsureChunk(Plane& plane, int cx, int cy) {
    if (plane.chunksWide == 0) {
        plane.chunkX0 = cx;
        plane.chunkY0 = cy;
        plane.chunksWide = plane.chunksHigh = 1;
        plane.chunks.resize(1);
    } else if (cx < plane.chunkX0 || cy < plane.chunkY0 || cx >= plane.chunkX0 + plane.chunksWide ||
               cy >= plane.chunkY0 + plane.chunksHigh) {
        // Grow the directory to cover the new chunk, with room for a few more on the side it grew,
        // so a layer filled row by row does not re-grow at every chunk.
        int x0 = plane.chunkX0, y0 = plane.chunkY0;
        int x1 = x0 + plane.chunksWide, y1 = y0 + plane.chunksHigh;
        // The spare room equals the current width or height, capped at 8 chunks. With chunks 0 to
        // 3 present, a write to chunk 4 sets x1 to 4 + 1 + 4 = 9, so the directory becomes 9 wide.
        if (cx < x0) x0 = cx - std::min(plane.chunksWide, 8);
        if (cy < y0) y0 = cy - std::min(plane.chunksHigh, 8);
        if (cx >= x1) x1 = cx + 1 + std::min(plane.chunksWide, 8);
        if (cy >= y1) y1 = cy + 1 + std::min(plane.chunksHigh, 8);
        std::vector<std::unique_ptr<Chunk>> grown(static_cast<size_t>(x1 - x0) * (y1 - y0));
        // Each chunk moves to the slot for the same absolute position in the wider directory. Only
        // the owning pointers move, so the chunks keep their addresses and cells.
        for (int y = 0; y < plane.chunksHigh; ++y)
            for (int x = 0; x < plane.chunksWide; ++x)
                grown[static_cast<size_t>(y + plane.chunkY0 - y0) * (x1 - x0) + (x + plane.chunkX0 - x0)] =
                    std::move(plane.chunks[static_cast<size_t>(y) * plane.chunksWide + x]);
        plane.chunks = std::move(grown);
        plane.chunkX0 = x0;
        plane.chunkY0 = y0;
        plane.chunksWide = x1 - x0;
        plane.chunksHigh = y1 - y0;
    }
    auto& slot = plane.chunks[static_cast<size_t>(cy - plane.chunkY0) * plane.chunksWide + (cx - plane.chunkX0)];
    if (!slot) slot = std::make_unique<Chunk>();
    return *slot;
}

int Tilemap::IndexOf(const Tile* tile) {
    if (!tile) return 0;
    if (tile == _lastTile) return _lastIndex;
    int index;
    if (auto it = _paletteIndex.find(tile); it != _paletteIndex.end()) {
        index = it->second;
    } else {
        // The palette size counts the nullptr entry, so 65535 tiles make 65536 entries and the
        // highest index, 65535, still fits 16 bits.
        if (static_cast<int>(_palette.size()) > MaxDistinctTiles) return -1;
        index = static_cast<int>(_palette.size());
        _palette.push_back(tile);
        _paletteIndex.emplace(tile, static_cast<uint16_t>(index));
    }
    _lastTile = tile;
    _lastIndex = index;
    return index;
}

// Expects the count from before the addition: the first tile of an empty layer replaces the box
// and clears the stale mark. A stale box is left alone, because the later rescan will find this
// cell anyway.
void Tilemap::NoteAdded(Vector3Int cell) {
    if (_tileCount++ == 0) {
        _bounds = BoundsInt(cell, {1, 1, 1});
        _boundsStale = false;
    } else if (!_boundsStale && !_bounds.Contains(cell)) {
        Vector3Int lo = _bounds.min(), hi = _bounds.max();
        lo = {std::min(lo.x, cell.x), std::min(lo.y, cell.y), std::min(lo.z, cell.z)};
        hi = {std::max(hi.x, cell.x + 1), std::max(hi.y, cell.y + 1), std::max(hi.z, cell.z + 1)};
        _bounds = BoundsInt(lo, hi - lo);
    }
}

// Removing a cell strictly inside the box cannot shrink it, so only edge cells cause a rescan. The
// box maximum is exclusive, hence the comparisons with max - 1.
void Tilemap::NoteRemoved(Vector3Int cell) {
    --_tileCount;
    // A cell on the edge of the box may have been the last one holding it there.
    if (!_boundsStale && (cell.x == _bounds.xMin() || cell.x == _bounds.xMax() - 1 || cell.y == _bounds.yMin() ||
                          cell.y == _bounds.yMax() - 1 || cell.z == _bounds.zMin() || cell.z == _bounds.zMax() - 1))
        _boundsStale = true;
}

void Tilemap::WriteRow(int x0, int y, int z, const Tile* const* tiles, int count) {
    const int cy = y >> ChunkShift;
    const int rowOffset = (y & Mask) * ChunkSide;
    Plane* plane = const_cast<Plane*>(FindPlane(z));
    for (int x = x0, end = x0 + count; x < end;) {
        const int cx = x >> ChunkShift;
        // Cuts the row at chunk borders: 10 cells from x = 60 become 60 to 63 and 64 to 69.
        const int segmentEnd = std::min(end, (cx + 1) << ChunkShift);
        bool anyTile = false;
        for (int i = x; i < segmentEnd && !anyTile; ++i) anyTile = tiles[i - x0] != nullptr;
        Chunk* chunk = nullptr;
        if (anyTile) {
            // Storage is created only when the segment has a tile to place, so clearing empty
            // areas allocates nothing. No other plane is inserted during the row, so the pointer
            // stays valid.
            if (!plane) plane = &EnsurePlane(z);
            chunk = &EnsureChunk(*plane, cx, cy);
        } else if (plane) {
            chunk = plane->ChunkAt(cx, cy);  // only clearing: a missing chunk has nothing to clear
        }
        if (chunk) {
            uint16_t* cells = chunk->cells.data() + rowOffset;
            int addedFirst = INT_MAX, addedLast = INT_MIN, added = 0;
            for (int i = x; i < segmentEnd; ++i) {
                const Tile* tile = tiles[i - x0];
                int index = IndexOf(tile);
                if (index < 0) {
                    Log::Error("Tilemap: {} holds {} different tiles already; tile \"{}\" not placed",
                               gameObject() ? gameObject()->name : std::string(), MaxDistinctTiles, tile->name);
                    // A refused tile leaves the cell with its former content, and the rest of the
                    // row is still written.
                    continue;
                }
                uint16_t& slot = cells[i & Mask];
                // Only changes between empty and filled affect the counts and the box. Replacing
                // one tile with another just stores the new index.
                if (slot == 0 && index != 0) {
                    if (added++ == 0) addedFirst = i;
                    addedLast = i;
                } else if (slot != 0 && index == 0) {
                    --chunk->count;
                    --plane->count;
                    NoteRemoved({i, y, z});
                }
                slot = static_cast<uint16_t>(index);
            }
            if (added) {
                chunk->count += added;
                plane->count += added;
                // The box grows by the segment's first and last new cells; the count by all of them.
                NoteAdded({addedFirst, y, z});
                if (addedLast != addedFirst) NoteAdded({addedLast, y, z});
                // NoteAdded has already counted one or two cells, so only the rest are added: 5
                // new cells give 2 + 3, and a single one gives 1 + 0.
                _tileCount += added - (addedLast != addedFirst ? 2 : 1);
            }
        }
        x = segmentEnd;
    }
}

void Tilemap::SetTile(Vector3Int cell, const Tile* tile) {
    if (cell == Grid::NoCell) return;
    WriteRow(cell.x, cell.y, cell.z, &tile, 1);
    // The revision rises even when the cell already held this tile.
    ++_revision;
}

void Tilemap::SetTilesBlock(const BoundsInt& box, std::span<const Tile* const> tiles) {
    long long cells = box.volume();
    if (cells == 0) return;
    // Checked before the first write, so a short span leaves the layer untouched instead of half
    // filled.
    if (static_cast<long long>(tiles.size()) < cells) {
        Log::Warning("Tilemap: a block of {} cells needs as many tiles, got {}; nothing set", cells, tiles.size());
        return;
    }
    const int width = box.size.x;
    size_t i = 0;
    for (int z = box.zMin(); z < box.zMax(); ++z)
        for (int y = box.yMin(); y < box.yMax(); ++y, i += static_cast<size_t>(width))
            WriteRow(box.xMin(), y, z, tiles.data() + i, width);
    ++_revision;
}

void Tilemap::FillBlock(const BoundsInt& box, const Tile* tile) {
    if (box.volume() == 0) return;
    // One row of repeated pointers serves every row of the box, so the buffer grows with the width
    // and not the volume.
    std::vector<const Tile*> row(static_cast<size_t>(box.size.x), tile);
    for (int z = box.zMin(); z < box.zMax(); ++z)
        for (int y = box.yMin(); y < box.yMax(); ++y) WriteRow(box.xMin(), y, z, row.data(), box.size.x);
    ++_revision;
}

void Tilemap::ClearAllTiles() {
    _planes.clear();
    // Entry 0 must stay nullptr, since it stands for the empty cell. The remembered tile is reset
    // as well, or its old index would point into a palette that no longer holds it.
    _palette.assign(1, nullptr);
    _paletteIndex.clear();
    _lastTile = nullptr;
    _lastIndex = 0;
    _lastPlane = -1;
    _tileCount = 0;
    _bounds = BoundsInt();
    _boundsStale = false;
    // The revision goes on rising instead of restarting, so a reader's stored number cannot match
    // again after a clear.
    ++_revision;
}

void Tilemap::RefreshAllTiles() { ++_revision; }

void Tilemap::RecomputeBounds() const {
    _boundsStale = false;
    if (_tileCount == 0) {
        _bounds = BoundsInt();
        return;
    }
    // Inverted extremes let the first filled cell set both ends. The count was above zero, so at
    // least one cell will be found.
    Vector3Int lo{INT_MAX, INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN, INT_MIN};
    for (const Plane& plane : _planes) {
        // Emptied planes and chunks stay allocated, so their counts are what keeps them out of the
        // box.
        if (plane.count == 0) continue;
        lo.z = std::min(lo.z, plane.z);
        hi.z = std::max(hi.z, plane.z + 1);
        for (int iy = 0; iy < plane.chunksHigh; ++iy)
            for (int ix = 0; ix < plane.chunksWide; ++ix) {
                const Chunk* chunk = plane.chunks[static_cast<size_t>(iy) * plane.chunksWide + ix].get();
                if (!chunk || chunk->count == 0) continue;
                // Turns chunk numbers back into cell numbers: chunk -1 starts at cell -64, so its
                // column 3 is x = -61.
                int baseX = (plane.chunkX0 + ix) << ChunkShift, baseY = (plane.chunkY0 + iy) << ChunkShift;
                for (int y = 0; y < ChunkSide; ++y) {
                    const uint16_t* row = chunk->cells.data() + y * ChunkSide;
                    int first = -1, last = -1;
                    for (int x = 0; x < ChunkSide; ++x)
                        if (row[x]) {
                            if (first < 0) first = x;
                            last = x;
                        }
                    if (first < 0) continue;
                    lo.x = std::min(lo.x, baseX + first);
                    hi.x = std::max(hi.x, baseX + last + 1);
                    lo.y = std::min(lo.y, baseY + y);
                    hi.y = std::max(hi.y, baseY + y + 1);
                }
            }
    }
    _bounds = BoundsInt(lo, hi - lo);
}

BoundsInt Tilemap::cellBounds() const {
    if (_boundsStale) RecomputeBounds();
    return _bounds;
}

Grid* Tilemap::layoutGrid() const { return gameObject() ? gameObject()->GetComponentInParent<Grid>() : nullptr; }

Vector3 Tilemap::cellSize() const {
    Grid* grid = layoutGrid();
    return grid ? grid->cellSize : Vector3{1, 1, 0};
}

Vector3Int Tilemap::WorldToCell(Vector3 world) const {
    return Grid::LocalToCell(transform().InverseTransformPoint(world), cellSize());
}

Vector3 Tilemap::CellToWorld(Vector3Int cell) const {
    return transform().TransformPoint(Grid::CellToLocal(cell, cellSize()));
}

Vector3 Tilemap::GetCellCenterWorld(Vector3Int cell) const {
    Vector3 size = cellSize();
    // Half of a zero z size adds nothing, so the centre stays on the layer's plane.
    return transform().TransformPoint(Grid::CellToLocal(cell, size) + Vector3{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f});
}

}  // namespace vask
