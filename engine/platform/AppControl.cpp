// App control on the desktop.
#include "engine/platform/AppControl.h"

#include <SDL.h>

#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"

namespace vask {

namespace {
bool IsWebAddress(const std::string& url) {
    return url.starts_with("https://") || url.starts_with("http://");
}
}  // namespace

bool AppControl::OpenUrl(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Warning("AppControl: only http and https addresses are opened; refused \"{}\"", url);
        return false;
    }
    if (_headless) {
        Log::Info("open-url {}", url);
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning("AppControl: the browser could not open {}: {}", url, SDL_GetError());
        return false;
    }
    Log::Info("open-url {}", url);
    return true;
}

void AppControl::Quit() {
    if (!_quitRequested) Log::Info("AppControl: quit asked; the run ends after this frame");
    _quitRequested = true;
}

bool AppControl::Relaunch() {
    Log::Info("AppControl: the desktop build cannot relaunch itself; start the game again by hand");
    return false;
}

bool AppControl::EndRun() {
    // The flag is set before the send, so a nested call from a quit handler returns false.
    if (_ended) return false;
    _ended = true;
    Engine::SendApplicationQuit();
    return true;
}

void AppControl::ResetRun() { _quitRequested = _ended = false; }

}  // namespace vask
