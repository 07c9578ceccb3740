// Device-level settings the game asks for: screen orientation and auto-rotation, and whether the
// app keeps running in the background. The desktop window is landscape already and keeps these
// only to answer them back; the Android layer applies them to its activity.
#pragma once

namespace vask {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Device {
public:
    // Whether the platform comes with a mouse: the desktop build does; a phone has one only when
    // one is plugged in (the input module notices its first event).
#if defined(__ANDROID__)
    static constexpr bool PlatformHasMouse = false;
#else
    static constexpr bool PlatformHasMouse = true;
#endif

    static ScreenOrientation orientation() { return _orientation; }
    static void SetOrientation(ScreenOrientation o) { _orientation = o; }

    // Which orientations auto-rotation may turn to.
    static bool autorotateToLandscapeLeft() { return _rotateLandscapeLeft; }
    static bool autorotateToLandscapeRight() { return _rotateLandscapeRight; }
    static bool autorotateToPortrait() { return _rotatePortrait; }
    static void SetAutorotate(bool landscapeLeft, bool landscapeRight, bool portrait) {
        _rotateLandscapeLeft = landscapeLeft;
        _rotateLandscapeRight = landscapeRight;
        _rotatePortrait = portrait;
    }

    static bool runInBackground() { return _runInBackground; }
    static void SetRunInBackground(bool run) { _runInBackground = run; }

private:
    static inline ScreenOrientation _orientation = ScreenOrientation::LandscapeLeft;
    static inline bool _rotateLandscapeLeft = true, _rotateLandscapeRight = true, _rotatePortrait = false;
    static inline bool _runInBackground = true;
};

}  // namespace vask
