// Cell fixtures for the map tests drawn as ASCII art: '#' (or any letter) is an occupied cell, '.' an
// empty one; the first string is the top row and y counts upwards from the last.
#pragma once

#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace vask::test {

// Occupied cells in scan order (x fastest, then y), optionally only those drawn with `only`.
inline std::vector<Vector3Int> CellsOf(const std::vector<std::string>& rows, char only = 0, Vector2Int origin = {}) {
    std::vector<Vector3Int> cells;
    int h = static_cast<int>(rows.size());
    for (int y = 0; y < h; ++y) {
        const std::string& row = rows[static_cast<size_t>(h - 1 - y)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            char c = row[static_cast<size_t>(x)];
            if (c == '.' || c == ' ') continue;
            if (only && c != only) continue;
            cells.push_back({origin.x + x, origin.y + y, 0});
        }
    }
    return cells;
}

inline std::string Describe(const std::vector<Vector2Int>& loop) {
    std::string s;
    for (Vector2Int p : loop) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

}  // namespace vask::test
