// Random number generators.
#include "engine/math/Random.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace vask {

namespace {
// Adds a fixed odd step to x and scrambles the sum; x is taken by reference, so back-to-back calls
// return different words.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(uint64_t seed) {
    _s0 = SplitMix(seed);
    _s1 = SplitMix(seed);
    // An all-zero state would make NextU64 return zero forever, so one bit is forced on.
    if (_s0 == 0 && _s1 == 0) _s1 = 1;
}

uint64_t Random::NextU64() {
    uint64_t s1 = _s0;
    const uint64_t s0 = _s1;
    _s0 = s0;
    s1 ^= s1 << 23;
    _s1 = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return _s1 + s0;
}

// Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
// and never rounds up to 1.
float Random::Value() { return static_cast<float>(NextU64() >> 40) / static_cast<float>(1ULL << 24); }

// Dividing by 2^24 - 1 instead of 2^24 lets v reach exactly 1, which makes max reachable.
float Random::Range(float min, float max) {
    float v = static_cast<float>(NextU64() >> 40) / static_cast<float>((1ULL << 24) - 1);
    return min + (max - min) * v;
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widening to 64 bits first keeps extreme limits from overflowing int. For min 3 and
    // maxExclusive 7 the span is 4, giving 3 to 6.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    return static_cast<int>(min + static_cast<int64_t>(NextU64() % span));
}

Vector2 Random::InsideUnitCircle() {
    // Draws points in the square until one lands in the circle, so the number of values consumed
    // varies.
    for (;;) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}

Random& Random::Shared() {
    static Random shared(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         std::random_device{}());
    return shared;
}

std::string NewGuid() {
    static Random source(std::random_device{}() ^
                         static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    uint64_t a = source.NextU64(), b = source.NextU64();
    a = (a & 0xffffffffffff0fffULL) | 0x4000ULL;         // version 4
    b = (b & 0x3fffffffffffffffULL) | 0x8000000000000000ULL;  // variant 1
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xffff),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xffffffffffffULL));
    return buf;
}

}  // namespace vask
