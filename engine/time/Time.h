// The frame, fixed-step, scaled and unscaled clocks, and the injectable UTC wall clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vask {

class Time {
public:
    static constexpr float FixedDeltaTime = 0.02f;
    // Longest frame the clocks accept, so a stall cannot make fixed steps spiral.
    static constexpr float MaximumDeltaTime = 1.0f / 3.0f;
    // Fastest the game clock may run; SetTimeScale clamps to 0..this.
    static constexpr float MaximumTimeScale = 100.0f;

    // Inside a fixed step this is the step itself: fixed steps already come at the rate game time passes.
    static float deltaTime() { return _inFixed ? _fixedDelta : _deltaTime; }
    static float unscaledDeltaTime() { return _inFixed ? _fixedDelta : _unscaledDeltaTime; }
    static float fixedDeltaTime() { return _fixedDelta; }
    static double time() { return _inFixed ? _fixedTime : _time; }
    static double unscaledTime() { return _unscaledTime; }
    static double fixedTime() { return _fixedTime; }
    static double realtimeSinceStartup() { return _unscaledTime; }
    static float timeScale() { return _timeScale; }
    // Negative or not-a-number scales stop the clock; faster than MaximumTimeScale runs at it.
    static void SetTimeScale(float scale) {
        _timeScale = scale >= 0 ? (scale < MaximumTimeScale ? scale : MaximumTimeScale) : 0;
    }
    static int64_t frameCount() { return _frameCount; }
    static bool inFixedTimeStep() { return _inFixed; }
    // The frame being run, or the last one finished when called between frames.
    static int64_t currentFrame() { return _inFrame ? _frameCount : _frameCount - 1; }

    // Frame loop hooks: start a frame of the given real duration and hand out its fixed steps.
    static void BeginFrame(float unscaledDelta);
    static bool NextFixedStep();  // true while another fixed step is due this frame
    static void EndFixedSteps();
    static void EndFrame() { ++_frameCount; _inFrame = false; }
    static void Reset();

private:
    static inline float _deltaTime = 0, _unscaledDeltaTime = 0, _fixedDelta = FixedDeltaTime, _timeScale = 1;
    static inline double _time = 0, _unscaledTime = 0, _fixedTime = 0, _accumulator = 0;
    static inline int64_t _frameCount = 0;
    static inline bool _inFixed = false;
    static inline bool _inFrame = false;
};

// UTC time as ticks of 100 ns since 0001-01-01, from the system clock unless a test has set it.
class WallClock {
public:
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMillisecond = 10'000;
    // Ticks between 0001-01-01 and the Unix epoch.
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000LL;

    static int64_t UtcNowTicks();
    static void Set(int64_t ticks) { _override = ticks; _overridden = true; }
    static void Advance(int64_t ticks) { if (!_overridden) Set(UtcNowTicks()); _override += ticks; }
    static void AdvanceSeconds(double s) { Advance(static_cast<int64_t>(s * TicksPerSecond)); }
    static void UseSystemClock() { _overridden = false; }
    // Milliseconds of a steady tick count, as the system's millisecond tick counter gives them.
    // While a test has set the clock it is the set time in milliseconds, so Set and Advance move it too.
    static int64_t TickCountMilliseconds();
    // The same cut to 32 bits, wrapping as the system's 32-bit counter does.
    static int32_t TickCount() { return static_cast<int32_t>(static_cast<uint32_t>(TickCountMilliseconds())); }
    static bool IsOverridden() { return _overridden; }

    // ISO 8601 in UTC: "2030-01-31T12:00:00Z", with optional fractions of a second before the "Z".
    // Nothing for any other form or an impossible date.
    static std::optional<int64_t> ParseIso8601(std::string_view text);
    // "2030-01-31T12:00:00.000Z".
    static std::string FormatIso8601(int64_t ticks);

private:
    static inline int64_t _override = 0;
    static inline bool _overridden = false;
};

}  // namespace vask
