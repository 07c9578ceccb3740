// Clock bookkeeping for the frame loop.
#include "engine/time/Time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vask {

// Advances the game clocks, hands out fixed steps, and converts UTC ticks to and from ISO 8601
// text. BeginFrame adds scaled time to an accumulator that NextFixedStep drains one step per call,
// so the loop calls it after BeginFrame until it returns false. While _inFixed is set, the
// header's deltaTime and time report step values. The wall clock keeps separate state, and its
// override stands in for both system clocks. Parsing and formatting rest on two day-count helpers
// that undo each other.
void Time::BeginFrame(float unscaledDelta) {
    _inFrame = true;
    // Not-a-number counts as no time at all; either clock gains at most one longest frame, so a
    // stall or a fast time scale cannot make fixed steps spiral.
    unscaledDelta = unscaledDelta >= 0 ? std::min(unscaledDelta, MaximumDeltaTime) : 0.0f;
    _unscaledDeltaTime = unscaledDelta;
    // At scale 100 a 0.02 s frame asks for 2 s and gets a third of a second, which is 16 fixed
    // steps with the rest carried over.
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
    // The remainder carries over: 0.05 s gives two steps and leaves 0.01 s.
    _accumulator -= _fixedDelta;
    _fixedTime += _fixedDelta;
    _inFixed = true;
    return true;
}

// Restores frame values even if the step loop is left early.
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

namespace {
// Days from 0001-01-01 to the date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years run from March, so a leap day is the last day of its year and shifts no month after
    // it.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constants net to -306, the days from 1 March of year 0 to 0001-01-01.
    return era * 146097 + doe - 719468 + 719162;  // 719162: days from 0001-01-01 to 1970-01-01
}

void CivilFromDays(int64_t days, int64_t& y, int& m, int& d) {
    int64_t z = days - 719162 + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool Digits(std::string_view text, size_t at, size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

int DaysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}
}  // namespace

std::optional<int64_t> WallClock::ParseIso8601(std::string_view t) {
    int y, mo, d, h, mi, s;
    // The length test comes before the direct reads of t; 20 characters is the shortest full form.
    if (!Digits(t, 0, 4, y) || t.size() < 20 || t[4] != '-' || !Digits(t, 5, 2, mo) || t[7] != '-' ||
        !Digits(t, 8, 2, d) || t[10] != 'T' || !Digits(t, 11, 2, h) || t[13] != ':' || !Digits(t, 14, 2, mi) ||
        t[16] != ':' || !Digits(t, 17, 2, s))
        return std::nullopt;
    // The month is checked before DaysInMonth uses it as an index.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    size_t i = 19;
    int64_t fraction = 0;
    if (t[i] == '.') {
        int64_t scale = TicksPerSecond;
        size_t start = ++i;
        // ".5" adds 5 * 1,000,000 ticks. From the eighth digit on scale is 0, so digits are
        // accepted but add nothing.
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            if (scale /= 10; scale > 0) fraction += (t[i] - '0') * scale;
        if (i == start) return std::nullopt;
    }
    if (i + 1 != t.size() || t[i] != 'Z') return std::nullopt;
    int64_t seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    return seconds * TicksPerSecond + fraction;
}

std::string WallClock::FormatIso8601(int64_t ticks) {
    int64_t seconds = ticks / TicksPerSecond, rest = ticks % TicksPerSecond;
    // Division rounds toward zero, so times before year 1 are moved down: tick -1 is the last tick
    // of the day before.
    if (rest < 0) rest += TicksPerSecond, --seconds;
    int64_t days = seconds / 86400, inDay = seconds % 86400;
    if (inDay < 0) inDay += 86400, --days;
    int64_t y;
    int m, d;
    CivilFromDays(days, y, m, d);
    char out[40];
    // Milliseconds are cut, not rounded.
    std::snprintf(out, sizeof out, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<long long>(y), m, d,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60),
                  static_cast<int>(rest / TicksPerMillisecond));
    return out;
}

}  // namespace vask
