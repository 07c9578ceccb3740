// The frame clocks at time scales other than one and with bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "engine/scene/Engine.h"

namespace vask {
namespace {

class FixedCounter : public Component {
public:
    int steps = 0;
    double summedDelta = 0;
    float lastDelta = 0;
    void FixedUpdate() override {
        ++steps;
        lastDelta = Time::deltaTime();
        summedDelta += lastDelta;
    }
};

class TimeTest : public test::EngineTest {};

// Fixed steps come at the rate game time passes; each one is one fixed step of game time long.
TEST_F(TimeTest, AFixedStepLastsOneFixedStepOfGameTimeAtAnyScale) {
    for (float scale : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        Engine::Reset();
        auto* counter = GameObject::Create("c")->AddComponent<FixedCounter>();
        Time::SetTimeScale(scale);
        Frames(60, 0.02f);
        EXPECT_FLOAT_EQ(counter->lastDelta, Time::fixedDeltaTime());
        EXPECT_NEAR(counter->summedDelta, Time::fixedTime(), 1e-4);
        EXPECT_NEAR(Time::fixedTime(), Time::time(), Time::fixedDeltaTime());
    }
}

TEST_F(TimeTest, BadScalesAndFrameTimesKeepTheClocksSane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float scale, frame;
        float expectedScale;
    };
    const Case cases[] = {
        {"not a number as the scale", nan, 1.0f / 60, 0},
        {"a negative scale", -2, 1.0f / 60, 0},
        {"not a number as the frame time", 1, nan, 1},
        {"a huge scale", 1000, 1.0f / 3, Time::MaximumTimeScale},
        {"an infinite frame", 1, std::numeric_limits<float>::infinity(), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        auto* counter = GameObject::Create("c")->AddComponent<FixedCounter>();
        Time::SetTimeScale(k.scale);
        if (k.expectedScale >= 0) {
            EXPECT_EQ(Time::timeScale(), k.expectedScale);
        }
        Engine::Step(k.frame);
        EXPECT_TRUE(std::isfinite(Time::time()));
        EXPECT_TRUE(std::isfinite(Time::deltaTime()));
        // However long or fast the frame, its fixed steps stay within one longest frame's worth.
        EXPECT_LE(counter->steps, static_cast<int>(Time::MaximumDeltaTime / Time::FixedDeltaTime) + 1);
        EXPECT_LE(Time::deltaTime(), Time::MaximumDeltaTime);
    }
}

// The millisecond tick count follows the wall clock that a test pins, and wraps at 32 bits.
TEST_F(TimeTest, TickCountFollowsThePinnedWallClock) {
    WallClock::Set(WallClock::TicksPerMillisecond * 5'000);
    EXPECT_EQ(WallClock::TickCountMilliseconds(), 5'000);
    EXPECT_EQ(WallClock::TickCount(), 5'000);
    WallClock::AdvanceSeconds(1.5);
    EXPECT_EQ(WallClock::TickCount(), 6'500);
    WallClock::Set(WallClock::TicksPerMillisecond * (int64_t{1} << 32) + WallClock::TicksPerMillisecond * 7);
    EXPECT_EQ(WallClock::TickCount(), 7) << "wraps like a 32-bit counter";
    WallClock::Set(WallClock::TicksPerMillisecond * ((int64_t{1} << 31) + 1));
    EXPECT_EQ(WallClock::TickCount(), INT32_MIN + 1);

    WallClock::UseSystemClock();
    int64_t a = WallClock::TickCountMilliseconds(), b = WallClock::TickCountMilliseconds();
    EXPECT_GE(b, a) << "the system's count never runs back";
}

}  // namespace
}  // namespace vask
