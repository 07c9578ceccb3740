// Easing curves for tweens: linear and the in, out and in-out forms of the standard families.
#pragma once

#include <optional>
#include <string_view>

namespace vask {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// The eased fraction at t in 0..1 (t is clamped). Back and elastic curves leave 0..1 on the way;
// every curve gives exactly 0 at t = 0 and 1 at t = 1.
float EaseValue(Ease ease, float t);

// Names as data files write them ("OutQuad", "InOutSine"); nullopt for an unknown name.
std::optional<Ease> ParseEase(std::string_view name);
const char* EaseName(Ease ease);

}  // namespace vask
