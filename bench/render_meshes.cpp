// A map-sized filled mesh (a 300 x 300 grid of quads, 90,000 vertices) drawn offscreen through GLES
// each frame: kept on the GPU as a static mesh versus transformed and sent every frame. CPU time
// and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AllocationCounter.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace vask {
namespace {

constexpr int Cells = 300;

std::shared_ptr<Mesh> Grid(bool isStatic) {
    auto mesh = std::make_shared<Mesh>();
    mesh->isStatic = isStatic;
    for (int y = 0; y < Cells; ++y)
        for (int x = 0; x < Cells; ++x) {
            auto base = static_cast<uint32_t>(mesh->vertices.size());
            float fx = static_cast<float>(x) * 0.2f - 30, fy = static_cast<float>(y) * 0.2f - 30;
            mesh->vertices.insert(mesh->vertices.end(), {{fx, fy, 0}, {fx + 0.2f, fy, 0}, {fx + 0.2f, fy + 0.2f, 0}, {fx, fy + 0.2f, 0}});
            Color c = Color::HSVToRGB(static_cast<float>((x + y) % 12) / 12.0f, 0.5f, 0.8f);
            mesh->colors.insert(mesh->colors.end(), 4, c);
            mesh->triangles.insert(mesh->triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    return mesh;
}

void BM_MapMeshOffscreen(benchmark::State& state) {
    bool isStatic = state.range(0) != 0;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings w;
    w.width = 1280;
    w.height = 720;
    w.visible = false;
    if (!Graphics::OpenWindow(w)) {
        state.SkipWithError("no GLES 3.0 context (offscreen EGL)");
        return;
    }
    Engine::Reset();
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform().SetPosition({0, 0, -10});
    camObject->AddComponent<Camera>()->orthographicSize = 32;
    GameObject::Create("Map")->AddComponent<MeshRenderer>()->mesh = Grid(isStatic);
    Engine::StepFrames(3);  // starts and the first upload out of the measurement
    Graphics::Present();
    long before = bench::Allocations();
    for (auto _ : state) {
        Engine::Step(1.0f / 60.0f);
        Graphics::Present();
    }
    long after = bench::Allocations();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
    state.SetLabel(isStatic ? "kept on the GPU" : "sent every frame");
    Engine::Reset();
    Graphics::Close();
}
BENCHMARK(BM_MapMeshOffscreen)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vask
