// The desktop app: window, events and the frame loop around Engine::Step.
#include "app/App.h"

#include <SDL.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/PanelOpener.h"
#include "app/ScriptRunner.h"
#include "core/GameInitiator.h"
#include "core/GameScenes.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/audio/Audio.h"
#include "engine/platform/AppControl.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/StandInAdMediation.h"
#include "engine/platform/StandInCloud.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/text/TextLayout.h"
#include "engine/time/Time.h"
#include "engine/ui/AdCard.h"
#include "meta/TutorialController.h"

namespace vask {

namespace {
constexpr float HeadlessFrameTime = 1.0f / 60.0f;

// The game's window: SDL2 with a GLES 3.0 context, drawn by the engine's renderer.
struct Window {
    bool Open(int width, int height) { return Graphics::OpenWindow({"Vask", width, height, true, true}); }
    void Present() {
        Graphics::Present();
        PaceFrame();
    }
    // Writes the last presented frame; false (logged) without a window.
    bool SaveScreenshot(const std::string& path) { return Graphics::SaveScreenshot(path); }
    void Close() { Graphics::Close(); }

private:
    // Holds the frame rate to the target the quality settings ask for (none: as fast as it can).
    void PaceFrame() {
        int fps = QualitySettings::targetFrameRate();
        uint64_t now = SDL_GetPerformanceCounter();
        double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        if (fps > 0 && _lastPresent) {
            double elapsed = (now - _lastPresent) / frequency;
            double wait = 1.0 / fps - elapsed;
            if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
            now = SDL_GetPerformanceCounter();
        }
        _lastPresent = now;
    }
    uint64_t _lastPresent = 0;
};

// With no camera in the scene the frame would be one flat colour; say so on screen instead.
class NoCameraNotice final : public EngineSystem {
public:
    void Render() override {
        if (!Graphics::hasWindow() || Camera::allCamerasCount() > 0) return;
        TextSettings settings;
        settings.fontSize = 28;
        settings.color = {0.85f, 0.85f, 0.85f, 1};
        settings.horizontal = HorizontalAlignment::Center;
        settings.vertical = VerticalAlignment::Middle;
        settings.rectSize = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
        if (_layout.quads.empty() || !(settings == _laidSettings)) {
            LayoutText("Vask\n<size=60%><color=#8C96A0>No cameras rendering</color></size>", settings, _layout);
            _laidSettings = settings;
        }
        DrawText(Graphics::overlay(), _layout, {0, static_cast<float>(Screen::height())});
    }

private:
    TextLayout _layout;
    TextSettings _laidSettings;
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
        std::fputs(ScriptUsage().c_str(), stdout);
        return 0;
    }
    // The script is checked whole before anything is written: a bad line starts nothing.
    std::optional<Script> script;
    if (!cl->script.empty()) {
        script = LoadScript(cl->script, error);
        if (!script) {
            std::fprintf(stderr, "vask: %s\n", error.c_str());
            return 2;
        }
    }
    std::optional<OpenRequest> openRequest;
    if (!cl->open.empty()) {
        openRequest = ParseOpenRequest(cl->open, error);
        if (!openRequest) {
            std::fprintf(stderr, "vask: %s\n", error.c_str());
            return 2;
        }
    }
    if (cl->clock) ScriptClock::Instance().SetUtc(*cl->clock);
    if (!cl->dataDir.empty()) Files::SetDataFolder(cl->dataDir);
    TutorialController::SetArmingAllowed(!cl->noTutorial);
    Files::CheckDataFolderWritable();
    Log::Info("Vask starting; data folder {}", Files::DataFolder());

    Window window;
    NoCameraNotice noCameraNotice;
    if (cl->headless) {
        Graphics::UseNullRenderer();
        Audio::UseNullBackend();
    } else {
        if (!window.Open(cl->windowWidth, cl->windowHeight)) return 1;
        Engine::AddSystem(&noCameraNotice, RenderSystem::Order - 1);
    }

    // The outside services' desktop stand-ins.
    AppControl::SetHeadless(cl->headless);
    StandInAdMediation ads(cl->AdsMode(), cl->adsThread);
    ads.SetCardPresenter([](std::function<void(bool)> onClosed) { AdCard::Show(std::move(onClosed)); });
    IAdMediation::Install(&ads);
    StandInCloud cloud(cl->cloud);
    cloud.Install();

    std::optional<ScriptRun> run;
    if (script) {
        std::function<bool(const std::string&)> shoot;
        if (!cl->headless) shoot = [&window](const std::string& path) { return window.SaveScreenshot(path); };
        run.emplace(std::move(*script), std::move(shoot), [](const std::string& line) {
            std::fputs((line + "\n").c_str(), stdout);
            std::fflush(stdout);
        });
    }

    std::optional<PanelOpener> opener;
    if (openRequest) {
        opener.emplace(std::move(*openRequest));
        Engine::AddSystem(&*opener, 0);
    }

    ProjectSettings::LoadAndApply();
    RegisterGameScenes();
    {
        Files::SavePass savePass;  // start-up's first writes (preferences, stale temporary files)
        SceneManager::LoadNow(BootstrapSceneName);
    }
    if (GameInitiator::StartupStopped()) {
        // The reason is logged; quitting now, with no quit callbacks and no preference save, keeps
        // every file of the player's as it was.
        Engine::RemoveSystem(&noCameraNotice);
        window.Close();
        Audio::Shutdown();
        SDL_Quit();
        return 1;
    }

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
        if (run) run->BeforeFrame();
        Engine::Step(dt);
        if (!cl->headless) window.Present();
        if (run) run->AfterPresent();
        ++frame;
        if (AppControl::QuitRequested()) break;
    }

    // A screenshot that was asked for and not written fails the run, so scripts notice.
    int exitCode = 0;
    if (!cl->screenshot.empty()) {
        if (cl->headless) {
            Log::Warning("App: --screenshot needs a window; nothing written in a headless run");
        } else if (window.SaveScreenshot(cl->screenshot)) {
            Log::Info("App: screenshot written to {}", cl->screenshot);
        } else {
            Log::Error("App: the screenshot {} could not be written", cl->screenshot);
            exitCode = 1;
        }
    }

    if (opener && !opener->done()) Log::Warning("App: --open {}: the panel could not be opened", cl->open);

    // A verb that could not act fails the run, after the same normal quit.
    if (run && run->failed() && exitCode == 0) exitCode = 3;

    // A normal quit, as when the window is closed: its saves are one pass.
    {
        Files::SavePass savePass;
        AppControl::EndRun();
        Prefs::Save();
    }
    Engine::Reset();
    Engine::RemoveSystem(&noCameraNotice);
    window.Close();
    Audio::Shutdown();
    SDL_Quit();
    Log::Info("Vask quit after {} frames", frame);
    return exitCode;
}

}  // namespace vask
