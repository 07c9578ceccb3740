// Scripted input as platform events.
#include "engine/input/SyntheticInput.h"

#include <SDL.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/platform/PlatformEvents.h"

namespace vask::SyntheticInput {

namespace {
// Shared by all scripted fingers, which are told apart by fingerId alone.
constexpr SDL_TouchID ScriptedTouchDevice = 4242;

// Install comes first so that Input is listening when the event is dispatched.
void Send(const SDL_Event& e) {
    Input::Install();
    PlatformEvents::Dispatch(e);
}

// SDL finger positions run from 0 to 1 with y down, so both axes are scaled and y is flipped: on a
// screen 1000 high, y = 250 is sent as 0.75. An axis with no size sends 0 instead of dividing by
// zero.
void Finger(Uint32 type, long long fingerId, Vector2 screen) {
    Vector2 size = Input::screenSize();
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = ScriptedTouchDevice;
    e.tfinger.fingerId = static_cast<SDL_FingerID>(fingerId);
    e.tfinger.x = size.x > 0 ? screen.x / size.x : 0;
    e.tfinger.y = size.y > 0 ? 1 - screen.y / size.y : 0;
    Send(e);
}

// Window coordinates: whole pixels, y down from the top.
int WindowX(Vector2 screen) { return static_cast<int>(std::lround(screen.x)); }
// Flips y about the screen height: with a height of 720, y = 20 becomes 700.
int WindowY(Vector2 screen) { return static_cast<int>(std::lround(Input::screenSize().y - screen.y)); }

void Button(Uint32 type, Vector2 screen) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = WindowX(screen);
    e.button.y = WindowY(screen);
    Send(e);
}

// Only the scancode is filled in; the key symbol and modifiers stay zero.
void Key(Uint32 type, SDL_Scancode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = key;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    Send(e);
}
}  // namespace

void FingerDown(long long fingerId, Vector2 screen) { Finger(SDL_FINGERDOWN, fingerId, screen); }
void FingerMove(long long fingerId, Vector2 screen) { Finger(SDL_FINGERMOTION, fingerId, screen); }
void FingerUp(long long fingerId, Vector2 screen) { Finger(SDL_FINGERUP, fingerId, screen); }

// Carries the absolute position only; the relative motion fields stay zero.
void PointerMove(Vector2 screen) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = WindowX(screen);
    e.motion.y = WindowY(screen);
    Send(e);
}

void PointerDown(Vector2 screen) {
    PointerMove(screen);
    Button(SDL_MOUSEBUTTONDOWN, screen);
}

// Moves first, so a release away from the press also reports the movement.
void PointerUp(Vector2 screen) {
    PointerMove(screen);
    Button(SDL_MOUSEBUTTONUP, screen);
}

void Wheel(Vector2 delta) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = static_cast<Sint32>(std::lround(delta.x));
    e.wheel.y = static_cast<Sint32>(std::lround(delta.y));
#if SDL_VERSION_ATLEAST(2, 0, 18)
    // The whole-number fields round a turn of 0.4 to 0; the precise fields, present from SDL
    // 2.0.18, keep the fraction.
    e.wheel.preciseX = delta.x;
    e.wheel.preciseY = delta.y;
#endif
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Send(e);
}

void KeyDown(SDL_Scancode key) { Key(SDL_KEYDOWN, key); }
void KeyUp(SDL_Scancode key) { Key(SDL_KEYUP, key); }

}  // namespace vask::SyntheticInput
