// One frame of the loop with 1,000 components that have Update and FixedUpdate: time and
// heap allocations per frame (steady state should allocate nothing).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/scene/Engine.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
    long before = allocations.load();
    for (auto _ : state) vask::Engine::Step(1.0f / 50.0f);  // one fixed step each frame
    long after = allocations.load();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(after - before) / static_cast<double>(state.iterations()));
    vask::Engine::Reset();
}
BENCHMARK(BM_FrameWith1000Components);

}  // namespace
