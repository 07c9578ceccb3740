// The shop's progress files: saving and loading a file of 10, 1,000 and 10,000 keys (with its size
// in bytes), and the world cache's first access after a world switch, which reads the new world's
// file and runs the legacy carry-over check.
#include <benchmark/benchmark.h>

#include "TempDataFolder.h"

#include <filesystem>
#include <string>

#include "core/WorldSaveContext.h"
#include "economy/ShopOfferProgress.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"

namespace {

using namespace vask;

// A private data folder for the program's run.
struct Folder : test::TempDataFolder {
    Folder() { Log::SetConsoleLevel(LogLevel::Error); }
};

ShopOfferProgressStorage::Cache MakeCache(int keys) {
    ShopOfferProgressStorage::Cache cache;
    for (int i = 0; i < keys; ++i)
        cache["offer_" + std::to_string(i) + "__main.settlement_" + std::to_string(i % 50)] = {i % 4,
                                                                                              (int64_t{1} << 62) + 639'402'480'000'000'000 + i};
    return cache;
}

void BM_SaveProgressFile(benchmark::State& state) {
    Folder folder;
    ShopOfferProgressStorage::Cache cache = MakeCache(static_cast<int>(state.range(0)));
    for (auto _ : state) ShopOfferProgressStorage::SaveEntries("worlds/default/shop_offer_progress.json", cache);
    state.counters["bytes"] = static_cast<double>(
        std::filesystem::file_size(Files::Join(folder.path(), "worlds/default/shop_offer_progress.json")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveProgressFile)->Arg(10)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_LoadProgressFile(benchmark::State& state) {
    Folder folder;
    ShopOfferProgressStorage::SaveEntries("worlds/default/shop_offer_progress.json", MakeCache(static_cast<int>(state.range(0))));
    size_t loaded = 0;
    for (auto _ : state) {
        auto entries = ShopOfferProgressStorage::LoadEntries("worlds/default/shop_offer_progress.json");
        loaded = entries ? entries->size() : 0;
        benchmark::DoNotOptimize(entries);
    }
    if (loaded != static_cast<size_t>(state.range(0))) state.SkipWithError("the file did not load whole");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadProgressFile)->Arg(10)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// Two worlds of 1,000 keys each and a profile file beside them; each iteration switches worlds and
// reads one record, which loads the new world's file.
void BM_WorldCacheFirstAccessAfterSwitch(benchmark::State& state) {
    Folder folder;
    ShopOfferProgressStorage::ResetForTests();
    ShopOfferProgressStorage::Cache cache = MakeCache(1'000);
    ShopOfferProgressStorage::SaveEntries("worlds/default/shop_offer_progress.json", cache);
    ShopOfferProgressStorage::SaveEntries("worlds/north/shop_offer_progress.json", cache);
    ShopOfferProgressStorage::SaveEntries("/shop_offer_progress.json", MakeCache(10));
    bool north = false;
    for (auto _ : state) {
        north = !north;
        if (north) WorldSaveContext::SetActiveWorld("north", "worlds/north", false);
        else WorldSaveContext::SetActiveWorld("default", "worlds/default", false);
        benchmark::DoNotOptimize(ShopOfferProgressStorage::GetPurchasesMade("offer_7", "main.settlement_7"));
    }
    WorldSaveContext::Reset();
    ShopOfferProgressStorage::ResetForTests();
}
BENCHMARK(BM_WorldCacheFirstAccessAfterSwitch)->Unit(benchmark::kMicrosecond);

}  // namespace
