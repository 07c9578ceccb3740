// The settlement market and the army menu after the real headless start-up: opening Beliza's
// market with 12 mercenary stacks and 4 supply cards, populating the army menu for 12 and 48
// stacks, each with its allocations, and one upgrade of a soldier with the garrison save it
// writes (with the size of "garrisons.json").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "StrategyBenchSupport.h"
#include "campaign/Garrison.h"
#include "economy/SettlementShopManager.h"
#include "economy/UnitMenuManager.h"
#include "engine/platform/Log.h"
#include "engine/ui/Slider.h"

namespace {

using namespace vask;
using bench::DataFolder;
using bench::FrameTime;
using bench::StartDefaultWorld;

constexpr UnitClass Classes[] = {UnitClass::Warrior, UnitClass::Knight, UnitClass::Cavalry, UnitClass::Archer,
                                 UnitClass::Pikeman};

// `n` stacks no two of which merge: every class in turn, through the upgrade paths its six levels
// allow (one slot more each time, both branches where a level has two).
std::vector<GarrisonUnitPtr> DistinctStacks(int n, int count) {
    std::vector<std::vector<int>> paths{{}};
    for (size_t next = 0; next < paths.size(); ++next) {  // 22 paths in all
        const std::vector<int> base = paths[next];
        if (base.size() >= 6) continue;
        const bool twoBranches = base.size() % 2 == 1;  // levels 3, 5 and 7
        for (int branch = 0; branch < (twoBranches ? 2 : 1); ++branch) {
            std::vector<int> path = base;
            path.push_back(branch);
            paths.push_back(path);
        }
    }
    std::vector<GarrisonUnitPtr> stacks;
    for (int i = 0; i < n; ++i) {
        auto u = std::make_shared<GarrisonUnit>();
        u->unitCount = count;
        u->unitClassEnum = Classes[i % 5];
        u->unitClass = GameManager::Current()->GetUnitClassSO(u->unitClassEnum);
        const std::vector<int>& path = paths[static_cast<size_t>(i / 5)];
        for (size_t slot = 0; slot < path.size(); ++slot) (*u->unitUpgrades)[slot] = path[slot];
        stacks.push_back(u);
    }
    return stacks;
}

SettlementController* Beliza() {
    for (SettlementController* s : Engine::FindObjectsOfType<SettlementController>())
        if (s->SettlementId() == "main.ctr_beliza") return s;
    return nullptr;
}

Garrison* PlayerArmy() {
    GameManager* gm = GameManager::Current();
    return gm ? gm->GetGarrison(gm->PlayerGarrisonId()) : nullptr;
}

// Lets the replaced cards or rows go, outside the timing.
void EndFrame(benchmark::State& state) {
    state.PauseTiming();
    Engine::Step(FrameTime);
    state.ResumeTiming();
}

void BM_OpenMarket(benchmark::State& state) {
    DataFolder folder;
    Log::SetConsoleLevel(LogLevel::Error);
    StartDefaultWorld();
    SettlementController* beliza = Beliza();
    auto* market = Engine::FindObjectOfType<SettlementShopManager>();
    if (!beliza || !market) return state.SkipWithError("no market or no Beliza after start-up");
    beliza->MercGarrison()->UpdateGarrisonUnitList(DistinctStacks(12, 5));
    beliza->shopOffers.resize(4, beliza->shopOffers.empty() ? nullptr : beliza->shopOffers.front());
    long allocations = 0;
    for (auto _ : state) {
        long before = bench::Allocations();
        market->OpenShop(beliza);
        allocations += bench::Allocations() - before;
        EndFrame(state);
    }
    state.counters["cards"] = static_cast<double>(beliza->MercGarrison()->GetGarrisonUnits().size());
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OpenMarket)->Unit(benchmark::kMicrosecond);

void BM_PopulateArmyMenu(benchmark::State& state) {
    DataFolder folder;
    Log::SetConsoleLevel(LogLevel::Error);
    StartDefaultWorld();
    auto* menu = Engine::FindObjectOfType<UnitMenuManager>();
    Garrison* army = PlayerArmy();
    if (!menu || !army) return state.SkipWithError("no army menu or no army after start-up");
    army->UpdateGarrisonUnitList(DistinctStacks(static_cast<int>(state.range(0)), 10));
    long allocations = 0;
    for (auto _ : state) {
        long before = bench::Allocations();
        menu->PopulateUnitsMenu();
        allocations += bench::Allocations() - before;
        EndFrame(state);
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PopulateArmyMenu)->Arg(12)->Arg(48)->Unit(benchmark::kMicrosecond);

// One Warrior of a big stack goes up a level each time, joining the stack above; the army holds
// 12 stacks and the whole save table is written, as after every upgrade.
void BM_UpgradeOneSoldierAndSave(benchmark::State& state) {
    DataFolder folder;
    Log::SetConsoleLevel(LogLevel::Error);
    StartDefaultWorld();
    auto* menu = Engine::FindObjectOfType<UnitMenuManager>();
    Garrison* army = PlayerArmy();
    GameManager* gm = GameManager::Current();
    if (!menu || !army || !gm) return state.SkipWithError("no army menu or no army after start-up");
    std::vector<GarrisonUnitPtr> stacks = DistinctStacks(12, 10);
    stacks[0]->unitCount = 1'000'000;
    army->UpdateGarrisonUnitList(stacks);
    gm->SetResourceBalance("XP", int64_t{1} << 40, false);
    gm->SetResourceBalance("COIN", int64_t{1} << 40, false);
    menu->PopulateUnitsMenu();
    for (auto _ : state) {
        state.PauseTiming();
        menu->PopulateUnitsMenu(stacks[0]);  // the big level-1 Warrior stack, one soldier on the slider
        if (Slider* s = menu->upgradeCountSlider.get()) s->SetValueWithoutNotify(1);
        Engine::Step(FrameTime);
        state.ResumeTiming();
        menu->OnUnitUpgradeSimple();
    }
    const std::string file = Files::Join(folder.path(), GameManager::GetActiveWorldGarrisonSaveFile());
    std::error_code ec;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file, ec));
    if (stacks[0]->unitCount != 1'000'000 - static_cast<int>(state.iterations()))
        state.SkipWithError("an upgrade did not take its soldier");
}
BENCHMARK(BM_UpgradeOneSoldierAndSave)->Unit(benchmark::kMicrosecond);

}  // namespace
