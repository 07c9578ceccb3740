// The main menu's cards: building the menu with 2, 20 and 100 worlds, each card reading its world's
// two preview files (a currency cache and a garrison table of 1,000 garrisons); and the reset of a
// full world (its ten files and a hundred world timers among as many of other worlds).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "meta/MainMenuManager.h"
#include "meta/MainMenuScene.h"
#include "meta/MainMenuWidgets.h"
#include "meta/WorldLocalSaveRegistry.h"
#include "meta/WorldResetService.h"
#include "meta/WorldUnlockService.h"
#include "TempDataFolder.h"

namespace {
using namespace vask;

// A data folder of its own with an empty registry, removed at the end.
class Folder {
public:
    Folder() {
        Log::SetConsoleLevel(LogLevel::Error);
        Engine::Reset();
        Graphics::UseNullRenderer(true);
        EventBusService::ClearAllHandlers();
        SingletonService::ResetCurrent();
        SingletonService::Initialize();
        WorldUnlockService::ResetForTests();
    }
    ~Folder() {
        Engine::Reset();
        SingletonService::ResetCurrent();
        WorldUnlockService::ResetForTests();
    }
    void Write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(_folder.File(relative)).parent_path());
        Files::WriteText(_folder.File(relative), text);
    }

private:
    test::TempDataFolder _folder;
};

std::string GarrisonTable(int garrisons) {
    const std::string stack = R"({"unitCount":14,"unitClassName":1,"unitUpgrades":[0,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1],"unitExp":0})";
    std::string table = R"({"Player":{"garrisonUnitsSave":[)" + stack + "," + stack + "]}";
    for (int i = 0; i < garrisons; ++i)
        table += ",\"main.g" + std::to_string(i) + "\":{\"garrisonUnitsSave\":[" + stack + "," + stack + "," + stack + "]}";
    return table + "}";
}

void BM_BuildMenuCards(benchmark::State& state) {
    Folder folder;
    const int worlds = static_cast<int>(state.range(0));
    const std::string garrisons = GarrisonTable(1000);
    Canvas* canvas = UiFactory::CreateCanvas("Main Menu", {1920, 1080});
    RectTransform* container = UiFactory::CreateRect("WorldCards", canvas->rectTransform(), {1800, 860});
    GameObject* go = GameObject::CreateInactive("MainMenuManager");
    auto* menu = go->AddComponent<MainMenuManager>();
    menu->worldCardsContainer = container;
    menu->worldCardTemplate = &BuildWorldCard;
    go->SetActive(true);
    Engine::Step(1.0f / 60.0f);  // the menu starts with the packaged worlds; the synthetic ones replace them
    menu->loadedWorlds.clear();
    for (int i = 0; i < worlds; ++i) {
        WorldDefinitionRuntime world;
        world.worldId = "w" + std::to_string(i);
        world.displayName = "World " + std::to_string(i);
        world.unlockedByDefault = i % 2 == 0;
        world.gemUnlockCost = 250;
        folder.Write("worlds/" + world.worldId + "/currency_cache.json", R"({"balances":{"COIN":12345,"FOOD":80}})");
        folder.Write("worlds/" + world.worldId + "/garrisons.json", garrisons);
        menu->loadedWorlds[world.worldId] = world;
    }
    // The first build stores the unlocks of the locked worlds that have saves; later builds read.
    menu->PopulateWorldCards();
    Engine::Step(1.0f / 60.0f);
    for (auto _ : state) {
        menu->PopulateWorldCards();
        state.PauseTiming();
        Engine::Step(1.0f / 60.0f);  // the old cards go at the frame's end
        state.ResumeTiming();
    }
    state.counters["cards"] = static_cast<double>(menu->WorldCards().size());
}
BENCHMARK(BM_BuildMenuCards)->Arg(2)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ResetFullWorld(benchmark::State& state) {
    Folder folder;
    GameObject* go = GameObject::CreateInactive("TimerManager");
    TimerManager* timers = go->AddComponent<TimerManager>();
    go->SetActive(true);
    const std::string garrisons = GarrisonTable(1000);
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* name : WorldLocalSaveRegistry::SaveFileNames)
            folder.Write(std::string("worlds/europe/") + name, name == std::string("garrisons.json") ? garrisons : "{}");
        for (int i = 0; i < 100; ++i) {
            timers->timers["worlds/europe:t" + std::to_string(i)] = Timer{};
            timers->timers["worlds/default:t" + std::to_string(i)] = Timer{};
        }
        state.ResumeTiming();
        WorldResetResult result = WorldResetService::ResetWorld("europe");
        if (!result.success || result.deletedFiles != 10 || result.deletedTimers != 100)
            state.SkipWithError("the reset did not delete the world's files and timers");
    }
}
BENCHMARK(BM_ResetFullWorld)->Unit(benchmark::kMillisecond);

}  // namespace
