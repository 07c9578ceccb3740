// An integer box of cells: a corner position and a size per axis, the upper end exclusive.
#pragma once

#include <algorithm>

#include "engine/math/Math.h"

namespace vask {

struct BoundsInt {
    Vector3Int position;  // the lowest cell
    Vector3Int size;      // cells per axis; the box holds position .. position + size - 1

    constexpr BoundsInt() = default;
    constexpr BoundsInt(Vector3Int position_, Vector3Int size_) : position(position_), size(size_) {}
    constexpr BoundsInt(int x, int y, int z, int sizeX, int sizeY, int sizeZ)
        : position{x, y, z}, size{sizeX, sizeY, sizeZ} {}
    constexpr bool operator==(const BoundsInt&) const = default;

    constexpr int xMin() const { return std::min(position.x, position.x + size.x); }
    constexpr int yMin() const { return std::min(position.y, position.y + size.y); }
    constexpr int zMin() const { return std::min(position.z, position.z + size.z); }
    constexpr int xMax() const { return std::max(position.x, position.x + size.x); }
    constexpr int yMax() const { return std::max(position.y, position.y + size.y); }
    constexpr int zMax() const { return std::max(position.z, position.z + size.z); }
    constexpr Vector3Int min() const { return {xMin(), yMin(), zMin()}; }
    constexpr Vector3Int max() const { return {xMax(), yMax(), zMax()}; }
    // Cells in the box; 0 when any side is empty or negative.
    constexpr long long volume() const {
        return size.x > 0 && size.y > 0 && size.z > 0
                   ? static_cast<long long>(size.x) * size.y * size.z
                   : 0;
    }
    constexpr bool Contains(Vector3Int c) const {
        return c.x >= xMin() && c.x < xMax() && c.y >= yMin() && c.y < yMax() && c.z >= zMin() && c.z < zMax();
    }
};

}  // namespace vask
