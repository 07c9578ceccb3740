// Scripted touches, pointer and wheel events for tests and scripted runs: each call builds the
// platform event a real finger or mouse would send and feeds it through the platform's event
// listeners, so the input state, the action maps and the UI see exactly what they would see from a
// player. Positions are screen pixels with the origin at the bottom-left corner (as Input reports).
// Events apply at the start of the next frame, like real ones.
#pragma once

#include <SDL_scancode.h>

#include "engine/math/Math.h"

namespace vask::SyntheticInput {

// A finger of a touch screen; fingerId is any number that stays the same while it is down.
void FingerDown(long long fingerId, Vector2 screen);
void FingerMove(long long fingerId, Vector2 screen);
void FingerUp(long long fingerId, Vector2 screen);

// The mouse: moves of the pointer, and presses of its left button (the pointer moves there first).
void PointerMove(Vector2 screen);
void PointerDown(Vector2 screen);
void PointerUp(Vector2 screen);

// One turn of the wheel; y > 0 turns it away from the player.
void Wheel(Vector2 delta);

void KeyDown(SDL_Scancode key);
void KeyUp(SDL_Scancode key);

}  // namespace vask::SyntheticInput
