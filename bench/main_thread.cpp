// The main thread's dispatcher: 10,000 actions posted from four threads and drained by the frame
// loop, and an idle frame with nothing posted (which should allocate nothing).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <thread>
#include <vector>

#include "engine/platform/MainThread.h"
#include "engine/scene/Engine.h"

namespace {

using namespace vask;

void BM_PostFromFourThreadsAndDrain(benchmark::State& state) {
    Engine::Reset();
    MainThread::BindToCurrentThread();
    constexpr int Threads = 4, PerThread = 2'500;
    long ran = 0;
    for (auto _ : state) {
        std::vector<std::thread> posters;
        for (int t = 0; t < Threads; ++t)
            posters.emplace_back([&ran] {
                for (int i = 0; i < PerThread; ++i) MainThread::Post([&ran] { ++ran; });
            });
        for (auto& p : posters) p.join();
        MainThread::RunPending();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * Threads * PerThread);
    Engine::Reset();
}
BENCHMARK(BM_PostFromFourThreadsAndDrain)->Unit(benchmark::kMillisecond);

void BM_IdleFrameWithEmptyDispatcher(benchmark::State& state) {
    Engine::Reset();
    MainThread::BindToCurrentThread();
    MainThread::Post([] {});
    Engine::StepFrames(10);  // the queue has run once and kept its buffers
    long before = bench::Allocations();
    for (auto _ : state) Engine::Step(1.0f / 60.0f);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    Engine::Reset();
}
BENCHMARK(BM_IdleFrameWithEmptyDispatcher);

}  // namespace
