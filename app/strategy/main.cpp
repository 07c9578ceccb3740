// vask-strategy: starts the game headless as `vask --headless` does, in the default world or the
// one named, and once the world has loaded prints its strategic state as one JSON object and quits
// as the game does (so the quit saves run as in play).
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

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
    "usage: vask-strategy [--data-dir DIR] [--world ID]\n"
    "Starts the game headless in the world ID (default: \"default\") and prints its strategic state as JSON.\n";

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
    std::string dataDir, worldId;
    bool haveDataDir = false, haveWorld = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg != "--data-dir" && arg != "--world") return Fail("unknown argument '" + arg + "'");
        if (i + 1 >= argc || std::string(argv[i + 1]).empty()) return Fail(arg + " needs a value");
        bool& seen = arg == "--data-dir" ? haveDataDir : haveWorld;
        if (seen) return Fail(arg + " is given twice; one run reports on one world in one data folder");
        seen = true;
        (arg == "--data-dir" ? dataDir : worldId) = argv[++i];
    }

    std::string known;
    const WorldDefinitionSO* world = FindWorld(haveWorld ? worldId : WorldSaveContext::DefaultWorldId, known);
    if (!world) return Fail("there is no world '" + (haveWorld ? worldId : std::string(WorldSaveContext::DefaultWorldId)) +
                            "' (the worlds are: " + known + ")");

    if (haveDataDir) Files::SetDataFolder(dataDir);
    Log::SetConsoleLevel(LogLevel::Warning);
    Files::CheckDataFolderWritable();  // as the game: a folder that cannot be written is logged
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
    if (WorldSwitchStatus::HasLoadedWorld()) {
        std::printf("%s\n", BuildStrategyReport().dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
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
