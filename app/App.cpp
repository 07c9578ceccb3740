// The desktop app: window, events and the frame loop around Engine::Step.
#include "app/App.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/GameScenes.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
constexpr float HeadlessFrameTime = 1.0f / 60.0f;

struct Window {
    SDL_Window* window = nullptr;
    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Log::Error("App: cannot start video: {}", SDL_GetError());
            return false;
        }
        window = SDL_CreateWindow("Vask", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!window) {
            Log::Error("App: cannot open a window: {}", SDL_GetError());
            return false;
        }
        return true;
    }
    void Present() {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 24, 40, 64));
        SDL_UpdateWindowSurface(window);
    }
    void Close() {
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
    }
};

// Window and app events into the engine's application callbacks. False when the player quits.
bool PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        PlatformEvents::Dispatch(e);
        if (e.type == SDL_QUIT) return false;
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: Engine::SendApplicationFocus(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: Engine::SendApplicationFocus(false); break;
                case SDL_WINDOWEVENT_MINIMIZED: Engine::SendApplicationPause(true); break;
                case SDL_WINDOWEVENT_RESTORED: Engine::SendApplicationPause(false); break;
                default: break;
            }
        } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
            Engine::SendApplicationPause(true);
        } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
            Engine::SendApplicationPause(false);
        }
    }
    return true;
}
}  // namespace

int RunApp(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto cl = CommandLine::Parse(args, error);
    if (!cl) {
        std::fprintf(stderr, "vask: %s\n%s", error.c_str(), CommandLine::Usage());
        return 2;
    }
    if (cl->help) {
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    }
    if (!cl->dataDir.empty()) Files::SetDataFolder(cl->dataDir);
    Files::CheckDataFolderWritable();
    Log::Info("Vask starting; data folder {}", Files::DataFolder());

    Window window;
    if (!cl->headless && !window.Open()) return 1;

    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);

    int frame = 0;
    uint64_t last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    for (;;) {
        if (cl->frames >= 0 && frame >= cl->frames) break;
        if (!cl->headless && !PumpEvents()) break;
        float dt = HeadlessFrameTime;
        if (!cl->headless) {
            uint64_t now = SDL_GetPerformanceCounter();
            dt = static_cast<float>((now - last) / frequency);
            last = now;
        }
        Engine::Step(dt);
        if (!cl->headless) window.Present();
        ++frame;
    }

    // A normal quit, as when the window is closed.
    Engine::SendApplicationQuit();
    Prefs::Save();
    Engine::Reset();
    window.Close();
    SDL_Quit();
    Log::Info("Vask quit after {} frames", frame);
    return 0;
}

}  // namespace vask
