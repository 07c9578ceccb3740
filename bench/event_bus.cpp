// Raising a bus event: time per raise with a handful of handlers, and heap allocations per raise
// (which must stay 0; only adding or removing handlers may allocate).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/EventBusService.h"

namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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
    long before = g_allocations.load();
    for (auto _ : state) {
        if (EventBusService::OnBalanceChanged.HasHandlers()) EventBusService::OnBalanceChanged.Raise(coin, value, value + 1);
        ++value;
    }
    state.counters["allocs_per_raise"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
    benchmark::DoNotOptimize(handlers.front().total);
    EventBusService::ClearAllHandlers();
}
BENCHMARK(BM_RaiseBalanceChanged)->Arg(1)->Arg(4)->Arg(16);
}  // namespace
