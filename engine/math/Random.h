// Seeded random numbers for reproducible layouts, and the shared unseeded source.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Math.h"

namespace vask {

// xorshift128+ : small, fast and the same on every platform for a given seed.
class Random {
public:
    explicit Random(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t NextU64();
    float Value();                      // [0, 1)
    float Range(float min, float max);  // [min, max]
    int Range(int min, int maxExclusive);
    Vector2 InsideUnitCircle();

    // The shared source, seeded from the clock at start-up.
    static Random& Shared();
    static float SharedValue() { return Shared().Value(); }
    static float SharedRange(float min, float max) { return Shared().Range(min, max); }
    static int SharedRange(int min, int maxExclusive) { return Shared().Range(min, maxExclusive); }

private:
    uint64_t _s0 = 0, _s1 = 0;
};

// A new globally unique id as 32 lowercase hex digits with dashes (version 4 layout).
std::string NewGuid();

}  // namespace vask
