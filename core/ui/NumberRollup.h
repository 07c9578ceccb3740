// Whole numbers written into text labels, at once or rolling from an old value to a new one (the HUD
// currency counters, the army button's count). Balances are 64-bit and roll as such.
#pragma once

#include <cstdint>

#include "engine/tween/Ease.h"

namespace vask {

class TextLabel;

class NumberRollup {
public:
    // Ends every tween on the label (letting each complete), then writes the value.
    static void Snap(TextLabel* label, int64_t value);
    // Ends every tween on the label (completing each), then rolls from..to; equal values are written
    // at once. Larger jumps roll for longer, up to 2.5 times the base duration.
    static void TweenInt(TextLabel* label, int64_t from, int64_t to, float baseDuration, Ease ease);
    // The value clamped to the 32-bit signed range.
    static int ClampToInt(int64_t value);

    // max(base, 0.05) x clamp(1 + 0.15 x log10(|to - from| + 1), 1, 2.5); the difference never overflows.
    static float RollDuration(int64_t from, int64_t to, float baseDuration);
    // The whole number shown at an eased fraction of the roll (exactly from at 0 and to at 1).
    static int64_t ValueAt(int64_t from, int64_t to, float easedFraction);
};

}  // namespace vask
