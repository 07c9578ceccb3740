// Rounding, noise, the angle of a direction, colour and random determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/Math.h"
#include "engine/math/Random.h"

namespace vask {
namespace {

TEST(MathTest, RoundingIsHalfToEven) {
    struct Case { float in; float out; };
    for (Case c : {Case{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, -0.0f}, {-1.5f, -2}, {2.4999f, 2}, {2.5001f, 3}, {7.0f, 7}}) {
        EXPECT_EQ(Mathf::Round(c.in), c.out) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.out)) << c.in;
    }
}

TEST(MathTest, PerlinNoiseIsDeterministicSmoothAndInRange) {
    float a = Mathf::PerlinNoise(3.7f, 1.2f);
    EXPECT_EQ(a, Mathf::PerlinNoise(3.7f, 1.2f));
    EXPECT_FLOAT_EQ(Mathf::PerlinNoise(2.0f, 5.0f), 0.5f);  // lattice points are zero crossings
    float lo = 1, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        float v = Mathf::PerlinNoise(i * 0.173f, i * 0.041f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        EXPECT_LT(std::fabs(Mathf::PerlinNoise(i * 0.173f + 0.001f, i * 0.041f) - v), 0.01f);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.5f);  // it actually varies
}

// Within one float step of the double-precision angle everywhere (a sweep through every octant,
// both sides of the folding point and tiny and huge ratios), and exactly the C library's result
// for zeros of either sign, infinities and NaN.
TEST(MathTest, Atan2IsWithinAFloatStepOfTheTrueAngle) {
    auto steps = [](float a, float b) {
        int32_t ia, ib;
        std::memcpy(&ia, &a, 4);
        std::memcpy(&ib, &b, 4);
        return std::signbit(a) == std::signbit(b) ? std::abs(ia - ib) : (a == b ? 0 : 1 << 30);
    };
    struct Case { float y, x; };
    Random random(11);
    int worst = 0;
    for (int i = 0; i < 200000; ++i) {
        float y = random.Range(-50.0f, 50.0f), x = random.Range(-50.0f, 50.0f);
        if (i % 7 == 0) y *= 1e-5f;
        if (i % 11 == 0) x *= 1e-5f;
        if (i % 13 == 0) y = x * 0.41421356f;  // the folding point
        float truth = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
        worst = std::max(worst, steps(Mathf::Atan2(y, x), truth));
        ASSERT_LE(worst, 1) << y << ", " << x;
    }
    for (Case c : {Case{1e-38f, 3e38f}, {3e38f, -1e-38f}, {-1e-30f, -1e-30f}}) {
        float truth = static_cast<float>(std::atan2(static_cast<double>(c.y), static_cast<double>(c.x)));
        EXPECT_LE(steps(Mathf::Atan2(c.y, c.x), truth), 1) << c.y << ", " << c.x;
    }
    const float inf = INFINITY, nan = NAN;
    for (Case c : {Case{0, 0}, {-0.0f, 0}, {0, -0.0f}, {-0.0f, -0.0f}, {0, -1}, {-0.0f, -1}, {1, 0}, {-1, -0.0f},
                   {inf, 1}, {1, inf}, {-inf, -inf}, {1, -inf}}) {
        float ours = Mathf::Atan2(c.y, c.x), theirs = std::atan2(c.y, c.x);
        EXPECT_EQ(ours, theirs) << c.y << ", " << c.x;
        EXPECT_EQ(std::signbit(ours), std::signbit(theirs)) << c.y << ", " << c.x;
    }
    EXPECT_TRUE(std::isnan(Mathf::Atan2(nan, 1)));
    EXPECT_TRUE(std::isnan(Mathf::Atan2(1, nan)));
}

TEST(MathTest, SeededRandomRepeatsAndRangesHold) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        int x = a.Range(0, 10);
        EXPECT_EQ(x, b.Range(0, 10));
        differs |= x != c.Range(0, 10);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 10);
        float f = a.Range(-2.0f, 3.0f);
        b.Range(-2.0f, 3.0f);
        c.Range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
    }
    EXPECT_TRUE(differs);
    EXPECT_NE(NewGuid(), NewGuid());
    EXPECT_EQ(NewGuid().size(), 36u);
}

TEST(MathTest, ColourHsvRoundTripAndHtmlParsing) {
    for (Color c : {Color{1, 0, 0}, Color{0.2f, 0.6f, 0.4f}, Color{0.9f, 0.9f, 0.1f}, Color{0, 0, 0}}) {
        float h, s, v;
        Color::RGBToHSV(c, h, s, v);
        Color back = Color::HSVToRGB(h, s, v);
        EXPECT_NEAR(back.r, c.r, 1e-5);
        EXPECT_NEAR(back.g, c.g, 1e-5);
        EXPECT_NEAR(back.b, c.b, 1e-5);
    }
    Color parsed;
    ASSERT_TRUE(Color::TryParseHtml("#FF800040", parsed));
    EXPECT_EQ(parsed.ToRGBA32(), 0x400080FFu);
    EXPECT_FALSE(Color::TryParseHtml("#12345", parsed));
    EXPECT_FALSE(Color::TryParseHtml("zzzzzz", parsed));
}

// A paused frame (no time passing) must not poison the velocity a follower carries into the next one.
TEST(MathTest, SmoothDampThroughAPausedFrameStaysFinite) {
    struct Case {
        const char* name;
        float current, target, velocity;
    };
    const Case cases[] = {{"at rest on its target", 5, 5, 0}, {"moving towards its target", 0, 5, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        float velocity = k.velocity;
        float at = Mathf::SmoothDamp(k.current, k.target, velocity, 0.3f, 0.0f);
        EXPECT_TRUE(std::isfinite(at));
        EXPECT_TRUE(std::isfinite(velocity));
        EXPECT_EQ(at, k.current);  // no time, no movement
        at = Mathf::SmoothDamp(at, k.target, velocity, 0.3f, 1.0f / 60);
        EXPECT_TRUE(std::isfinite(at));
        EXPECT_TRUE(std::isfinite(velocity));
    }
}

}  // namespace
}  // namespace vask
