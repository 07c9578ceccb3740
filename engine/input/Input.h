// Touches, mouse and keyboard state per frame, read from SDL events.
//
// Screen positions are in pixels with the origin at the bottom-left corner and y up.
// Events are collected as they arrive and applied at the start of the next frame, so within a
// frame the state is stable. A press and release that arrive in the same frame are split over two
// frames, so a quick tap is always seen as Began and then Ended.
// On desktop the left mouse button acts as finger 0; holding Shift while pressing it adds a
// second finger mirrored about the screen centre, so dragging pinches in or out.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

union SDL_Event;

namespace vask {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;  // small and stable while the finger is down; the lowest free one is reused
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;       // now
    Vector2 startPosition;  // where it went down
    Vector2 deltaPosition;  // moved since the last frame
    bool emulated = false;  // made by the mouse
};

namespace MouseButton {
constexpr int Left = 0, Right = 1, Middle = 2;
}

class Input {
public:
    // Listens to platform events and hooks the frame (every call below does it on demand).
    static void Install();
    // Applies one event as if it came from the platform (tests; the app goes through PlatformEvents).
    static void HandleEvent(const SDL_Event& event);
    // Events waiting for the next frame (moves of one pointer merge, so this stays small).
    static int pendingEventCount();

    static int touchCount();
    static const Touch& GetTouch(int index);  // 0 <= index < touchCount()
    static const std::vector<Touch>& touches();
    // The touch with that finger id, or null.
    static const Touch* FindTouch(int fingerId);

    static bool GetMouseButton(int button);      // held
    static bool GetMouseButtonDown(int button);  // went down this frame
    static bool GetMouseButtonUp(int button);    // went up this frame
    static Vector2 mousePosition();
    static Vector2 mouseDelta();        // pointer movement this frame
    static Vector2 mouseScrollDelta();  // wheel this frame; y > 0 away from the player

    static bool GetKey(SDL_Scancode key);
    static bool GetKeyDown(SDL_Scancode key);
    static bool GetKeyUp(SDL_Scancode key);

    // Pixel size of the screen the positions refer to (the window's, once it has told us).
    static Vector2 screenSize();
    static void SetScreenSize(int width, int height);

    // Whether a mouse is there: on desktop always; elsewhere from the first event of a real mouse
    // (touch-made mouse events do not count). Tests and the platform layer may set it.
    static bool mousePresent();
    static void SetMousePresent(bool present);

    // Whether the mouse acts as a finger (on by default).
    static void SetMouseEmulatesTouch(bool on);

    // Drops every touch, button and key, as after the window lost focus.
    static void ResetState();
};

}  // namespace vask
