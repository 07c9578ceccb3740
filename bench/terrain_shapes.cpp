// Terrain shapes from tile layers: random continents (a few large islands) and archipelagos (many
// small ones) of 128², 256² and 512² cells, as the outline geometry alone and as the whole battle
// path (shape objects with fills, edge bands and colliders); and the map path over the packaged
// default world's four layers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "campaign/WorldDefinitionSO.h"
#include "engine/math/Math.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapGridSO.h"
#include "map/MapTile.h"
#include "map/TileIslandGeometry.h"
#include "map/TilemapToSpriteShapeGenerator.h"
#include "map/WorldLoader.h"
#include "map/WorldVisuaLoaderSO.h"

namespace {

using namespace vask;

// Land where fractal noise is high: low frequencies make continents, high ones archipelagos.
void PaintLand(Tilemap& layer, const Tile* tile, int side, bool archipelago) {
    float scale = archipelago ? 24.0f / 128.0f : 3.0f / 128.0f;
    float threshold = archipelago ? 0.62f : 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float fx = x * scale + 11.3f, fy = y * scale + 7.1f;
            float n = Mathf::PerlinNoise(fx, fy) * 0.65f + Mathf::PerlinNoise(fx * 4, fy * 4) * 0.35f;
            if (n > threshold) layer.SetTile({x, y, 0}, tile);
        }
}

int LiveChildren(const Transform& t) {
    int n = 0;
    for (const Transform* c : t.children()) n += !c->gameObject()->isDestroying();
    return n;
}

struct BattleScene {
    MapTile land{"land"};
    SpriteShapeProfile profile;
    Tilemap* layer = nullptr;
    TilemapToSpriteShapeGenerator* generator = nullptr;
    BattleScene(int side, bool archipelago) {
        Engine::Reset();
        Log::SetConsoleLevel(LogLevel::Error);
        profile.edgeWidth = 0.1f;
        Grid* grid = GameObject::Create("Grid")->AddComponent<Grid>();
        layer = grid->CreateLayer("Battle Terrain");
        PaintLand(*layer, &land, side, archipelago);
        generator = GameObject::Create("Terrain Shapes")->AddComponent<TilemapToSpriteShapeGenerator>();
        generator->generateOnStart = false;
        generator->tilemap = layer;
        generator->spriteShapeProfile = &profile;
    }
    ~BattleScene() { Engine::Reset(); }
};

void Geometry(benchmark::State& state, bool archipelago) {
    BattleScene scene(static_cast<int>(state.range(0)), archipelago);
    std::vector<Vector3Int> cells = TilemapToSpriteShapeGenerator::GetOccupiedCells(*scene.layer);
    size_t islands = 0, outlines = 0, points = 0;
    for (auto _ : state) {
        auto found = TileIslandGeometry::FindIslands(cells);
        islands = found.size();
        outlines = points = 0;
        for (const auto& island : found) {
            auto outline = TileIslandGeometry::BuildBoundaryLoopGrid(island);
            if (outline.size() <= 2) continue;
            auto octa = TileIslandGeometry::MakeOctalinear(outline, 3);
            ++outlines;
            points += octa.size();
        }
        benchmark::DoNotOptimize(points);
    }
    state.counters["cells"] = static_cast<double>(cells.size());
    state.counters["islands"] = static_cast<double>(islands);
    state.counters["outlines"] = static_cast<double>(outlines);
    state.counters["overLimit"] = static_cast<double>(islands - outlines);  // outlines past the trace limit
    state.counters["points"] = static_cast<double>(points);
}

void WholeBattlePath(benchmark::State& state, bool archipelago) {
    BattleScene scene(static_cast<int>(state.range(0)), archipelago);
    int shapes = 0;
    for (auto _ : state) {
        scene.layer->gameObject()->SetActive(true);
        scene.generator->Generate();
        shapes = LiveChildren(scene.generator->transform());
        state.PauseTiming();
        Engine::StepFrames(1);  // the old shapes go at the end of the frame
        state.ResumeTiming();
    }
    state.counters["shapes"] = shapes;
}

void BM_OutlinesContinents(benchmark::State& s) { Geometry(s, false); }
void BM_OutlinesArchipelago(benchmark::State& s) { Geometry(s, true); }
void BM_ShapesContinents(benchmark::State& s) { WholeBattlePath(s, false); }
void BM_ShapesArchipelago(benchmark::State& s) { WholeBattlePath(s, true); }
BENCHMARK(BM_OutlinesContinents)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutlinesArchipelago)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapesContinents)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapesArchipelago)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// The map path over the default world's four layers, as each world load runs it.
void BM_DefaultWorldMapShapes(benchmark::State& state) {
    Engine::Reset();
    Log::SetConsoleLevel(LogLevel::Error);
    const MapGridSO* gridData = MapGridSO::Load();
    const WorldDefinitionSO* definition = WorldDefinitionSO::Load("worlds/default");
    if (!gridData || !definition) {
        state.SkipWithError("packaged map data missing");
        return;
    }
    Grid* grid = GameObject::Create("Grid")->AddComponent<Grid>();
    grid->cellSize = gridData->cellSize;
    auto* loader = GameObject::Create("Loader")->AddComponent<WorldLoader>();
    loader->targetGrid = grid;
    loader->originOffset = gridData->originOffset;
    loader->tilemapTemplate = [](Transform* parent) {
        GameObject* go = GameObject::Create("Layer", parent);
        go->AddComponent<Tilemap>();
        return go;
    };
    loader->worldVisuals = WorldVisuaLoaderSO::Load("Map/WorldVisuals");
    WorldDefinitionRuntime world = definition->ToRuntime();
    if (!loader->TryLoadWorld(&world).Success) {
        state.SkipWithError("default world did not load");
        return;
    }
    std::vector<Tilemap*> layers = {loader->redTilemap.get(), loader->greenTilemap.get(), loader->blueTilemap.get(),
                                    loader->alphaTilemap.get()};
    auto* generator = GameObject::Create("Terrain Shapes")->AddComponent<TilemapToSpriteShapeGenerator>();
    generator->generateOnStart = false;
    int shapes = 0;
    for (auto _ : state) {
        for (Tilemap* layer : layers) layer->gameObject()->SetActive(true);
        generator->GenerateFromTileData(layers);
        shapes = LiveChildren(generator->transform());
        state.PauseTiming();
        Engine::StepFrames(1);
        state.ResumeTiming();
    }
    state.counters["shapes"] = shapes;
    Engine::Reset();
}
BENCHMARK(BM_DefaultWorldMapShapes)->Unit(benchmark::kMillisecond);

}  // namespace
