// A named countdown's end, as UTC ticks of 100 ns since 0001-01-01, so it runs on while the app is
// closed. TimeSpan is a duration in those ticks; std::chrono durations convert to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

#include "engine/assets/Record.h"
#include "engine/time/Time.h"

namespace vask {

using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, WallClock::TicksPerSecond>>;

struct Timer {
    int64_t endsAtUtcTicks = 0;

    // Now plus the duration; an end beyond the last tick stays at the last tick.
    static Timer CreateFromDuration(TimeSpan duration) {
        return Timer{SaturatingAdd(WallClock::UtcNowTicks(), duration.count())};
    }
    // The end minus now when positive, else zero (an end far in the past is simply over).
    TimeSpan GetRemainingTimeUtc() const {
        int64_t left = SaturatingAdd(endsAtUtcTicks, SaturatingNegate(WallClock::UtcNowTicks()));
        return TimeSpan(left > 0 ? left : 0);
    }
    bool IsRunningUtc() const { return GetRemainingTimeUtc().count() > 0; }
    Timer Clone() const { return *this; }

    // Tick arithmetic that stops at the ends of the range instead of wrapping round.
    static constexpr int64_t SaturatingAdd(int64_t a, int64_t b) {
        int64_t sum = 0;
        if (!__builtin_add_overflow(a, b, &sum)) return sum;
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    static constexpr int64_t SaturatingNegate(int64_t a) {
        return a == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -a;
    }
};
VASK_RECORD(Timer, endsAtUtcTicks)

}  // namespace vask
