// 5,000 sprites from one atlas in two sorting layers: CPU time per frame and draw calls per frame,
// drawn offscreen through GLES (SDL's offscreen driver) and built only (null renderer, no GL).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace vask {
namespace {

// Measures frame cost for a fixed grid of sprites that share one texture. Both benchmarks build
// the same scene, time one engine step per iteration, then report the renderer's counters; the
// offscreen one also presents each frame. The renderer, real or null, has to be chosen before the
// scene is built, because building already steps two frames.
constexpr int SpriteCount = 5000;

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count, so the scene and the sorting layers start afresh on each call.
void BuildScene() {
    Engine::Reset();
    SortingLayer::ResetToDefault();
    int units = SortingLayer::Add("Units");
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform().SetPosition({0, 0, -10});
    camObject->AddComponent<Camera>()->orthographicSize = 20;

    // One 256x256 atlas of 16 cells, as soldiers' frames would be.
    auto atlas = Texture::Create(256, 256, FilterMode::Point, "bench atlas");
    // Integer division picks the cell before the float division makes a hue: pixel (70, 130) gives
    // 1 + 4 * 2 = 9, hue 9/16, the same cell that sprite index 9 cuts out below.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            atlas->SetPixel(x, y, Color::HSVToRGB(((x / 64) + 4 * (y / 64)) / 16.0f, 0.6f, 0.9f));
    atlas->Apply();
    std::vector<std::shared_ptr<Sprite>> cells;
    for (int i = 0; i < 16; ++i)
        cells.push_back(Sprite::Create(atlas, {static_cast<float>(i % 4 * 64), static_cast<float>(i / 4 * 64), 64, 64},
                                       {0.5f, 0.5f}, 64));
    for (int i = 0; i < SpriteCount; ++i) {
        GameObject* go = GameObject::Create("Soldier");
        // 100 columns by 50 rows: centres run from -35 to 34.3 across and -17 to 17.3 up.
        float x = static_cast<float>(i % 100) * 0.7f - 35, y = static_cast<float>(i / 100) * 0.7f - 17;
        go->transform().SetPosition({x, y, 0});
        auto* r = go->AddComponent<SpriteRenderer>();
        r->sprite = cells[static_cast<size_t>(i) % cells.size()];
        // Layer and order alternate independently, giving 14 combinations that neighbouring
        // sprites keep switching between.
        r->sortingLayerID = i % 2 ? units : SortingLayer::DefaultId;
        r->sortingOrder = i % 7;
        r->flipX = i % 3 == 0;
    }
    Engine::StepFrames(2);  // starts and first uploads out of the measurement
}

// Read once after the loop and before the teardown, so the figures are not summed over iterations.
void ReportDrawCalls(benchmark::State& state) {
    state.counters["draw_calls"] = Graphics::stats().sceneDrawCalls;
    state.counters["renderers"] = Graphics::stats().renderers;
}

// A video driver already set in the environment wins, since setenv is told not to overwrite.
void BM_SpritesOffscreen(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings w;
    w.width = 1280;
    w.height = 720;
    w.visible = false;
    if (!Graphics::OpenWindow(w)) {
        state.SkipWithError("no GLES 3.0 context (offscreen EGL)");
        return;
    }
    BuildScene();
    for (auto _ : state) {
        Engine::Step(1.0f / 60.0f);
        Graphics::Present();
    }
    ReportDrawCalls(state);
    Engine::Reset();
    Graphics::Close();
}
BENCHMARK(BM_SpritesOffscreen)->Unit(benchmark::kMillisecond);

void BM_SpritesBuildOnly(benchmark::State& state) {
    Graphics::UseNullRenderer(true);
    // Same size as the offscreen window, to keep the two benchmarks comparable.
    Screen::SetSize(1280, 720);
    BuildScene();
    for (auto _ : state) Engine::Step(1.0f / 60.0f);
    ReportDrawCalls(state);
    Engine::Reset();
    Graphics::UseNullRenderer(false);
}
BENCHMARK(BM_SpritesBuildOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vask
