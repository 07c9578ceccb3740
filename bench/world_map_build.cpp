// Building the campaign map's four tile layers from a world picture of 256², 512² and 1024²
// pixels: the whole build (PNG decode and layer fill), and the decode alone, so the fill's share
// is the difference. The picture has land, forests, hills and rivers in noise-shaped regions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/math/Math.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapTile.h"
#include "map/WorldLoader.h"
#include "map/WorldVisuaLoaderSO.h"

namespace {

using namespace vask;

// The pixels depend only on the side length, so every run and both benchmarks work on the same
// picture for a given size.
Picture MakeWorldPicture(int side) {
    Picture p;
    p.width = p.height = side;
    p.pixels.resize(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Dividing by the side stretches the same 12 noise units over any size: x = 128 of 256
            // and x = 512 of 1024 both give 6, so larger pictures show the same regions in finer
            // detail.
            float fx = static_cast<float>(x) / side * 12, fy = static_cast<float>(y) / side * 12;
            float land = Mathf::PerlinNoise(fx, fy) - 0.35f;
            float wood = Mathf::PerlinNoise(fx * 2 + 50, fy * 2);
            uint8_t* px = &p.pixels[(static_cast<size_t>(y) * side + x) * 4];
            // The non-zero values must match the ones Scene gives its visuals. On land, wood 0.7
            // gives 200, 120, 0, 255 and wood 0.45 gives 200, 0, 0, 128; sea is 0, 0, 0, 255. The
            // wood ranges do not overlap, so a pixel has at most one of forest, hills and river on
            // top of plains.
            px[0] = land > 0 ? 200 : 0;
            px[1] = land > 0 && wood > 0.6f ? 120 : 0;
            px[2] = land > 0 && wood < 0.3f ? 90 : 0;
            px[3] = land > 0 && std::fabs(wood - 0.45f) < 0.01f ? 128 : 255;
        }
    return p;
}

// Encodes by way of a temporary file in the data folder, deleted once read. A failed read gives an
// empty vector.
std::vector<uint8_t> PngOf(const Picture& picture) {
    std::string path = Files::Join(Files::DataFolder(), "bench_world_" + std::to_string(picture.width) + ".png");
    Assets::SavePicturePng(picture, path);
    auto bytes = Files::ReadBytes(path);
    Files::Delete(path);
    return bytes ? *bytes : std::vector<uint8_t>();
}

// The visuals point at the tiles beside them, so a Scene must stay where it was built.
struct Scene {
    MapTile plains{"plains"}, forest{"forest"}, hills{"hills"}, river{"river"};
    WorldVisuaLoaderSO visuals{{{{TextureChannel::Red, 200, &plains}, {TextureChannel::Green, 120, &forest},
                                 {TextureChannel::Blue, 90, &hills}, {TextureChannel::Alpha, 128, &river}}}};
    WorldLoader* loader = nullptr;
    Scene() {
        Engine::Reset();
        Grid* grid = GameObject::Create("Grid")->AddComponent<Grid>();
        loader = GameObject::Create("Loader")->AddComponent<WorldLoader>();
        loader->targetGrid = grid;
        loader->tilemapTemplate = [](Transform* parent) {
            GameObject* go = GameObject::Create("Layer", parent);
            go->AddComponent<Tilemap>();
            return go;
        };
        loader->worldVisuals = &visuals;
    }
    // Runs before the members are destroyed, so the loader is reset while the visuals and tiles it
    // points at still exist.
    ~Scene() { Engine::Reset(); }
};

void BM_BuildLayersFromPicture(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Warning);
    const int side = static_cast<int>(state.range(0));
    Picture picture = MakeWorldPicture(side);
    std::vector<uint8_t> png = PngOf(picture);
    Scene scene;
    long long tiles = 0;
    for (auto _ : state) {
        WorldLoadResult r = scene.loader->BuildWorldFromPngBytes(png, "bench");
        if (!r.Success) state.SkipWithError(r.Message.c_str());
        // Overwritten on each pass, so the counter reports the last build and not a sum.
        tiles = scene.loader->redTilemap->tileCount() + scene.loader->greenTilemap->tileCount() +
                scene.loader->blueTilemap->tileCount() + scene.loader->alphaTilemap->tileCount();
    }
    state.counters["tiles"] = static_cast<double>(tiles);
    // The rate multiplies by the iterations: side 256 is 65,536 pixels a pass, so 100 passes in
    // one second report 6,553,600.
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(side) * side, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_BuildLayersFromPicture)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_DecodeWorldPicture(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    std::vector<uint8_t> png = PngOf(MakeWorldPicture(side));
    // The PNG is made before the loop, leaving only the decode timed; DoNotOptimize keeps its
    // unused result from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(Assets::DecodePicture(png, "bench"));
}
BENCHMARK(BM_DecodeWorldPicture)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
