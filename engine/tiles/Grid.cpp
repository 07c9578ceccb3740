// Cell and position conversions of a grid.
#include "engine/tiles/Grid.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/tiles/Tilemap.h"

namespace vask {

namespace {
int CellOf(float coordinate, float size) {
    if (size == 0) return 0;
    return static_cast<int>(std::floor(coordinate / size));
}
}  // namespace

Vector3 Grid::CellToLocal(Vector3Int cell, Vector3 size) {
    return {cell.x * size.x, cell.y * size.y, cell.z * size.z};
}

Vector3Int Grid::LocalToCell(Vector3 local, Vector3 size) {
    return {CellOf(local.x, size.x), CellOf(local.y, size.y), CellOf(local.z, size.z)};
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
