// vask-strategy: starts the game headless as `vask --headless` does, in the default world or the
// one named, lets N days end one after another as in play (--days), then prints its strategic state
// as one JSON object with the run's diplomacy and conquest log lines, and quits as the game does (so
// the quit saves run as in play).
#include <SDL.h>

#include <charconv>

#include <cstdio>
#include <string>
#include <vector>

#include "campaign/GameManager.h"
#include "campaign/SettlementIds.h"
#include "campaign/WorldDefinitionSO.h"
#include "core/GameInitiator.h"
#include "core/GameScenes.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "strategy/StrategyReport.h"

namespace vask {
namespace {
constexpr float FrameTime = 1.0f / 60.0f;
// A world loads within a few frames; a run that has not loaded one after a minute of frames never will.
constexpr int MaxFramesToLoad = 3600;

constexpr const char* Usage =
    "usage: vask-strategy [--data-dir DIR] [--world ID] [--days N]\n"
    "Starts the game headless in the world ID (default: \"default\"), ends N days (default 0) as in play\n"
    "and prints its strategic state as JSON.\n";
// A bound that keeps a mistyped count from running for hours.
constexpr int MaxDays = 100000;

// A whole number 0..MaxDays, nothing else.
bool ParseDays(const std::string& text, int& days) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, days);
    return ec == std::errc() && ptr == end && days >= 0 && days <= MaxDays;
}

// The lines of the strategic layer and of conquests, in the order they were logged.
Json StrategyLogLines(const LogCapture& capture) {
    Json lines = Json::array();
    for (const LogLine& line : capture.Lines())
        if (line.text.starts_with("[Diplomacy] ") || line.text.starts_with("[Conquest] ")) lines.push_back(line.text);
    return lines;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "vask-strategy: %s\n%s", message.c_str(), Usage);
    return 2;
}

// The packaged world whose id is `id` (compared as normalised ids); null when none is, with the
// known ids in `known`. The id only ever selects among the packaged worlds, never names a path.
const WorldDefinitionSO* FindWorld(const std::string& id, std::string& known) {
    const std::string wanted = SettlementData::SettlementIds::Normalize(id);
    const WorldDefinitionSO* found = nullptr;
    for (const WorldDefinitionSO* world : WorldDefinitionSO::LoadAll()) {
        std::string worldId = world->ToRuntime().WorldId();
        known += (known.empty() ? "" : ", ") + worldId;
        if (!found && !wanted.empty() && worldId == wanted) found = world;
    }
    return found;
}

void Shutdown() {
    Engine::Reset();
    Audio::Shutdown();
    SDL_Quit();
}

int Run(int argc, char** argv) {
    std::string dataDir, worldId, daysText;
    bool haveDataDir = false, haveWorld = false, haveDays = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg != "--data-dir" && arg != "--world" && arg != "--days") return Fail("unknown argument '" + arg + "'");
        if (i + 1 >= argc || std::string(argv[i + 1]).empty()) return Fail(arg + " needs a value");
        bool& seen = arg == "--data-dir" ? haveDataDir : arg == "--world" ? haveWorld : haveDays;
        if (seen) return Fail(arg + " is given twice; one run reports on one world in one data folder");
        seen = true;
        (arg == "--data-dir" ? dataDir : arg == "--world" ? worldId : daysText) = argv[++i];
    }
    int days = 0;
    if (haveDays && !ParseDays(daysText, days))
        return Fail("--days needs a whole number from 0 to " + std::to_string(MaxDays) + ", not '" + daysText + "'");

    std::string known;
    const WorldDefinitionSO* world = FindWorld(haveWorld ? worldId : WorldSaveContext::DefaultWorldId, known);
    if (!world) return Fail("there is no world '" + (haveWorld ? worldId : std::string(WorldSaveContext::DefaultWorldId)) +
                            "' (the worlds are: " + known + ")");

    if (haveDataDir) Files::SetDataFolder(dataDir);
    Log::SetConsoleLevel(LogLevel::Warning);
    Files::CheckDataFolderWritable();  // as the game: a folder that cannot be written is logged
    // Every line from here on, for the report's log.
    LogCapture capture;
    Graphics::UseNullRenderer();
    Audio::UseNullBackend();
    ProjectSettings::LoadAndApply();
    StartWorldRecordName() = world->assetName;
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    if (GameInitiator::StartupStopped()) {
        // As the game does: quitting now, with no quit callbacks, keeps every file as it was.
        std::fprintf(stderr, "vask-strategy: start-up stopped (see the log above)\n");
        Shutdown();
        return 1;
    }

    int frames = 0;
    while (!(WorldSwitchStatus::HasLoadedWorld() && !WorldSwitchStatus::IsSwitching()) && frames < MaxFramesToLoad) {
        Engine::Step(FrameTime);
        ++frames;
    }
    int code = 0;
    GameManager* manager = GameManager::Current();
    if (WorldSwitchStatus::HasLoadedWorld() && days > 0 && !manager) {
        std::fprintf(stderr, "vask-strategy: the world has no campaign manager to end its days\n");
        code = 1;
    } else if (WorldSwitchStatus::HasLoadedWorld()) {
        // Each day ends as in play: the economy, the garrisons' top-up, then the day-end handlers;
        // one frame between days lets deferred work settle.
        for (int day = 0; day < days; ++day) {
            manager->ApplyInGameDayRollover();
            Engine::Step(FrameTime);
        }
        Json report = BuildStrategyReport();
        report["log"] = StrategyLogLines(capture);
        std::printf("%s\n", report.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    } else {
        std::fprintf(stderr, "vask-strategy: the world '%s' did not load (see the log above)\n",
                     world->ToRuntime().WorldId().c_str());
        code = 1;
    }

    // A normal quit, as when the window is closed.
    Engine::SendApplicationQuit();
    Prefs::Save();
    Shutdown();
    return code;
}
}  // namespace
}  // namespace vask

int main(int argc, char** argv) { return vask::Run(argc, argv); }
