// The standard easing equations, evaluated in double precision and returned as float.
#include "engine/tween/Ease.h"

#include <cmath>
#include <iterator>

namespace vask {

namespace {
// Computes easing curves and translates them to and from their names. EaseValue settles the ends
// itself and passes Evaluate only values strictly between 0 and 1, so the formulas need not land
// exactly on 0 and 1. The name functions use the enum value as an index into Names, which ties
// that table to the order of the enum.
constexpr double PiD = 3.14159265358979323846;
constexpr double BackOvershoot = 1.70158;

// Four parabolas of equal steepness, each moved to its own low point. They meet at 1: at t = 1 /
// 2.75 the first gives 1, and the second gives 0.25 + 0.75.
double OutBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5 / d; return n * t * t + 0.75; }
    if (t < 2.5 / d) { t -= 2.25 / d; return n * t * t + 0.9375; }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

double Evaluate(Ease ease, double t) {
    // Distance from the end; an out curve is its in curve run from the other side, 1 - in(u).
    const double u = 1 - t;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * PiD / 2);
        case Ease::OutSine: return std::sin(t * PiD / 2);
        case Ease::InOutSine: return -(std::cos(PiD * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - u * u;
        // The in-out forms join two half-size copies: t = 0.25 gives 0.125 and t = 0.75 gives
        // 0.875.
        case Ease::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - u * u * u;
        case Ease::InOutCubic: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - u * u * u * u;
        case Ease::InOutQuart: return t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2;
        case Ease::InQuint: return std::pow(t, 5);
        case Ease::OutQuint: return 1 - std::pow(u, 5);
        case Ease::InOutQuint: return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2;
        // The power alone would give 2^-10 at t = 0, not 0.
        case Ease::InExpo: return t <= 0 ? 0 : std::pow(2, 10 * t - 10);
        case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0 || t >= 1) return t;
            return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - u * u);
        case Ease::InOutCirc:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
        // Below zero until t reaches 1.70158 / 2.70158, about 0.63: the pull back before the move.
        case Ease::InBack: return (BackOvershoot + 1) * t * t * t - BackOvershoot * t * t;
        case Ease::OutBack: return 1 - (BackOvershoot + 1) * u * u * u + BackOvershoot * u * u;
        case Ease::InOutBack: {
            const double c = BackOvershoot * 1.525;
            return t < 0.5 ? (std::pow(2 * t, 2) * ((c + 1) * 2 * t - c)) / 2
                           : (std::pow(2 * t - 2, 2) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
        }
        case Ease::InElastic:
            if (t <= 0 || t >= 1) return t;
            // One swing lasts 0.3 of t, and the 10.75 shift puts the sine at its peak when t = 1,
            // so the curve arrives at 1.
            return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * (2 * PiD / 3));
        case Ease::OutElastic:
            if (t <= 0 || t >= 1) return t;
            return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * PiD / 3)) + 1;
        case Ease::InOutElastic: {
            if (t <= 0 || t >= 1) return t;
            const double c = 2 * PiD / 4.5;
            return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * c)) / 2
                           : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * c)) / 2 + 1;
        }
        case Ease::InBounce: return 1 - OutBounce(u);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value that is no enumerator, which then runs linearly.
    return t;
}

constexpr const char* Names[] = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
};
// Catches a missing or extra name, but not two names in the wrong order.
static_assert(std::size(Names) == static_cast<size_t>(Ease::InOutBounce) + 1);
}  // namespace

float EaseValue(Ease ease, float t) {
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    return static_cast<float>(Evaluate(ease, t));
}

// Matches the whole name, case included.
std::optional<Ease> ParseEase(std::string_view name) {
    for (size_t i = 0; i < std::size(Names); ++i)
        if (name == Names[i]) return static_cast<Ease>(i);
    return std::nullopt;
}

const char* EaseName(Ease ease) {
    // A negative value turns into a huge index here, so the range test below covers it too.
    auto i = static_cast<size_t>(ease);
    return i < std::size(Names) ? Names[i] : "Linear";
}

}  // namespace vask
