// A grid of equal cells placed by its object's transform. Its tile layers (Tilemap) are child
// objects; cell (x, y, z) covers local x in [x, x+1) * cellSize.x and y in [y, y+1) * cellSize.y.
#pragma once

#include <climits>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vask {

class Tilemap;
class GameObject;

class Grid : public Component {
public:
    // The cell of a position that has none: a coordinate that is not finite, or whose cell number
    // lies past the range of int. No layer holds a tile there: reading gives none, writing is ignored.
    static constexpr Vector3Int NoCell{INT_MIN, INT_MIN, INT_MIN};

    // Size of one cell in local units. A z size of 0 puts every cell on the plane z = 0.
    Vector3 cellSize{1, 1, 0};

    // Local positions of a cell's lower-left (origin) corner and of its centre, and back.
    Vector3 CellToLocal(Vector3Int cell) const;
    Vector3 CellCenterToLocal(Vector3Int cell) const;
    Vector3Int LocalToCell(Vector3 local) const;

    // The same through this grid's own transform.
    Vector3 CellToWorld(Vector3Int cell) const;
    Vector3 GetCellCenterWorld(Vector3Int cell) const;
    Vector3Int WorldToCell(Vector3 world) const;

    // Makes a new child object named `name` with an empty tile layer, as the last child.
    Tilemap* CreateLayer(const std::string& name);

    // Cell maths with an explicit cell size (a layer without a grid uses 1 x 1 x 0).
    static Vector3 CellToLocal(Vector3Int cell, Vector3 cellSize);
    static Vector3Int LocalToCell(Vector3 local, Vector3 cellSize);
};

}  // namespace vask
