// The observer loop's fixed-step pass over a battle's soldiers (300 a side): time per pass, and
// the heap allocations per pass, which must stay 0.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/UpdateManagerSCRIPT.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace {
using namespace vask;

// Stands in for a soldier: a little state touched on every fixed step.
struct Soldier : IFixedUpdatable {
    float x = 0, speed = 1;
    void ManagedFixedUpdate() override { x += speed * 0.02f; }
};

void BM_FixedPass(benchmark::State& state) {
    Engine::Reset();
    auto* loop = GameObject::Create("UpdateManager")->AddComponent<UpdateManagerSCRIPT>();
    loop->Initialize();
    std::vector<Soldier> soldiers(static_cast<size_t>(state.range(0)));
    for (Soldier& s : soldiers) UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(&s);
    loop->FixedUpdate();  // the soldiers join
    long before = bench::Allocations();
    for (auto _ : state) {
        loop->FixedUpdate();
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_pass"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Engine::Reset();
}
BENCHMARK(BM_FixedPass)->Arg(200)->Arg(400)->Arg(600);

// A battle's churn: soldiers leave and new ones join between passes.
void BM_FixedPassWithChurn(benchmark::State& state) {
    Engine::Reset();
    auto* loop = GameObject::Create("UpdateManager")->AddComponent<UpdateManagerSCRIPT>();
    loop->Initialize();
    std::vector<Soldier> soldiers(600);
    for (Soldier& s : soldiers) UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(&s);
    loop->FixedUpdate();
    size_t next = 0;
    long before = bench::Allocations();
    for (auto _ : state) {
        Soldier* s = &soldiers[next++ % soldiers.size()];
        UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(s);
        UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(s);
        loop->FixedUpdate();
    }
    state.counters["allocs_per_pass"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    Engine::Reset();
}
BENCHMARK(BM_FixedPassWithChurn);
}  // namespace
