// The campaign and siege markers on the default world with 5 and 25 campaigns and 1, 5 and 20
// sieges: one frame of marker updates (route motion and the siege camps' candidate tests), with its
// allocations per frame after the first, and one full rebuild from the record.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "StrategyBenchSupport.h"
#include "campaign/Garrison.h"
#include "engine/platform/Log.h"
#include "strategy/CampaignArmyVisualManager.h"
#include "strategy/StrategicPowerCalculator.h"

namespace {

using namespace vask;
using Relationships::OwnerType;

// `campaigns` marches and `sieges` sieges between settlements of the map, none of which arrives.
CampaignArmyVisualManager* PrepareMarkers(int campaigns, int sieges) {
    // The world must be up first: the record and the settlement list used below are read from it.
    bench::StartDefaultWorld();
    DiplomacySaveFile* save = DiplomacyService::MutableLoadedRecord();
    const auto& settlements = SingletonService::TryGet<MapManager>()->RegisteredSettlements();
    GarrisonUnitSave stack;
    stack.unitCount = 40;
    stack.unitClassName = static_cast<int>(UnitClass::Warrior);
    const size_t n = settlements.size();
    // The modulo keeps each index within the settlement list, which must not be empty. Campaign 2
    // runs from index 2 to 2 * 7 + 3 = 17, wrapped if the map has fewer settlements.
    for (int i = 0; i < campaigns; ++i) {
        CampaignArmySave c;
        c.campaignId = "campaign_bench_" + std::to_string(i);
        c.owner = Relationships::ComputerFactions[i % 5];
        c.sourceSettlementId = settlements[i % n]->SettlementId();
        c.targetSettlementId = settlements[(i * 7 + 3) % n]->SettlementId();
        c.targetOwnerAtLaunch = OwnerType::Centerals;
        // Remaining equals total, so each march begins with none of its route covered.
        c.totalTravelDays = c.remainingDaysToArrival = 1000000;
        c.roster = {stack};
        save->activeCampaigns.push_back(c);
    }
    for (int i = 0; i < sieges; ++i) {
        SiegeSave s;
        s.siegeId = "siege_bench_" + std::to_string(i);
        s.attackerOwner = Relationships::ComputerFactions[i % 5];
        // Other multipliers than for the campaigns spread the sieges differently: siege 2 pairs
        // indices 7 and 27, before wrapping.
        s.sourceSettlementId = settlements[(i * 3 + 1) % n]->SettlementId();
        s.targetSettlementId = settlements[(i * 11 + 5) % n]->SettlementId();
        s.remainingDays = s.totalDays = 1000000;
        s.attackerRoster = {stack};
        save->activeSieges.push_back(s);
    }
    // The entries went straight into the record, so the change is announced once, after the whole
    // batch.
    DiplomacyService::NotifyCampaignArmiesChanged();
    Engine::StepFrames(2, bench::FrameTime);
    // This can be null, so both benchmarks test it before use.
    return CampaignArmyVisualManager::Current();
}

void BM_MarkerFrame(benchmark::State& state) {
    bench::DataFolder folder;
    Log::SetConsoleLevel(LogLevel::Error);
    CampaignArmyVisualManager* manager = PrepareMarkers(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // A count other than the requested one ends the run with an error, so a time for too few
    // markers is never reported.
    if (!manager || manager->ActiveCampaignMarkerCount() != state.range(0)) {
        state.SkipWithError("the markers were not built");
        return;
    }
    // One untimed pass comes before the counter is read, which keeps first-use allocations out of
    // the figure.
    manager->UpdateCampaignMarkerPositions();
    manager->UpdateSiegeMarkerPositions();
    long before = bench::Allocations();
    for (auto _ : state) {
        manager->UpdateCampaignMarkerPositions();
        manager->UpdateSiegeMarkerPositions();
    }
    // Both updates together count as one frame: 600 allocations over 300 iterations would give 2.
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    // The reset runs while the data folder still exists, since the folder goes at the end of the
    // scope.
    bench::ResetGame();
}
// Two campaign counts times three siege counts make six runs; range(0) is campaigns, range(1)
// sieges.
BENCHMARK(BM_MarkerFrame)->ArgsProduct({{5, 25}, {1, 5, 20}})->Unit(benchmark::kMicrosecond);

void BM_RefreshAllMarkers(benchmark::State& state) {
    bench::DataFolder folder;
    Log::SetConsoleLevel(LogLevel::Error);
    CampaignArmyVisualManager* manager = PrepareMarkers(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!manager) {
        state.SkipWithError("no marker manager");
        return;
    }
    // The record stays unchanged and no frame runs between passes, so each iteration rebuilds from
    // the same entries.
    for (auto _ : state) manager->RefreshAllMarkers();
    bench::ResetGame();
}
BENCHMARK(BM_RefreshAllMarkers)->ArgsProduct({{5, 25}, {1, 5, 20}})->Unit(benchmark::kMicrosecond);

}  // namespace
