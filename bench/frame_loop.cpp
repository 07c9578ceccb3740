// One frame of the loop with 1,000 components that have Update and FixedUpdate: time and
// heap allocations per frame (steady state should allocate nothing).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "engine/scene/Engine.h"

namespace {

class Mover : public vask::Component {
public:
    float x = 0, v = 1;
    void FixedUpdate() override { v *= 0.999f; }
    void Update() override { x += v * 0.016f; }
};

void BM_FrameWith1000Components(benchmark::State& state) {
    vask::Engine::Reset();
    for (int i = 0; i < 1000; ++i) vask::GameObject::Create("mover")->AddComponent<Mover>();
    vask::Engine::StepFrames(10);  // starts and warm-up
    long before = bench::Allocations();
    for (auto _ : state) vask::Engine::Step(1.0f / 50.0f);  // one fixed step each frame
    long after = bench::Allocations();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
    vask::Engine::Reset();
}
BENCHMARK(BM_FrameWith1000Components);

}  // namespace
