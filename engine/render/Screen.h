// The screen (the window's drawable, or the headless frame size) and the quality hooks the game sets:
// quality level, render scale, target frame rate and vertical sync.
#pragma once

#include <string>
#include <vector>

namespace vask {

class Screen {
public:
    // Pixels of the drawable; 1280 x 720 headless.
    static int width() { return _width; }
    static int height() { return _height; }
    static float dpi() { return _dpi; }
    // Set by the renderer when the window changes size (and by tests).
    static void SetSize(int width, int height) {
        _width = width > 0 ? width : 1;
        _height = height > 0 ? height : 1;
    }
    static void SetDpi(float dpi) { _dpi = dpi; }
    // Never sleep; the desktop keeps the setting only to answer it back.
    static constexpr int NeverSleep = -1;
    static int sleepTimeout() { return _sleepTimeout; }
    static void SetSleepTimeout(int value) { _sleepTimeout = value; }

private:
    static inline int _width = 1280, _height = 720;
    static inline float _dpi = 96;
    static inline int _sleepTimeout = -2;
};

class QualitySettings {
public:
    // The named quality levels of the project, lowest first.
    static const std::vector<std::string>& names() { return _names; }
    static void SetNames(std::vector<std::string> names) { _names = std::move(names); }
    static int GetQualityLevel() { return _level; }
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true) {
        if (index < 0) index = 0;
        if (!_names.empty() && index >= static_cast<int>(_names.size())) index = static_cast<int>(_names.size()) - 1;
        _level = index;
    }

    // Scene rendering resolution as a fraction of the screen (0.25..1); UI overlays stay sharp.
    static float renderScale() { return _renderScale; }
    static void SetRenderScale(float scale) { _renderScale = scale < 0.25f ? 0.25f : (scale > 1 ? 1 : scale); }
    // 0 is off; the window applies it at the next present.
    static int vSyncCount() { return _vSyncCount; }
    static void SetVSyncCount(int count) { _vSyncCount = count < 0 ? 0 : count; }
    // Frames per second the app loop aims for; -1 runs as fast as it can (or at vsync).
    static int targetFrameRate() { return _targetFrameRate; }
    static void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }

private:
    static inline std::vector<std::string> _names{"Mobile Low", "Mobile Medium", "Mobile High"};
    static inline int _level = 2;
    static inline float _renderScale = 1;
    static inline int _vSyncCount = 0;
    static inline int _targetFrameRate = -1;
};

}  // namespace vask
