// Counter roll-ups: one 0..1 tween drives a 64-bit interpolation, so balances above the 32-bit range
// roll to their true value instead of stopping at the limit.
#include "core/ui/NumberRollup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "engine/tween/Tween.h"
#include "engine/ui/TextLabel.h"

namespace vask {

namespace {

void Write(TextLabel* label, int64_t value) { label->SetText(fmt::format("{}", value)); }

// |to - from| without overflow, as a long double for the logarithm.
long double Difference(int64_t from, int64_t to) {
    __int128 d = static_cast<__int128>(to) - static_cast<__int128>(from);
    return static_cast<long double>(d < 0 ? -d : d);
}

}  // namespace

void NumberRollup::Snap(TextLabel* label, int64_t value) {
    if (!label) return;
    Tweens::Kill(label, true);
    Write(label, value);
}

int NumberRollup::ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float NumberRollup::RollDuration(int64_t from, int64_t to, float baseDuration) {
    float base = std::max(baseDuration, 0.05f);
    float scale = static_cast<float>(1.0L + 0.15L * std::log10(Difference(from, to) + 1.0L));
    return base * std::clamp(scale, 1.0f, 2.5f);
}

int64_t NumberRollup::ValueAt(int64_t from, int64_t to, float easedFraction) {
    if (easedFraction == 0) return from;
    if (easedFraction == 1) return to;
    __int128 diff = static_cast<__int128>(to) - static_cast<__int128>(from);
    long double offset = std::nearbyint(static_cast<long double>(diff) * easedFraction);  // half to even
    // Overshooting eases (back, elastic) may leave the 64-bit range; the shown value stops at its edge.
    constexpr long double limit = 3.0e19L;  // beyond any offset in range, within __int128
    __int128 v = static_cast<__int128>(from) + static_cast<__int128>(std::clamp(offset, -limit, limit));
    if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(v);
}

void NumberRollup::TweenInt(TextLabel* label, int64_t from, int64_t to, float baseDuration, Ease ease) {
    if (!label) return;
    Tweens::Kill(label, true);
    if (from == to) {
        Write(label, to);
        return;
    }
    float duration = RollDuration(from, to, baseDuration);
    bool written = false;
    int64_t shown = 0;
    Tweens::FromTo<float>(0.0f, 1.0f, duration,
                          [label, from, to, written, shown](float e) mutable {
                              int64_t v = ValueAt(from, to, e);
                              if (written && v == shown) return;  // a label is rewritten only on change
                              written = true;
                              shown = v;
                              Write(label, v);
                          })
        .SetEase(ease)
        .SetTarget(static_cast<Object*>(label));
}

}  // namespace vask
