// The territory overlay's full rebuild (nearest-settlement partition of every pixel) and its repaint
// from the cached partition (what a conquest costs), for the default world and for square-ish maps
// of 150 x 100, 300 x 200 and 341 x 341 cells with 20, 60 and 150 settlements; and the battlefield
// ground's generation. Counters: heap allocations per run, the overlay's cache in bytes and per
// pixel (the texture's pixels included), and for the default world a hash of the picture.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "battle/BattlefieldTerrainPipeline.h"
#include "battle/BattlefieldTerrainRecord.h"
#include "campaign/WorldDefinitionSO.h"
#include "campaign/WorldSettlementLayoutSO.h"
#include "engine/math/Random.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapGridSO.h"
#include "map/MapManager.h"
#include "map/MapTile.h"
#include "map/TerritoryOverlayRenderer.h"
#include "map/TileSO.h"
#include "map/WorldLoader.h"
#include "map/WorldVisuaLoaderSO.h"

namespace {

using namespace vask;
using Relationships::OwnerType;
using Relationships::RelationshipType;

// Stands in for the live settlements: the overlay asks for seeds and gets a copy of this list,
// whatever map is passed. A benchmark can thus change an owner between runs by editing the list.
// An empty list is reported as a failed collection.
class FixedSeeds : public ITerritoryOverlayDataProvider {
public:
    std::vector<TerritoryOverlaySeed> seeds;
    bool TryCollectSeeds(const MapManager*, std::vector<TerritoryOverlaySeed>& out) override {
        out = seeds;
        return !out.empty();
    }
};

// The users index this with a literal % 6, so a change in the number of entries has to be carried
// over to them.
constexpr OwnerType Owners[] = {OwnerType::Centerals, OwnerType::Leftens, OwnerType::Rightins,
                                OwnerType::Sands,     OwnerType::Tundras, OwnerType::Player};

// The map and overlay are engine objects, while the tile, its data and the seed provider live in
// this struct and are reached by pointer. The benchmarks therefore reset the engine at their end,
// before the scene goes out of scope.
struct OverlayScene {
    TileSO plains;
    MapTile plainsTile{"plains"};
    FixedSeeds provider;
    MapManager* map = nullptr;
    TerritoryOverlayRenderer* overlay = nullptr;

    bool BuildSynthetic(int cellsW, int cellsH, int seedCount) {
        Engine::Reset();
        Log::SetConsoleLevel(LogLevel::Error);
        plains.type = TileType::Plains;
        plainsTile.tileData = &plains;
        // The map starts inactive so that its grid list is filled before the manager wakes;
        // activation comes last.
        GameObject* go = GameObject::CreateInactive("Map");
        Grid* grid = GameObject::Create("Grid", &go->transform())->AddComponent<Grid>();
        grid->CreateLayer("Land")->FillBlock(BoundsInt(0, 0, 0, cellsW, cellsH, 1), &plainsTile);
        map = go->AddComponent<MapManager>();
        map->grids.push_back(grid);
        go->SetActive(true);
        // The fixed seed gives the same settlement positions in each run. For one map size, the
        // 20-seed layout is also the start of the 60- and 150-seed ones, so those cases differ by
        // added settlements alone.
        Random rng(7);
        for (int i = 0; i < seedCount; ++i)
            provider.seeds.emplace_back("s" + std::to_string(i),
                                        Vector3{rng.Range(0.0f, static_cast<float>(cellsW)),
                                                rng.Range(0.0f, static_cast<float>(cellsH)), 0},
                                        Owners[i % 6], i % 3 == 0 ? RelationshipType::Enemy : RelationshipType::Neutral);
        return Finish();
    }

    bool BuildDefaultWorld() {
        Engine::Reset();
        Log::SetConsoleLevel(LogLevel::Error);
        const MapGridSO* gridData = MapGridSO::Load();
        const WorldDefinitionSO* definition = WorldDefinitionSO::Load("worlds/default");
        // The layout is checked together with the rest because its entries are walked below to
        // make the seeds.
        if (!gridData || !definition || !definition->settlementLayout) return false;
        GameObject* go = GameObject::CreateInactive("Map");
        Grid* grid = GameObject::Create("Grid", &go->transform())->AddComponent<Grid>();
        grid->cellSize = gridData->cellSize;
        auto* loader = GameObject::Create("Loader", &go->transform())->AddComponent<WorldLoader>();
        loader->targetGrid = grid;
        loader->originOffset = gridData->originOffset;
        loader->tilemapTemplate = [](Transform* parent) {
            GameObject* layer = GameObject::Create("Layer", parent);
            layer->AddComponent<Tilemap>();
            return layer;
        };
        loader->worldVisuals = WorldVisuaLoaderSO::Load("Map/WorldVisuals");
        map = go->AddComponent<MapManager>();
        map->grids.push_back(grid);
        // The loader is handed over before activation, and the world is loaded after it, once the
        // manager is awake.
        map->worldLoader = loader;
        go->SetActive(true);
        WorldDefinitionRuntime world = definition->ToRuntime();
        if (!loader->TryLoadWorld(&world).Success) return false;
        int i = 0;
        // Positions come from the packaged layout, but owners are dealt out in turn and all
        // relations are neutral, so the picture does not show the world's real starting owners.
        for (const WorldSettlementLayoutEntry& e : definition->settlementLayout->entries) {
            provider.seeds.emplace_back("d" + std::to_string(i), e.position, Owners[i % 6], RelationshipType::Neutral);
            ++i;
        }
        return Finish();
    }

    // The provider has to be set before the rebuild, which takes its seeds from it. This first
    // rebuild also keeps one-time allocations out of the measurement and fills the cache that the
    // repaint cases start from; the result tells whether that cache exists.
    bool Finish() {
        overlay = map->TerritoryOverlay();
        overlay->SetDataProvider(&provider);
        overlay->RebuildNow();
        return overlay->hasInfluenceCache();
    }

    double CacheBytes() const { return static_cast<double>(overlay->CacheBytes()); }
    double Pixels() const {
        const std::shared_ptr<Texture>& t = overlay->texture();
        // The width is widened to double before the multiplication, so the product is not formed
        // in int. Without a texture the count is 0, which Report checks before dividing.
        return t ? static_cast<double>(t->width()) * t->height() : 0;
    }
};

void Report(benchmark::State& state, const OverlayScene& scene, long allocations) {
    // The argument is the total over the loop, and the flag divides it by the iterations: 600
    // allocations in 200 runs show as 3.
    state.counters["allocsPerRun"] = benchmark::Counter(static_cast<double>(allocations),
                                                        benchmark::Counter::kAvgIterations);
    state.counters["cacheBytes"] = scene.CacheBytes();
    state.counters["pixels"] = scene.Pixels();
    state.counters["bytesPerPixel"] = scene.Pixels() > 0 ? scene.CacheBytes() / scene.Pixels() : 0;
}

void BM_OverlayRebuild(benchmark::State& state) {
    OverlayScene scene;
    if (!scene.BuildSynthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              static_cast<int>(state.range(2)))) {
        state.SkipWithError("overlay did not build");
        return;
    }
    // Taken after the scene is built, so the set-up and its first rebuild are not counted.
    long before = bench::Allocations();
    for (auto _ : state) scene.overlay->RebuildNow();
    Report(state, scene, bench::Allocations() - before);
    Engine::Reset();
}

void BM_OverlayRepaint(benchmark::State& state) {
    OverlayScene scene;
    if (!scene.BuildSynthetic(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              static_cast<int>(state.range(2)))) {
        state.SkipWithError("overlay did not build");
        return;
    }
    long before = bench::Allocations();
    int flip = 0;
    for (auto _ : state) {
        // The increment comes first, so the first repaint moves seed 0 from Owners[0] to
        // Owners[1], and the sixth returns it to Owners[0]. Each iteration thus brings a real
        // change of owner, while positions stay put and the cached partition remains valid.
        scene.provider.seeds[0].ownerType = Owners[++flip % 6];  // a conquest
        if (!scene.overlay->TryRepaintFromInfluenceCache()) state.SkipWithError("repaint refused");
    }
    Report(state, scene, bench::Allocations() - before);
    Engine::Reset();
}

void OverlayCases(benchmark::internal::Benchmark* b) {
    // Three map sizes by three seed counts make nine cases, used by both the rebuild and the
    // repaint so that their times can be set side by side. The maps have 15000, 60000 and 116281
    // cells.
    for (auto [w, h] : {std::pair{150, 100}, std::pair{300, 200}, std::pair{341, 341}})
        for (int seeds : {20, 60, 150}) b->Args({w, h, seeds});
    b->ArgNames({"cellsW", "cellsH", "seeds"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_OverlayRebuild)->Apply(OverlayCases);
BENCHMARK(BM_OverlayRepaint)->Apply(OverlayCases);

void BM_OverlayDefaultWorld(benchmark::State& state) {
    OverlayScene scene;
    if (!scene.BuildDefaultWorld()) {
        state.SkipWithError("default world did not load");
        return;
    }
    bool repaint = state.range(0) == 1;
    long before = bench::Allocations();
    int flip = 0;
    for (auto _ : state) {
        if (repaint) {
            scene.provider.seeds[0].ownerType = Owners[++flip % 6];
            scene.overlay->TryRepaintFromInfluenceCache();
        } else {
            scene.overlay->RebuildNow();
        }
    }
    Report(state, scene, bench::Allocations() - before);
    state.counters["seeds"] = static_cast<double>(scene.provider.seeds.size());
    // A 32-bit hash of the picture, to tell that a faster rebuild paints the same pixels.
    uint32_t hash = 2166136261u;
    // Each pixel is mixed in as a whole 32-bit word with wrapping multiplication, so both values
    // and order matter. Compare hashes from the rebuild case: after n repaints seed 0 belongs to
    // Owners[n % 6], so there the picture depends on the iteration count.
    for (uint32_t p : scene.overlay->pixels()) hash = (hash ^ p) * 16777619u;
    // A double holds any 32-bit integer exactly, so the hash loses nothing as a counter.
    state.counters["pixelHash"] = static_cast<double>(hash);
    Engine::Reset();
}
BENCHMARK(BM_OverlayDefaultWorld)->Arg(0)->Arg(1)->ArgName("repaint")->Unit(benchmark::kMillisecond);

// One battle's ground: noise, blur, bands, smoothing and small regions (no painting).
void BM_BattlefieldGenerate(benchmark::State& state) {
    // This is a copy, so changing the seed below leaves the packaged settings as they are.
    BattlefieldTerrainSettings settings = state.range(0) == 0 ? BattlefieldTerrainData::Packaged().settings
                                                              : BattlefieldTerrainSettings{};
    settings.Validate();
    // The grids live outside the loop and are passed to each generation, so their storage can be
    // reused and the allocation average shows what repeated runs cost.
    FloatField raw, blurred;
    TerrainMap map;
    long before = bench::Allocations();
    int seed = 1;
    for (auto _ : state) {
        // Each iteration makes a different ground, so the time is an average over many grounds.
        // The seeds run 1, 2, 3 and so on in each call, which keeps the sequence repeatable.
        settings.seed = seed++;
        BattlefieldTerrainPipeline::Generate(settings, raw, blurred, map);
        benchmark::DoNotOptimize(map.values.data());
    }
    state.counters["allocsPerRun"] = benchmark::Counter(static_cast<double>(bench::Allocations() - before),
                                                        benchmark::Counter::kAvgIterations);
    // The grid size below is 12 bytes per cell: 72 x 40 gives 2880 cells and 34560 bytes, 128 x
    // 128 gives 16384 cells and 196608 bytes.
    state.counters["cells"] = static_cast<double>(settings.width) * settings.height;
    // The three grids kept after a generation.
    state.counters["gridBytes"] = static_cast<double>(settings.width) * settings.height * (4 + 4 + 4);
}
// 0: the packaged battlefield (72 x 40); 1: a new settings asset's 128 x 128.
BENCHMARK(BM_BattlefieldGenerate)->Arg(0)->Arg(1)->ArgName("defaults")->Unit(benchmark::kMillisecond);

}  // namespace
