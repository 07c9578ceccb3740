// Terrain shapes from tile layers: random continents (a few large islands) and archipelagos (many
// small ones) of 128², 256² and 512² cells, as the outline geometry alone and as the whole battle
// path (shape objects with fills, edge bands and colliders); and the map path over the packaged
// default world's four layers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "campaign/WorldDefinitionSO.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/math/Math.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/tiles/Grid.h"
#include "engine/time/Time.h"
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
    // The scale is in noise units per cell and does not depend on side, so a larger map gets more
    // islands of about the same size, not bigger ones. One noise unit spans 128 / 3, about 43
    // cells, for continents and 128 / 24, about 5.3 cells, for archipelagos.
    float scale = archipelago ? 24.0f / 128.0f : 3.0f / 128.0f;
    // The two octaves below weigh 0.65 and 0.35, which add up to 1, so their sum stays on the
    // scale of one noise value and can be held against a fixed threshold. The higher bar for
    // archipelagos keeps just the peaks, which leaves them apart as small islands.
    float threshold = archipelago ? 0.62f : 0.5f;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The offsets move the sampling off the origin, which is a lattice point of the noise.
            // No random source is involved, so the same side and kind give the same land in each
            // run and timings can be compared.
            float fx = x * scale + 11.3f, fy = y * scale + 7.1f;
            float n = Mathf::PerlinNoise(fx, fy) * 0.65f + Mathf::PerlinNoise(fx * 4, fy * 4) * 0.35f;
            if (n > threshold) layer.SetTile({x, y, 0}, tile);
        }
}

// Objects marked for destruction stay in the child list until the frame ends, so a plain child
// count taken right after a regeneration would include the shapes just replaced.
int LiveChildren(const Transform& t) {
    int n = 0;
    for (const Transform* c : t.children()) n += !c->gameObject()->isDestroying();
    return n;
}

// Owns the tile and the profile that the engine objects reach through plain pointers, so it must
// outlive them. The layer and the generator belong to the engine and are gone after its reset. The
// benchmark library may call a benchmark function several times while it settles the iteration
// count, and each call builds a new scene.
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
        // Set before the first frame is stepped, so the shapes come from the explicit Generate
        // calls in the timed loop and not from a start-up pass as well.
        generator->generateOnStart = false;
        generator->tilemap = layer;
        generator->spriteShapeProfile = &profile;
    }
    // A destructor body runs before the members are destroyed, so the engine drops its objects
    // while the tile and profile they point to still exist.
    ~BattleScene() { Engine::Reset(); }
};

void Geometry(benchmark::State& state, bool archipelago) {
    BattleScene scene(static_cast<int>(state.range(0)), archipelago);
    // The cells are gathered once, outside the loop, so reading the tilemap is not part of the
    // measured time.
    std::vector<Vector3Int> cells = TilemapToSpriteShapeGenerator::GetOccupiedCells(*scene.layer);
    size_t islands = 0, outlines = 0, points = 0;
    for (auto _ : state) {
        auto found = TileIslandGeometry::FindIslands(cells);
        islands = found.size();
        // The totals start again in each iteration, so the counters describe one pass over the map
        // and not the sum of all passes.
        outlines = points = 0;
        for (const auto& island : found) {
            auto outline = TileIslandGeometry::BuildBoundaryLoopGrid(island);
            // Two points or fewer enclose no area, so the island gets no shape. It is still in the
            // island count: 10 islands with 9 usable outlines give overLimit 1. An island adds at
            // most one outline, so that unsigned subtraction cannot wrap.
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
        // Each pass starts from an active layer, in whatever state the previous generation left
        // it.
        scene.layer->gameObject()->SetActive(true);
        scene.generator->Generate();
        // Counted before the frame is stepped, while replaced shapes may still hang under the
        // generator; LiveChildren leaves those out.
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
// The argument is the side, so each step quadruples the cells: 16384, 65536 and 262144. Time
// growing by much more than four per step means the work is worse than linear in cells.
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
    // The loader calls this to make a layer. The object has to be created under the given parent
    // and carry a Tilemap, as nothing else here adds one.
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
    // These layer pointers exist once the load has succeeded, so the list is built after that
    // check and reused by all iterations.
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

namespace {
// Rounds every corner as the map's corner smoother does: two continuous points per corner, 0.1
// back along the incoming edge and 0.1 on along the outgoing one, tangents along the edges.
void RoundCorners(Spline& s) {
    // The positions are copied out first because Clear empties the spline that is then filled
    // again. N corners become 2N points, in the same order around the loop.
    std::vector<Vector3> p;
    for (int i = 0; i < s.GetPointCount(); ++i) p.push_back(s.GetPosition(i));
    s.Clear();
    int n = static_cast<int>(p.size());
    for (int i = 0; i < n; ++i) {
        // Adding n before the modulo keeps the index from going negative, so corner 0 takes the
        // last corner as its predecessor and the loop closes.
        Vector3 prev = p[static_cast<size_t>((i + n - 1) % n)], here = p[static_cast<size_t>(i)];
        Vector3 next = p[static_cast<size_t>((i + 1) % n)];
        // The divisor never falls below 0.1, so the new point cannot pass the neighbouring corner:
        // on an edge of length 2 it lies 0.1 along, on one of length 0.05 it lands on the
        // neighbour. With the corner at (0, 0), prev (0, 1) and next (1, 0), a is (0, 0.1) and b
        // is (0.1, 0).
        Vector3 a = here + (prev - here) * (0.1f / std::max(0.1f, Vector3::Distance(prev, here)));
        Vector3 b = here + (next - here) * (0.1f / std::max(0.1f, Vector3::Distance(next, here)));
        for (auto [at, toward] : {std::pair{a, prev}, std::pair{b, next}}) {
            int k = s.GetPointCount();
            // The floor of 0.0001 avoids a division by zero when the point has landed on the
            // neighbour; the tangent is then zero.
            Vector3 d = (toward - at) * (0.1f / std::max(0.0001f, Vector3::Distance(toward, at)));
            s.InsertPointAt(k, at);
            s.SetTangentMode(k, ShapeTangentMode::Continuous);
            // Left tangents point back along the outline and right ones forward. In the example
            // above, a gets left (0, 0.1) and right (0, -0.1), and b gets left (-0.1, 0) and right
            // (0.1, 0), so the curve leaves a towards the corner and reaches b from it.
            s.SetLeftTangent(k, at == a ? d : -d);
            s.SetRightTangent(k, at == a ? -d : d);
        }
    }
}

// Shared set-up for the benchmarks below. Load must have returned true before Shapes is called or
// the generator is used, because the generator pointer is null until the last steps of a
// successful load.
struct DefaultWorld {
    WorldLoader* loader = nullptr;
    TilemapToSpriteShapeGenerator* generator = nullptr;
    std::vector<Tilemap*> layers;
    bool Load() {
        Engine::Reset();
        Log::SetConsoleLevel(LogLevel::Error);
        const MapGridSO* gridData = MapGridSO::Load();
        const WorldDefinitionSO* definition = WorldDefinitionSO::Load("worlds/default");
        if (!gridData || !definition) return false;
        Grid* grid = GameObject::Create("Grid")->AddComponent<Grid>();
        grid->cellSize = gridData->cellSize;
        loader = GameObject::Create("Loader")->AddComponent<WorldLoader>();
        loader->targetGrid = grid;
        loader->originOffset = gridData->originOffset;
        loader->tilemapTemplate = [](Transform* parent) {
            GameObject* go = GameObject::Create("Layer", parent);
            go->AddComponent<Tilemap>();
            return go;
        };
        loader->worldVisuals = WorldVisuaLoaderSO::Load("Map/WorldVisuals");
        WorldDefinitionRuntime world = definition->ToRuntime();
        if (!loader->TryLoadWorld(&world).Success) return false;
        layers = {loader->redTilemap.get(), loader->greenTilemap.get(), loader->blueTilemap.get(), loader->alphaTilemap.get()};
        generator = GameObject::Create("Terrain Shapes")->AddComponent<TilemapToSpriteShapeGenerator>();
        generator->generateOnStart = false;
        return true;
    }
    // The list holds for one generation. After another GenerateFromTileData it has to be fetched
    // again, since the earlier shapes are replaced.
    std::vector<SpriteShapeController*> Shapes() const {
        std::vector<SpriteShapeController*> out;
        for (Transform* t : generator->transform().children())
            if (!t->gameObject()->isDestroying()) out.push_back(t->gameObject()->GetComponent<SpriteShapeController>());
        return out;
    }
    ~DefaultWorld() { Engine::Reset(); }
};

// The default world's rounded shapes rebuilt: meshes and edge bands alone (0), or with their
// colliders (1), a physics step between rebuilds.
void BM_DefaultWorldRoundedRebuild(benchmark::State& state) {
    DefaultWorld w;
    if (!w.Load()) {
        state.SkipWithError("default world did not load");
        return;
    }
    w.generator->GenerateFromTileData(w.layers);
    std::vector<SpriteShapeController*> shapes = w.Shapes();
    // Rounding happens once, before timing. Doing it inside the loop would round the already
    // rounded outline and double its points on each pass.
    for (SpriteShapeController* shape : shapes) RoundCorners(shape->spline());
    size_t outlinePoints = 0;
    for (auto _ : state) {
        outlinePoints = 0;
        for (SpriteShapeController* shape : shapes) {
            shape->autoUpdateCollider = state.range(0) != 0;
            shape->spline().SetHeight(0, 1);  // a change, so the rebuild and the collider bake both run
            shape->RefreshSpriteShape();
            outlinePoints += shape->outline().size();
        }
        state.PauseTiming();
        // The step is one fixed time step long, so physics takes in the rebuilt colliders outside
        // the measured time.
        Engine::StepFrames(1, Time::FixedDeltaTime);
        state.ResumeTiming();
    }
    state.counters["shapes"] = static_cast<double>(shapes.size());
    state.counters["outlinePoints"] = static_cast<double>(outlinePoints);
}
BENCHMARK(BM_DefaultWorldRoundedRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A world load's shape work as the map runs it: build the shapes, round their corners, then the
// frames in which the meshes and colliders follow.
void BM_DefaultWorldLoadShapes(benchmark::State& state) {
    DefaultWorld w;
    if (!w.Load()) {
        state.SkipWithError("default world did not load");
        return;
    }
    for (auto _ : state) {
        for (Tilemap* layer : w.layers) layer->gameObject()->SetActive(true);
        w.generator->GenerateFromTileData(w.layers);
        // The shapes are fetched anew because this iteration has just generated them. Nothing is
        // paused here, so the rounding and the three frames count towards the time.
        for (SpriteShapeController* shape : w.Shapes()) RoundCorners(shape->spline());
        Engine::StepFrames(3, 1.0f / 60.0f);
    }
}
BENCHMARK(BM_DefaultWorldLoadShapes)->Unit(benchmark::kMillisecond);

// One map frame over the default world's rounded shapes at 1280 x 720, with the renderer's CPU
// side only (draw lists recorded, no GL): the view the game starts with (0) and the whole world in
// view (1). Time and heap allocations per frame.
void BM_DefaultWorldMapFrame(benchmark::State& state) {
    // Switched on before any object is made and switched off on both ways out, so later benchmarks
    // do not inherit the null renderer.
    Graphics::UseNullRenderer(true);
    Screen::SetSize(1280, 720);
    DefaultWorld w;
    if (!w.Load()) {
        state.SkipWithError("default world did not load");
        Graphics::UseNullRenderer(false);
        return;
    }
    w.generator->GenerateFromTileData(w.layers);
    for (SpriteShapeController* shape : w.Shapes()) RoundCorners(shape->spline());
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    auto* camera = camObject->AddComponent<Camera>();
    Bounds world;
    bool first = true;
    for (SpriteShapeController* shape : w.Shapes()) {
        Bounds b = shape->GetComponent<SpriteShapeRenderer>()->bounds();
        // The first shape sets the box. Growing a default box instead would pull the origin into
        // the union and could shift the centre and enlarge the view.
        if (first) world = b, first = false;
        else world.Encapsulate(b.min()), world.Encapsulate(b.max());
    }
    Vector3 centre = world.center;
    camObject->transform().SetPosition({centre.x, centre.y, -10});
    // The party's view as the game starts, or the whole world.
    camera->orthographicSize = state.range(0) == 0 ? 14.0f : world.extents.y * 1.05f;
    Engine::StepFrames(3, 1.0f / 60.0f);  // rebuilds, bakes and first draws out of the measurement
    // Read after the warm-up frames, so the difference holds the loop's allocations alone; the
    // counter then divides it by the number of iterations.
    long before = bench::Allocations();
    for (auto _ : state) Engine::Step(1.0f / 60.0f);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before),
                                                            benchmark::Counter::kAvgIterations);
    state.counters["draw_calls"] = Graphics::stats().sceneDrawCalls;
    state.counters["renderers"] = Graphics::stats().renderers;
    Engine::Reset();
    Graphics::UseNullRenderer(false);
}
BENCHMARK(BM_DefaultWorldMapFrame)->Arg(0)->Arg(1)->ArgName("wholeWorld")->Unit(benchmark::kMillisecond);

}  // namespace
