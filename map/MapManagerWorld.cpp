// The map runtime's world loading and the tile and terrain-speed questions about a world point.
#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapManager.h"
#include "map/MapTile.h"
#include "map/SpriteShapeSmoother.h"
#include "map/TilemapToSpriteShapeGenerator.h"
#include "map/WorldLoadResult.h"
#include "map/WorldLoader.h"

namespace vask {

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
    loader->saveFolderName = worldFolder;
    WorldLoadResult result = loader->TryLoadWorldFromPng(worldFolder, "world_map.png");
    if (result.Success) RebuildMapRuntimeVisuals();
    else Log::Warning(result.Message);
}

// The smoother rounds every new shape's corners, so the shapes are built (meshes and collider)
// once, from the rounded splines, instead of once as generated and again when rounded.
void MapManager::RebuildMapRuntimeVisuals() {
    FillGridLayers();
    TilemapToSpriteShapeGenerator* generator = tilemapToSpriteShapeGenerator.get();
    SpriteShapeSmoother* smoother = spriteShapeSmoother.get();
    if (generator) {
        bool buildOnCreate = generator->buildShapesOnCreate;
        generator->buildShapesOnCreate = buildOnCreate && !smoother;
        generator->GenerateFromTileData(tilemaps);
        generator->buildShapesOnCreate = buildOnCreate;
    }
    if (!smoother) return;
    smoother->ProcessChildSpriteShapes();
    if (!generator || !generator->buildShapesOnCreate) return;
    std::vector<SpriteShapeController*> shapes;
    if (GameObject* root = smoother->parentObject ? smoother->parentObject.get() : smoother->gameObject())
        root->GetComponentsInChildren(shapes, smoother->includeInactive);
    for (SpriteShapeController* shape : shapes) {
        if (shape->gameObject()->isDestroying()) continue;  // the last world's, going at the frame's end
        shape->RefreshSpriteShape();
        shape->BakeCollider();
    }
}

const MapTile* MapManager::DetectMapTile(Vector3 worldPos) const {
    for (size_t i = tilemaps.size(); i-- > 0;) {
        const Tilemap* layer = tilemaps[i];
        if (!layer || layer->isDestroying()) continue;
        if (const MapTile* tile = layer->GetTile<MapTile>(layer->WorldToCell(worldPos))) return tile;
    }
    return defaultTile;
}

float MapManager::GetTerrainMovementMultiplier(Vector3 worldPos) const {
    const MapTile* tile = DetectMapTile(worldPos);
    if (!tile || !tile->tileData) return 0.5f;
    float speed = tile->tileData->movementSpeed;
    if (speed <= 0.0f) speed = 1.0f;
    return std::max(speed, 0.05f);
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
