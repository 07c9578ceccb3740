// The campaign map's scene objects.
#include "map/MapScene.h"

#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapGridSO.h"
#include "map/MapManager.h"
#include "map/SettlementTemplates.h"
#include "map/SpriteShapeSmoother.h"
#include "map/TilemapToSpriteShapeGenerator.h"
#include "map/WorldLoader.h"
#include "map/WorldVisuaLoaderSO.h"

namespace vask {

namespace {
// Builds the map's object tree in code and wires its components together. The grid and world
// loader sit under the map object, beside a builder object whose generator and smoother share one
// parent for the generated shapes. The map manager is added last, receives pointers to them all,
// and is returned once the tree is switched on.
constexpr const char* WorldVisualsRecord = "Map/WorldVisuals";
}  // namespace

MapManager* BuildMapGameSceneObjects() {
    SettlementTemplates::RegisterDefaults();

    // Stays inactive until all fields below are set, so the components do not start half wired.
    GameObject* mapObject = GameObject::CreateInactive("Map");
    GameObject* gridObject = GameObject::Create("Grid", &mapObject->transform());
    auto* grid = gridObject->AddComponent<Grid>();
    auto* loader = gridObject->AddComponent<WorldLoader>();
    loader->targetGrid = grid;
    // Without a grid record, the grid and loader keep their own default cell size and offset.
    if (const MapGridSO* gridData = MapGridSO::Load()) {
        grid->cellSize = gridData->cellSize;
        loader->originOffset = gridData->originOffset;
    }
    loader->worldVisuals = WorldVisuaLoaderSO::Load(WorldVisualsRecord);
    // A factory, not a shared object: each call makes a new layer under the parent it is given.
    loader->tilemapTemplate = [](Transform* parent) {
        GameObject* layer = GameObject::Create("Tilemap", parent);
        layer->AddComponent<Tilemap>();
        return layer;
    };

    GameObject* shapes = GameObject::Create("Generated Shapes", &mapObject->transform());
    GameObject* builderObject = GameObject::Create("Terrain Shapes", &mapObject->transform());
    auto* generator = builderObject->AddComponent<TilemapToSpriteShapeGenerator>();
    generator->generateOnStart = false;
    generator->generatedParent = shapes;
    auto* smoother = builderObject->AddComponent<SpriteShapeSmoother>();
    smoother->parentObject = shapes;

    auto* map = mapObject->AddComponent<MapManager>();
    map->worldLoader = loader;
    map->tilemapToSpriteShapeGenerator = generator;
    map->spriteShapeSmoother = smoother;
    map->generatedShapes = shapes;
    map->zoomFadedShapeProfiles = {"Map/ShapeProfiles/Forest", "Map/ShapeProfiles/Mountains"};
    map->grids.push_back(grid);
    mapObject->SetActive(true);

    return map;
}

}  // namespace vask
