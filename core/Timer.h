// A named countdown's end, as UTC ticks of 100 ns since 0001-01-01, so it runs on while the app is
// closed. TimeSpan is a duration in those ticks; std::chrono durations convert to it.
#pragma once

#include <chrono>
#include <cstdint>

#include "engine/assets/Record.h"
#include "engine/time/Time.h"

namespace vask {

using TimeSpan = std::chrono::duration<int64_t, std::ratio<1, WallClock::TicksPerSecond>>;

struct Timer {
    int64_t endsAtUtcTicks = 0;

    static Timer CreateFromDuration(TimeSpan duration) { return Timer{WallClock::UtcNowTicks() + duration.count()}; }
    // The end minus now when positive, else zero.
    TimeSpan GetRemainingTimeUtc() const {
        int64_t left = endsAtUtcTicks - WallClock::UtcNowTicks();
        return TimeSpan(left > 0 ? left : 0);
    }
    bool IsRunningUtc() const { return GetRemainingTimeUtc().count() > 0; }
    Timer Clone() const { return *this; }
};
VASK_RECORD(Timer, endsAtUtcTicks)

}  // namespace vask
