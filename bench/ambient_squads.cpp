// The roaming squads of the default world (one per settlement with city units, about 50): one fixed
// step of every squad while the party walks, and the after-frame checks of every spawner, each with
// its allocations per pass after the first.
#include <benchmark/benchmark.h>

#include <vector>

#include "AllocationCounter.h"
#include "StrategyBenchSupport.h"
#include "engine/platform/Log.h"
#include "map/PlayerController.h"
#include "strategy/AmbientSettlementSpawner.h"
#include "strategy/AmbientSquadController.h"

namespace {

using namespace vask;

PlayerController* Party() {
    GameManager* gm = GameManager::Current();
    return gm ? dynamic_cast<PlayerController*>(gm->playerController.get()) : nullptr;
}

// The default world one frame after it loaded: every spawner has sent its squad.
std::vector<AmbientSquadController*> PrepareSquads() {
    bench::StartDefaultWorld();
    Engine::StepFrames(2, bench::FrameTime);
    return Engine::FindObjectsOfType<AmbientSquadController>(false);
}

void BM_SquadsFixedStep(benchmark::State& state) {
    bench::DataFolder folder;
    Log::SetConsoleLevel(LogLevel::Error);
    std::vector<AmbientSquadController*> squads = PrepareSquads();
    PlayerController* party = Party();
    if (squads.size() < 40 || !party) {
        state.SkipWithError("the squads were not sent out");
        return;
    }
    // The party walks away for good and no squad ever arrives, so every step is a full walk.
    party->StartMovingTo({0, -100000, 0});
    for (AmbientSquadController* squad : squads)
        squad->Initialize(squad->Origin(), {100000, 100000, 0}, squad->CanPlayerEngageInMap(), squad->_moveSpeed,
                          squad->_arrivalEpsilon, squad->OriginFaction(), squad->RelationshipAtSpawn());
    for (AmbientSquadController* squad : squads) squad->FixedUpdate();
    const long before = bench::Allocations();
    for (auto _ : state)
        for (AmbientSquadController* squad : squads) squad->FixedUpdate();
    state.counters["squads"] = static_cast<double>(squads.size());
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    bench::ResetGame();
}
BENCHMARK(BM_SquadsFixedStep)->Unit(benchmark::kMicrosecond);

void BM_SpawnerChecks(benchmark::State& state) {
    bench::DataFolder folder;
    Log::SetConsoleLevel(LogLevel::Error);
    PrepareSquads();
    std::vector<AmbientSettlementSpawner*> spawners = Engine::FindObjectsOfType<AmbientSettlementSpawner>(false);
    if (spawners.size() < 40) {
        state.SkipWithError("no spawners on the map");
        return;
    }
    for (AmbientSettlementSpawner* spawner : spawners) spawner->TrySpawn();
    const long before = bench::Allocations();
    for (auto _ : state)
        for (AmbientSettlementSpawner* spawner : spawners) spawner->TrySpawn();
    state.counters["spawners"] = static_cast<double>(spawners.size());
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    bench::ResetGame();
}
BENCHMARK(BM_SpawnerChecks)->Unit(benchmark::kMicrosecond);

}  // namespace
