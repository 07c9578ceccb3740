// Raising a bus event: time per raise with a handful of handlers, and heap allocations per raise
// (which must stay 0; only adding or removing handlers may allocate).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/EventBusService.h"

namespace {
using namespace vask;

struct Counter {
    int64_t total = 0;
    void OnBalance(const std::string&, int64_t, int64_t now) { total += now; }
};

void BM_RaiseBalanceChanged(benchmark::State& state) {
    EventBusService::ClearAllHandlers();
    std::vector<Counter> handlers(static_cast<size_t>(state.range(0)));
    for (Counter& c : handlers) EventBusService::OnBalanceChanged.Add(&c, &Counter::OnBalance);
    const std::string coin = "COIN";
    int64_t value = 0;
    long before = bench::Allocations();
    for (auto _ : state) {
        if (EventBusService::OnBalanceChanged.HasHandlers()) EventBusService::OnBalanceChanged.Raise(coin, value, value + 1);
        ++value;
    }
    state.counters["allocs_per_raise"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(handlers.front().total);
    EventBusService::ClearAllHandlers();
}
BENCHMARK(BM_RaiseBalanceChanged)->Arg(1)->Arg(4)->Arg(16);
}  // namespace
