// One launch of the game as the desktop app runs it (headless, or in a window on whatever video
// driver SDL is given), timing every frame: prints one JSON line with the frames the loading
// screen was up, its longest frame, and the longest frame of the frames after it. A launch that
// opens at the main menu (every launch after the first) then starts a world as Play on its card
// does, and the figures are those of that world's load: its loading screen and the frames after
// it ("menuLongestFrameMs" is the menu's). bench/startup runs it on an empty and on a used data
// folder, with the count of durable writes of each launch.
//
//     bench_startup --data-dir DIR [--window [--size WxH]| --record-draws] [--world ID] [--frames-after N] [--every-frame]
//
// --record-draws runs headless but builds every frame's draw lists for a 1280 x 720 screen: the
// game's own CPU per frame without a GL driver. --size sets the window's size (1280x720 by
// default), to tell fill-bound frames from the rest. --every-frame also writes each frame's time to
// the standard error, one line a frame.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/WorldDefinitionSO.h"
#include "core/GameInitiator.h"
#include "core/GameScenes.h"
#include "core/LoadingScreenService.h"
#include "core/MainMenuStatus.h"
#include "core/SingletonService.h"
#include "core/WorldSwitchStatus.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "meta/MainMenuManager.h"
#include "meta/WorldSwitchService.h"

namespace {

using namespace vask;
using Clock = std::chrono::steady_clock;

bool LoadingScreenShown() {
    LoadingScreenService* s = LoadingScreenService::Current();
    return s && s->_loadingScreenGO && s->_loadingScreenGO->activeSelf();
}

int Usage() {
    std::fputs("usage: bench_startup --data-dir DIR [--window [--size WxH] | --record-draws] [--world ID] [--frames-after N] "
               "[--every-frame]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir, worldId = "default";
    bool window = false, everyFrame = false, recordDraws = false;
    int framesAfter = 120;
    int width = 1280, height = 720;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--data-dir" && i + 1 < argc) dataDir = argv[++i];
        else if (a == "--window") window = true;
        else if (a == "--every-frame") everyFrame = true;
        else if (a == "--record-draws") recordDraws = true;
        else if (a == "--world" && i + 1 < argc) worldId = argv[++i];
        else if (a == "--help") return Usage(), 0;
        else if (a == "--frames-after" && i + 1 < argc) framesAfter = std::max(1, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 1 || height < 1) return Usage();
        }
        else return Usage();
    }
    if (dataDir.empty()) return Usage();
    Log::SetConsoleLevel(LogLevel::Error);
    Files::SetDataFolder(dataDir);
    Files::CheckDataFolderWritable();
    if (window) {
        if (!Graphics::OpenWindow({"Vask", width, height, true, true})) return 1;
    } else {
        Graphics::UseNullRenderer(recordDraws);
        if (recordDraws) Screen::SetSize(1280, 720);
        Audio::UseNullBackend();
    }
    ProjectSettings::LoadAndApply();

    auto start = Clock::now();
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    if (GameInitiator::StartupStopped()) return 1;
    double bootstrapMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    // The frame that hides the loading screen belongs to it; every later frame is the game's. At
    // the menu, a few frames are the menu's, then the world starts and its loading screen begins.
    constexpr int MenuFrames = 10;
    enum class Phase { Launch, Menu, WorldLoad, After } phase = Phase::Launch;
    int loadingFrames = 0, after = 0, frame = 0, longestAt = -1, menuFrames = 0;
    double longestLoading = 0, longestAfter = 0, longestMenu = 0;
    std::vector<double> afterTimes;
    bool shown = false, startedWorld = false;
    auto last = Clock::now();
    while (after < framesAfter && frame < 4000) {
        auto t0 = Clock::now();
        float dt = window ? std::chrono::duration<float>(t0 - last).count() : 1.0f / 60.0f;
        last = t0;
        if (window) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
        }
        Engine::Step(dt);
        if (window) Graphics::Present();
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++frame;
        if (everyFrame) {
            static const char* names[] = {" (launch)", " (menu)", " (world loading)", ""};
            std::fprintf(stderr, "frame %d%s: %.2f ms\n", frame, names[static_cast<int>(phase)], ms);
        }
        switch (phase) {
            case Phase::Launch:
            case Phase::WorldLoad: {
                ++loadingFrames;
                longestLoading = std::max(longestLoading, ms);
                shown = shown || LoadingScreenShown();
                WorldSwitchService* worlds = WorldSwitchService::Current();
                bool loading = !shown || LoadingScreenShown() || (worlds && worlds->IsSwitching());
                if (loading) continue;
                bool atMenu = MainMenuStatus::IsMainMenuVisible() && !WorldSwitchStatus::HasLoadedWorld();
                phase = phase == Phase::Launch && atMenu ? Phase::Menu : Phase::After;
                continue;
            }
            case Phase::Menu: {
                longestMenu = std::max(longestMenu, ms);
                if (++menuFrames < MenuFrames) continue;
                // As Play on the world's card.
                MainMenuManager* menu = SingletonService::TryGet<MainMenuManager>();
                const WorldDefinitionSO* definition =
                    WorldDefinitionSO::Load(std::string(WorldDefinitionsFolder) + "/" + worldId);
                if (!menu || !definition) {
                    std::fprintf(stderr, "bench_startup: no main menu or no packaged world \"%s\"\n", worldId.c_str());
                    return 1;
                }
                WorldDefinitionRuntime world = definition->ToRuntime();
                menu->StartWorld(&world);
                WorldSwitchService* worlds = WorldSwitchService::Current();
                if (!worlds || !worlds->IsSwitching()) {
                    std::fprintf(stderr, "bench_startup: the menu did not start \"%s\" (locked?)\n", worldId.c_str());
                    return 1;
                }
                startedWorld = true;
                phase = Phase::WorldLoad;
                shown = false;
                loadingFrames = 0;
                longestLoading = 0;
                continue;
            }
            case Phase::After: break;
        }
        afterTimes.push_back(ms);
        if (ms > longestAfter) {
            longestAfter = ms;
            longestAt = after;
        }
        ++after;
    }
    bool done = phase == Phase::After;

    // What the last frame drew (zero headless): with the window's size, what the GL driver is given.
    FrameStats drawn = RenderSystem::Instance().stats();
    Engine::SendApplicationQuit();
    Prefs::Save();
    Engine::Reset();
    if (window) Graphics::Close();
    Audio::Shutdown();
    SDL_Quit();
    std::sort(afterTimes.begin(), afterTimes.end());
    double median = afterTimes.empty() ? 0 : afterTimes[afterTimes.size() / 2];
    std::printf(
        "{\"mode\": \"%s\", \"bootstrapMs\": %.1f, \"world\": \"%s\", \"menuLongestFrameMs\": %.1f, "
        "\"loadingFrames\": %d, \"longestLoadingFrameMs\": %.1f, "
        "\"framesAfterLoading\": %d, \"medianFrameAfterLoadingMs\": %.2f, \"longestFrameAfterLoadingMs\": %.1f, "
        "\"longestFrameAfterLoadingAt\": %d, \"drawCalls\": %d, \"triangles\": %d, \"width\": %d, \"height\": %d}\n",
        window ? "window" : recordDraws ? "record-draws" : "headless", bootstrapMs,
        startedWorld ? ("started from the menu: " + worldId).c_str() : "loaded by the launch", longestMenu, loadingFrames,
        longestLoading, after, median, longestAfter, longestAt, drawn.drawCalls, drawn.triangles, window ? width : 1280,
        window ? height : 720);
    return done ? 0 : 1;
}
