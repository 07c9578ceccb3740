// The app's view of rendering: open the window with its GLES 3.0 context (or use the null renderer
// when headless), present each frame after Engine::Step, and read the last frame back as a picture.
#pragma once

#include <optional>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenDrawList.h"

struct SDL_Window;

namespace vask {

struct WindowSettings {
    std::string title = "Vask";
    int width = 1280, height = 720;
    bool resizable = true;
    bool visible = true;
};

class Graphics {
public:
    // Starts SDL video and opens the window with a GLES 3.0 context. False with one log line when
    // either fails; the null renderer is then in place.
    static bool OpenWindow(const WindowSettings& settings = {});
    // No window and no GL; the frame loop runs the same. recordDrawData still builds the draw lists.
    static void UseNullRenderer(bool recordDrawData = false);
    // Closes the window and its context (SDL itself stays up).
    static void Close();

    static bool hasWindow();
    static SDL_Window* window();
    // Shows the frame drawn this step, applies vsync and picks up a resized window.
    static void Present();
    // The last frame as RGBA pixels (opaque), bottom row first; nullopt without a window.
    static std::optional<Picture> ReadFrame();
    // Writes the last frame as a PNG; false with a log line on failure.
    static bool SaveScreenshot(const std::string& path);

    static const FrameStats& stats() { return RenderSystem::Instance().stats(); }
    static ScreenDrawList& overlay() { return RenderSystem::Instance().overlay(); }
};

}  // namespace vask
