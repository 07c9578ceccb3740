// The threat indicators on the default world with 10 sieges of player towns: the panel's
// after-frame work (the visibility check and placing every indicator for the camera), with its
// allocations per frame after the first.
#include <benchmark/benchmark.h>

#include <string>

#include "AllocationCounter.h"
#include "StrategyBenchSupport.h"
#include "engine/platform/Log.h"
#include "strategy/ThreatIndicatorPanel.h"

namespace {

using namespace vask;
using Relationships::OwnerType;

// Ten settlements of the map become the player's, each besieged by Sands.
ThreatIndicatorPanel* PrepareIndicators(int count) {
    bench::StartDefaultWorld();
    DiplomacySaveFile* save = DiplomacyService::MutableLoadedRecord();
    const auto& settlements = SingletonService::TryGet<MapManager>()->RegisteredSettlements();
    for (int i = 0; i < count && i < static_cast<int>(settlements.size()); ++i) {
        SettlementController* town = settlements[static_cast<size_t>(i) * 5 % settlements.size()].get();
        if (!town || !town->State()) continue;
        town->State()->ownerType = OwnerType::Player;
        SiegeSave s;
        s.siegeId = "siege_bench_" + std::to_string(i);
        s.attackerOwner = OwnerType::Sands;
        s.targetSettlementId = town->SettlementId();
        s.remainingDays = s.totalDays = 1000000;
        s.attackerUnitCount = 40;
        save->activeSieges.push_back(s);
    }
    DiplomacyService::NotifySiegesChanged();
    Engine::StepFrames(2, bench::FrameTime);
    return ThreatIndicatorPanel::Current();
}

void BM_ThreatPanelAfterFrame(benchmark::State& state) {
    bench::DataFolder folder;
    Log::SetConsoleLevel(LogLevel::Error);
    const int count = static_cast<int>(state.range(0));
    ThreatIndicatorPanel* panel = PrepareIndicators(count);
    if (!panel || panel->ItemCount() != count) {
        state.SkipWithError("the indicators were not built");
        return;
    }
    panel->LateUpdate();
    long before = bench::Allocations();
    for (auto _ : state) panel->LateUpdate();
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    bench::ResetGame();
}
BENCHMARK(BM_ThreatPanelAfterFrame)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
