// Clock bookkeeping for the frame loop.
#include "engine/time/Time.h"

#include <algorithm>
#include <chrono>

namespace vask {

void Time::BeginFrame(float unscaledDelta) {
    _inFrame = true;
    // Not-a-number counts as no time at all; either clock gains at most one longest frame, so a
    // stall or a fast time scale cannot make fixed steps spiral.
    unscaledDelta = unscaledDelta >= 0 ? std::min(unscaledDelta, MaximumDeltaTime) : 0.0f;
    _unscaledDeltaTime = unscaledDelta;
    _deltaTime = std::min(unscaledDelta * _timeScale, MaximumDeltaTime);
    _unscaledTime += unscaledDelta;
    _time += _deltaTime;
    _accumulator += _deltaTime;
}

bool Time::NextFixedStep() {
    // A tiny epsilon keeps 0.02 s frames from dropping a step to float error.
    if (_fixedDelta <= 0 || _accumulator + 1e-7 < _fixedDelta) {
        _inFixed = false;
        return false;
    }
    _accumulator -= _fixedDelta;
    _fixedTime += _fixedDelta;
    _inFixed = true;
    return true;
}

void Time::EndFixedSteps() { _inFixed = false; }

void Time::Reset() {
    _deltaTime = _unscaledDeltaTime = 0;
    _fixedDelta = FixedDeltaTime;
    _timeScale = 1;
    _time = _unscaledTime = _fixedTime = _accumulator = 0;
    _frameCount = 0;
    _inFixed = false;
    _inFrame = false;
}

int64_t WallClock::UtcNowTicks() {
    if (_overridden) return _override;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return UnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

int64_t WallClock::TickCountMilliseconds() {
    if (_overridden) return _override / TicksPerMillisecond;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

}  // namespace vask
