// vask-strategy: starts the game headless as `vask --headless` does, in the default world or the
// one named, lets N days end one after another as in play (--days), then runs N frames (--frames),
// the party first sent to a point as a tap there would send it (--walk), then prints its strategic state
// as one JSON object with the run's diplomacy and conquest log lines, and quits as the game does (so
// the quit saves run as in play).
#include <SDL.h>

#include <charconv>
#include <cmath>

#include <cstdio>
#include <string>
#include <vector>

#include "campaign/GameManager.h"
#include "campaign/SettlementIds.h"
#include "campaign/WorldDefinitionSO.h"
#include "core/GameInitiator.h"
#include "core/EventBusService.h"
#include "core/GameScenes.h"
#include "core/SingletonService.h"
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
#include "map/PlayerController.h"
#include "meta/MainMenuManager.h"
#include "meta/TutorialController.h"
#include "meta/WorldSwitchService.h"
#include "strategy/StrategyReport.h"

namespace vask {
namespace {
constexpr float FrameTime = 1.0f / 60.0f;
// A world loads within a few frames; a run that has not loaded one after a minute of frames never will.
constexpr int MaxFramesToLoad = 3600;

constexpr const char* Usage =
    "usage: vask-strategy [--data-dir DIR] [--world ID] [--days N] [--frames N [--walk X,Y]]\n"
    "Starts the game headless in the world ID (default: \"default\"), ends N days (default 0) as in play,\n"
    "runs N frames of 1/60 s (the party first sent to X,Y as a tap there would) and prints its strategic\n"
    "state as JSON.\n";
// Bounds that keep a mistyped count from running for hours.
constexpr int MaxDays = 100000;
constexpr int MaxFrames = 360000;

// A whole number 0..max, nothing else.
bool ParseCount(const std::string& text, int max, int& count) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, count);
    return ec == std::errc() && ptr == end && count >= 0 && count <= max;
}

// "X,Y": two finite numbers and nothing else.
bool ParsePoint(const std::string& text, Vector3& point) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    float xy[2];
    const std::string parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
        const char* begin = parts[i].data();
        const char* end = begin + parts[i].size();
        auto [ptr, ec] = std::from_chars(begin, end, xy[i]);
        if (ec != std::errc() || ptr != end || parts[i].empty() || !std::isfinite(xy[i])) return false;
    }
    point = {xy[0], xy[1], 0};
    return true;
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
    std::string dataDir, worldId, daysText, framesText, walkText;
    bool haveDataDir = false, haveWorld = false, haveDays = false, haveFrames = false, haveWalk = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        struct Option { const char* name; bool* seen; std::string* value; };
        const Option options[] = {{"--data-dir", &haveDataDir, &dataDir}, {"--world", &haveWorld, &worldId},
                                  {"--days", &haveDays, &daysText},       {"--frames", &haveFrames, &framesText},
                                  {"--walk", &haveWalk, &walkText}};
        const Option* option = nullptr;
        for (const Option& o : options)
            if (arg == o.name) option = &o;
        if (!option) return Fail("unknown argument '" + arg + "'");
        if (i + 1 >= argc || std::string(argv[i + 1]).empty()) return Fail(arg + " needs a value");
        if (*option->seen) return Fail(arg + " is given twice; one run reports on one world in one data folder");
        *option->seen = true;
        *option->value = argv[++i];
    }
    int days = 0, frameCount = 0;
    if (haveDays && !ParseCount(daysText, MaxDays, days))
        return Fail("--days needs a whole number from 0 to " + std::to_string(MaxDays) + ", not '" + daysText + "'");
    if (haveFrames && !ParseCount(framesText, MaxFrames, frameCount))
        return Fail("--frames needs a whole number from 0 to " + std::to_string(MaxFrames) + ", not '" + framesText + "'");
    Vector3 walkTo;
    if (haveWalk && !haveFrames) return Fail("--walk needs --frames: the party walks only while frames run");
    if (haveWalk && !ParsePoint(walkText, walkTo)) return Fail("--walk needs a point X,Y, not '" + walkText + "'");

    std::string known;
    const WorldDefinitionSO* world = FindWorld(haveWorld ? worldId : WorldSaveContext::DefaultWorldId, known);
    if (!world) return Fail("there is no world '" + (haveWorld ? worldId : std::string(WorldSaveContext::DefaultWorldId)) +
                            "' (the worlds are: " + known + ")");

    if (haveDataDir) Files::SetDataFolder(dataDir);
    // Campaign days are played by a player past the first-launch tutorial's hand-holding.
    TutorialController::SetArmingAllowed(false);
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

    // The menu starts "default" by itself while the tutorial is pending; any other world (or
    // "default" once the tutorial has run) is started here, as a tap on its card would, but
    // whether or not the player has unlocked it: the runner reports on every packaged world.
    const WorldDefinitionRuntime wanted = world->ToRuntime();
    static int gameLoadedToken;
    bool gameLoaded = false, startRequested = false;
    EventBusService::GameLoaded.Add(&gameLoadedToken, [&gameLoaded] { gameLoaded = true; });
    auto wantedWorldLoaded = [&wanted] {
        return WorldSwitchStatus::HasLoadedWorld() && !WorldSwitchStatus::IsSwitching() &&
               WorldSaveContext::ActiveWorldId() == wanted.WorldId();
    };
    int frames = 0;
    while (!wantedWorldLoaded() && frames < MaxFramesToLoad) {
        if (gameLoaded && !startRequested && !WorldSwitchStatus::IsSwitching() && frames > 0) {
            startRequested = true;
            MainMenuManager* menu = SingletonService::TryGet<MainMenuManager>();
            WorldSwitchService::EnsureExists()->TryStartWorld(&wanted, menu ? menu->mainMenuCanvas.get() : nullptr);
        }
        Engine::Step(FrameTime);
        ++frames;
    }
    EventBusService::GameLoaded.Remove(&gameLoadedToken);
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
        if (haveWalk)
            if (auto* party = manager ? dynamic_cast<PlayerController*>(manager->playerController.get()) : nullptr)
                party->HandleMoveToWorldTap(walkTo);
        for (int frame = 0; frame < frameCount; ++frame) Engine::Step(FrameTime);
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
