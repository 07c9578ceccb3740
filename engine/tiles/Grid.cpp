// Cell and position conversions of a grid.
#include "engine/tiles/Grid.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/tiles/Tilemap.h"

namespace vask {

namespace {
// The cell number of a coordinate; false when the coordinate is not finite or its cell number
// lies outside (INT_MIN, INT_MAX] (INT_MIN marks the missing cell).
bool CellOf(float coordinate, float size, int& cell) {
    if (!std::isfinite(coordinate)) return false;
    if (size == 0) {
        cell = 0;
        return true;
    }
    float number = std::floor(coordinate / size);
    if (!(number > -2147483648.0f && number < 2147483648.0f)) return false;
    cell = static_cast<int>(number);
    return true;
}
}  // namespace

Vector3 Grid::CellToLocal(Vector3Int cell, Vector3 size) {
    return {cell.x * size.x, cell.y * size.y, cell.z * size.z};
}

Vector3Int Grid::LocalToCell(Vector3 local, Vector3 size) {
    Vector3Int cell;
    if (!CellOf(local.x, size.x, cell.x) || !CellOf(local.y, size.y, cell.y) || !CellOf(local.z, size.z, cell.z))
        return NoCell;
    return cell;
}

Vector3 Grid::CellToLocal(Vector3Int cell) const { return CellToLocal(cell, cellSize); }

Vector3 Grid::CellCenterToLocal(Vector3Int cell) const {
    return CellToLocal(cell, cellSize) + Vector3{cellSize.x * 0.5f, cellSize.y * 0.5f, cellSize.z * 0.5f};
}

Vector3Int Grid::LocalToCell(Vector3 local) const { return LocalToCell(local, cellSize); }

Vector3 Grid::CellToWorld(Vector3Int cell) const { return transform().TransformPoint(CellToLocal(cell)); }

Vector3 Grid::GetCellCenterWorld(Vector3Int cell) const {
    return transform().TransformPoint(CellCenterToLocal(cell));
}

Vector3Int Grid::WorldToCell(Vector3 world) const { return LocalToCell(transform().InverseTransformPoint(world)); }

Tilemap* Grid::CreateLayer(const std::string& name) {
    GameObject* child = GameObject::Create(name, &transform());
    return child->AddComponent<Tilemap>();
}

}  // namespace vask
