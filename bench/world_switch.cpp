// World switches in the started game, headless: the three frames from TryStartWorld to the clean-up,
// between the packaged worlds and on synthetic layouts of 150 and 500 settlements (the default
// world's settlements repeated under new ids); the memory a hundred switches leave behind; and the
// size of each per-world file after a switch.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "campaign/SettlementDataSO.h"
#include "core/EventBusService.h"
#include "core/GameScenes.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "engine/input/Input.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "meta/WorldLocalSaveRegistry.h"
#include "meta/WorldSwitchService.h"
#include "TempDataFolder.h"

namespace {
using namespace vask;

// A started game on a data folder of its own, removed at the end.
class StartedGame {
public:
    StartedGame() {
        Log::SetConsoleLevel(LogLevel::Error);
        Engine::Reset();
        EventBusService::ClearAllHandlers();
        SingletonService::ResetCurrent();
        WorldSaveContext::Reset();
        Input::Install();
        Input::SetScreenSize(1280, 720);
        Screen::SetSize(1280, 720);
        RegisterGameScenes();
        SceneManager::LoadNow(BootstrapSceneName);
        Engine::StepFrames(20);
    }
    ~StartedGame() {
        Engine::Reset();
        EventBusService::ClearAllHandlers();
        SingletonService::ResetCurrent();
    }
    const std::string& root() const { return _folder.path(); }

private:
    test::TempDataFolder _folder;
};

WorldDefinitionRuntime Packaged(const char* name) { return WorldDefinitionSO::Load(name)->ToRuntime(); }

// One whole switch: the call runs the first frame, two more frames finish it.
bool Switch(const WorldDefinitionRuntime& world) {
    if (!WorldSwitchService::Current()->TryStartWorld(&world, nullptr)) return false;
    Engine::StepFrames(2);
    return !WorldSwitchService::Current()->IsSwitching() && WorldSwitchService::Current()->HasLoadedWorld();
}

void SwitchBetween(benchmark::State& state, const char* from, const char* to) {
    StartedGame game;
    const WorldDefinitionRuntime a = Packaged(from), b = Packaged(to);
    for (auto _ : state) {
        state.PauseTiming();
        bool ready = Switch(a);
        state.ResumeTiming();
        if (!ready || !Switch(b)) {
            state.SkipWithError("the switch did not finish");
            break;
        }
    }
}

void BM_SwitchDefaultToEurope(benchmark::State& state) { SwitchBetween(state, "worlds/default", "worlds/europe"); }
void BM_SwitchEuropeToDefault(benchmark::State& state) { SwitchBetween(state, "worlds/europe", "worlds/default"); }
void BM_SwitchDefaultToDefault(benchmark::State& state) { SwitchBetween(state, "worlds/default", "worlds/default"); }
BENCHMARK(BM_SwitchDefaultToEurope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchEuropeToDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchDefaultToDefault)->Unit(benchmark::kMillisecond);

// The default world with `count` settlements: its own entries repeated, each copy under a new id,
// shifted a little so the copies do not stand on one another.
struct SyntheticWorld {
    std::vector<std::unique_ptr<SettlementData::SettlementDataSO>> definitions;
    WorldSettlementLayoutSO layout;
    WorldDefinitionRuntime world;

    explicit SyntheticWorld(int count) {
        world = Packaged("worlds/default");
        const WorldSettlementLayoutSO& source = *world.settlementLayout;
        for (int i = 0; i < count; ++i) {
            const WorldSettlementLayoutEntry& from = source.entries[static_cast<size_t>(i) % source.entries.size()];
            auto definition = std::make_unique<SettlementData::SettlementDataSO>(*from.settlementData);
            definition->settlementId = "bench.s" + std::to_string(i);
            WorldSettlementLayoutEntry entry = from;
            entry.settlementData = definition.get();
            const float shift = 0.3f * static_cast<float>(i / source.entries.size());
            entry.position = entry.position + Vector3{shift, -shift, 0};
            layout.entries.push_back(entry);
            definitions.push_back(std::move(definition));
        }
        world.settlementLayout = &layout;
    }
};

void BM_SwitchIntoSyntheticLayout(benchmark::State& state) {
    // Made first, so its definitions outlive the game that points at them.
    SyntheticWorld synthetic(static_cast<int>(state.range(0)));
    StartedGame game;
    const WorldDefinitionRuntime europe = Packaged("worlds/europe");
    for (auto _ : state) {
        state.PauseTiming();
        bool ready = Switch(europe);
        state.ResumeTiming();
        if (!ready || !Switch(synthetic.world)) {
            state.SkipWithError("the switch did not finish");
            break;
        }
    }
}
BENCHMARK(BM_SwitchIntoSyntheticLayout)->Arg(150)->Arg(500)->Unit(benchmark::kMillisecond);

// The checks before anything is saved: the record, its map picture and every layout entry.
void BM_ValidateDefaultWorld(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    const WorldDefinitionRuntime world = Packaged("worlds/default");
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(WorldSwitchService::ValidateWorld(&world, error));
}
BENCHMARK(BM_ValidateDefaultWorld)->Unit(benchmark::kMicrosecond);

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What a hundred switches between the two worlds leave resident, after ten to warm up.
void BM_MemoryAfterHundredSwitches(benchmark::State& state) {
    StartedGame game;
    const WorldDefinitionRuntime a = Packaged("worlds/default"), b = Packaged("worlds/europe");
    for (int i = 0; i < 10; ++i) Switch(i % 2 ? a : b);
    long before = ResidentKilobytes(), after = before;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            if (!Switch(i % 2 ? a : b)) state.SkipWithError("the switch did not finish");
        after = ResidentKilobytes();
    }
    state.counters["rss_kb_before"] = static_cast<double>(before);
    state.counters["rss_kb_growth"] = static_cast<double>(after - before);
}
BENCHMARK(BM_MemoryAfterHundredSwitches)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each per-world file's size in bytes, after a switch into each packaged world and back.
void BM_PerWorldFileSizes(benchmark::State& state) {
    StartedGame game;
    for (auto _ : state) {
        Switch(Packaged("worlds/europe"));
        Switch(Packaged("worlds/default"));
    }
    for (const char* world : {"default", "europe"})
        for (const char* file : WorldLocalSaveRegistry::SaveFileNames) {
            std::error_code ec;
            auto size = std::filesystem::file_size(game.root() + "/worlds/" + world + "/" + file, ec);
            if (!ec) state.counters[std::string(world) + "/" + file] = static_cast<double>(size);
        }
}
BENCHMARK(BM_PerWorldFileSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
