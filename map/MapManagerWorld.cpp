// The map runtime's world loading and the tile and terrain-speed questions about a world point.
#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/tiles/Grid.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapManager.h"
#include "map/MapTile.h"
#include "map/SpriteShapeSmoother.h"
#include "map/TilemapToSpriteShapeGenerator.h"
#include "map/WorldLoadResult.h"
#include "map/WorldLoader.h"
#include "map/ZoomFade.h"

namespace vask {

// Visuals are rebuilt only after a successful load, and the loader's result is returned unchanged
// so the caller can read the failure message. Nothing is torn down here: ClearCurrentWorldRuntime
// is a separate call.
WorldLoadResult MapManager::TryLoadWorld(const WorldDefinitionRuntime* world) {
    WorldLoader* loader = worldLoader.get();
    if (!loader) return WorldLoadResult::Fail("MapManager: WorldLoader is not assigned.");
    WorldLoadResult result = loader->TryLoadWorld(world);
    if (result.Success) RebuildMapRuntimeVisuals();
    return result;
}

void MapManager::LoadWorld(const std::string& worldFolder) {
    WorldLoader* loader = worldLoader.get();
    if (!loader) {
        Log::Warning("MapManager: WorldLoader is not assigned.");
        return;
    }
    // Set before loading and not put back if the load fails. With no return value, failures of
    // this entry point reach only the log.
    loader->saveFolderName = worldFolder;
    WorldLoadResult result = loader->TryLoadWorldFromPng(worldFolder, "world_map.png");
    if (result.Success) RebuildMapRuntimeVisuals();
    else Log::Warning(result.Message);
}

// The smoother rounds every new shape's corners, so the shapes are built (meshes and collider)
// once, from the rounded splines, instead of once as generated and again when rounded.
void MapManager::RebuildMapRuntimeVisuals() {
    // Must come first: the generator reads the cached layers, which still describe the previous
    // state until refilled.
    FillGridLayers();
    TilemapToSpriteShapeGenerator* generator = tilemapToSpriteShapeGenerator.get();
    SpriteShapeSmoother* smoother = spriteShapeSmoother.get();
    if (generator) {
        bool buildOnCreate = generator->buildShapesOnCreate;
        // Building is held back only when a smoother will follow. With the setting on and a
        // smoother present, generation runs with it off; without a smoother, the shapes are built
        // as they are created.
        generator->buildShapesOnCreate = buildOnCreate && !smoother;
        generator->GenerateFromTileData(tilemaps);
        // Restored before the smoothing step, whose check below must see the configured value and
        // not the temporary one.
        generator->buildShapesOnCreate = buildOnCreate;
    }
    if (smoother) {
        smoother->ProcessChildSpriteShapes();
        if (generator && generator->buildShapesOnCreate) {
            std::vector<SpriteShapeController*> shapes;
            // Searches the smoother's assigned parent, or its own object when none is assigned.
            if (GameObject* root = smoother->parentObject ? smoother->parentObject.get() : smoother->gameObject())
                root->GetComponentsInChildren(shapes, smoother->includeInactive);
            for (SpriteShapeController* shape : shapes) {
                if (shape->gameObject()->isDestroying()) continue;  // the last world's, going at the frame's end
                shape->RefreshSpriteShape();
                shape->BakeCollider();
            }
        }
    }
    // Last, because it attaches to shapes that must already exist.
    FadeTerrainDetailWithZoom();
}

void MapManager::FadeTerrainDetailWithZoom() {
    GameObject* shapes = generatedShapes.get();
    if (!shapes || zoomFadedShapeProfiles.empty()) return;
    for (Transform* child : shapes->transform().children()) {
        auto* shape = child->gameObject()->GetComponent<SpriteShapeController>();
        const SpriteShapeProfile* profile = shape ? shape->spriteShape : nullptr;
        if (!profile || std::find(zoomFadedShapeProfiles.begin(), zoomFadedShapeProfiles.end(), profile->name) ==
                            zoomFadedShapeProfiles.end())
            continue;
        // Makes repeated calls harmless: a shape that has its fade keeps it, along with the values
        // it was given then.
        if (child->gameObject()->GetComponent<ZoomFade>()) continue;
        auto* fade = child->gameObject()->AddComponent<ZoomFade>();
        fade->fadeStartZoom = terrainDetailFadeStartZoom;
        fade->fadeRange = terrainDetailFadeRange;
        // Called once both values are set, so the refresh works from them and not from the
        // component's defaults.
        fade->Refresh();
    }
}

const MapTile* MapManager::DetectMapTile(Vector3 worldPos) const {
    // Runs from the last layer to the first; with three layers it visits 2, 1, 0, and with none it
    // falls straight through to defaultTile, which may be null.
    for (size_t i = tilemaps.size(); i-- > 0;) {
        const Tilemap* layer = tilemaps[i];
        if (!layer || layer->isDestroying()) continue;
        if (const MapTile* tile = layer->GetTile<MapTile>(layer->WorldToCell(worldPos))) return tile;
    }
    return defaultTile;
}

float MapManager::GetTerrainMovementMultiplier(Vector3 worldPos) const {
    const MapTile* tile = DetectMapTile(worldPos);
    // No tile, or a tile without data, gives half speed. Otherwise zero or a negative speed counts
    // as unset and becomes 1, and small positive speeds are raised to 0.05: 0 gives 1, 0.02 gives
    // 0.05, 1.5 stays 1.5. The result is therefore always above zero.
    if (!tile || !tile->tileData) return 0.5f;
    float speed = tile->tileData->movementSpeed;
    if (speed <= 0.0f) speed = 1.0f;
    return std::max(speed, 0.05f);
}

bool MapManager::TryGetCurrentWorldArea(Rect& area) const {
    BoundsInt cells;
    // The first grid converts cells to world points for the whole map, so it has to be present
    // even when others are listed.
    if (!TryGetCurrentWorldCellBounds(cells) || grids.empty() || !grids.front()) return false;
    const Grid& grid = *grids.front();
    Vector3 a = grid.CellToWorld(cells.position);
    // The corner just past the last cell: position (-10, -5) with size (20, 10) gives cell (10,
    // 5).
    Vector3 b = grid.CellToWorld({cells.position.x + cells.size.x, cells.position.y + cells.size.y, 0});
    // Taking the smaller corner and absolute differences keeps width and height from going
    // negative if the grid's axes are flipped.
    area = {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    return true;
}

bool MapManager::TryGetCurrentWorldCellBounds(BoundsInt& bounds) const {
    WorldLoader* loader = worldLoader.get();
    if (!loader) {
        bounds = BoundsInt{};
        return false;
    }
    return loader->TryGetLoadedCellBounds(bounds);
}

}  // namespace vask
