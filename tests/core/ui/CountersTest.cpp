// Counter roll-ups (durations, values, 64-bit balances, snapping over a running roll) and the
// counter pulse (restarts and disabling mid-flash).
#include <cstdint>
#include <limits>

#include "CoreUiTestSupport.h"
#include "core/ui/CounterPulse.h"
#include "core/ui/NumberRollup.h"
#include "engine/ui/TextLabel.h"

namespace vask::test {
namespace {

// Checks counters that roll a label's text from one 64-bit number to another, and a pulse that
// punches an icon's scale and flashes its colour. The arithmetic for duration, value and clamping
// is tested without an engine. The other tests start an effect, advance frames by hand and then
// read the label or icon. Rolls are tied to their label, so asking whether the label is tweening
// tells when one has ended.
class CountersTest : public CoreUiTest {
protected:
    TextLabel* Label() { return UiFactory::CreateText("Coins", root(), "", 32); }
    // Frames of 10 ms until the label's roll has ended; the elapsed seconds.
    static float RollSeconds(TextLabel* label) {
        // The limit of 1000 frames, 10 seconds, makes a roll that never ends fail its test instead
        // of hanging it. The result is a whole number of frames, which is why callers allow about
        // two frames, 0.021 s, of difference.
        int frames = 0;
        while (Tweens::IsTweening(label) && frames < 1000) {
            Frames(1, 0.01f);
            ++frames;
        }
        return frames * 0.01f;
    }
};

TEST(NumberRollupMath, DurationGrowsWithTheJumpUpToTwoAndAHalfTimesTheBase) {
    constexpr int64_t Min = std::numeric_limits<int64_t>::min(), Max = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t from, to;
        float base, seconds;
    };
    // The expected times fit base x (1 + 0.15 x log10(jump + 1)). A jump of 999,999 gives log10 =
    // 6 and a factor of 1.9; a jump of 10^12 would give 2.8 and is held at 2.5. A jump of 0 gives
    // a factor of 1, so the base stays as it is.
    const Case cases[] = {
        {0, 9, 0.3f, 0.345f},            // 0.3 x (1 + 0.15 x 1)
        {9, 0, 0.3f, 0.345f},            // direction does not matter
        {0, 999'999, 0.3f, 0.57f},       // 0.3 x 1.9
        {0, 9, 0.0f, 0.0575f},           // the base is raised to 0.05
        {0, 1'000'000'000'000, 0.3f, 0.75f},  // capped at 2.5 x
        {Min, Max, 1.0f, 2.5f},          // the difference does not overflow
        {5, 5, 0.3f, 0.3f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(NumberRollup::RollDuration(c.from, c.to, c.base), c.seconds, 1e-5f) << c.from << " -> " << c.to;
}

TEST(NumberRollupMath, ValuesAndClamping) {
    constexpr int64_t Min = std::numeric_limits<int64_t>::min(), Max = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(NumberRollup::ValueAt(0, 10, 0.5f), 5);
    // The exact middle is 2.5 here and 3.5 in the next line. Both go to the even neighbour, 2 and
    // 4, where plain rounding up would give 3 and 4.
    EXPECT_EQ(NumberRollup::ValueAt(0, 5, 0.5f), 2) << "half to even";
    EXPECT_EQ(NumberRollup::ValueAt(0, 7, 0.5f), 4) << "half to even";
    EXPECT_EQ(NumberRollup::ValueAt(100, 0, 0.25f), 75);
    // The distance from Min to Max does not fit a signed 64-bit number, yet both ends must come
    // out exactly.
    EXPECT_EQ(NumberRollup::ValueAt(Min, Max, 0.0f), Min);
    EXPECT_EQ(NumberRollup::ValueAt(Min, Max, 1.0f), Max);
    EXPECT_EQ(NumberRollup::ValueAt(0, Max, 1.2f), Max) << "an overshooting ease stops at the range";
    EXPECT_EQ(NumberRollup::ValueAt(3'000'000'000, 5'000'000'000, 0.5f), 4'000'000'000);

    // Values outside the int range stop at its limits. Plain wrapping to 32 bits would turn
    // 5,000,000,000 into 705,032,704.
    EXPECT_EQ(NumberRollup::ClampToInt(5'000'000'000), std::numeric_limits<int>::max());
    EXPECT_EQ(NumberRollup::ClampToInt(-5'000'000'000), std::numeric_limits<int>::min());
    EXPECT_EQ(NumberRollup::ClampToInt(-42), -42);
}

TEST_F(CountersTest, RollsForItsDurationAndEndsOnTheNewValue) {
    TextLabel* label = Label();
    NumberRollup::TweenInt(label, 0, 9, 0.3f, Ease::Linear);
    float seconds = RollSeconds(label);
    EXPECT_NEAR(seconds, 0.345f, 0.021f);
    EXPECT_EQ(label->text(), "9");

    // The ease shapes the path, not the length: a different curve still takes the computed 0.57 s.
    NumberRollup::TweenInt(label, 0, 999'999, 0.3f, Ease::OutQuad);
    EXPECT_NEAR(RollSeconds(label), 0.57f, 0.021f);
    EXPECT_EQ(label->text(), "999999");
}

TEST_F(CountersTest, SixtyFourBitBalancesRollPastTheThirtyTwoBitLimit) {
    TextLabel* label = Label();
    NumberRollup::TweenInt(label, 2'000'000'000, 6'000'000'000, 0.3f, Ease::Linear);
    // A jump of 4,000,000,000 takes about 0.73 s, so after 0.2 s a linear roll shows roughly
    // 3,090,000,000: past the int limit and well short of the end.
    Frames(20, 0.01f);
    int64_t midway = std::stoll(label->text());
    EXPECT_GT(midway, int64_t{std::numeric_limits<int>::max()});
    EXPECT_LT(midway, 6'000'000'000);
    RollSeconds(label);
    EXPECT_EQ(label->text(), "6000000000");

    NumberRollup::Snap(label, -9'000'000'000'000);
    EXPECT_EQ(label->text(), "-9000000000000");
}

TEST_F(CountersTest, ANewValueEndsTheRunningRollFirst) {
    TextLabel* label = Label();
    NumberRollup::TweenInt(label, 0, 100, 0.3f, Ease::Linear);
    Frames(5, 0.01f);
    // The old roll has to end before the new value is written. In the other order, its final 100
    // could replace the 50.
    NumberRollup::TweenInt(label, 50, 50, 0.3f, Ease::Linear);
    EXPECT_EQ(label->text(), "50") << "equal values are written at once";
    EXPECT_FALSE(Tweens::IsTweening(label)) << "the old roll was completed, not left running";
    // The first roll lasts about 0.39 s, so these 0.4 s would reveal any late write from it.
    Frames(40, 0.01f);
    EXPECT_EQ(label->text(), "50");

    NumberRollup::TweenInt(label, 0, 100, 0.3f, Ease::Linear);
    Frames(5, 0.01f);
    NumberRollup::Snap(label, 7);
    EXPECT_EQ(label->text(), "7");
    Frames(40, 0.01f);
    EXPECT_EQ(label->text(), "7");

    NumberRollup::Snap(nullptr, 1);  // a missing label does nothing
    NumberRollup::TweenInt(nullptr, 0, 1, 0.3f, Ease::Linear);
}

class CounterPulseTest : public CountersTest {
protected:
    void SetUp() override {
        CountersTest::SetUp();
        icon = UiFactory::CreateImage("Icon", root(), {64, 64}, Color{0.5f, 0.5f, 0.5f, 1});
        GameObject* go = icon->gameObject();
        // The object stays inactive until iconImage is set, so the component wakes with its icon
        // in place.
        go->SetActive(false);
        pulse = go->AddComponent<CounterPulse>();
        pulse->iconImage = icon;
        go->SetActive(true);
    }
    Vector3 Scale() const { return icon->transform().localScale(); }
    Image* icon = nullptr;
    CounterPulse* pulse = nullptr;
};

TEST_F(CounterPulseTest, GainPunchesAndFlashesThenSettles) {
    EXPECT_TRUE(ColorNear(pulse->baseColor(), {0.5f, 0.5f, 0.5f, 1}));
    pulse->PlayGain();
    // The colour jumps to the gain colour within the call itself, before a frame has run.
    EXPECT_TRUE(ColorNear(icon->color, pulse->gainColor));
    Frames(5);
    EXPECT_GT(Scale().x, 1.0f) << "the punch pushes out first";
    EXPECT_FALSE(ColorNear(icon->color, pulse->gainColor));

    pulse->PlayGain();  // quickly again: both restart
    // The second pulse starts from scale 1, not from the enlarged scale of the first, so quick
    // repeats do not add up.
    EXPECT_FLOAT_EQ(Scale().x, 1.0f);
    EXPECT_TRUE(ColorNear(icon->color, pulse->gainColor));

    Frames(40);
    EXPECT_NEAR(Scale().x, 1.0f, 1e-4f);
    EXPECT_TRUE(ColorNear(icon->color, pulse->baseColor()));

    pulse->PlayLoss();
    EXPECT_TRUE(ColorNear(icon->color, pulse->lossColor));
}

TEST_F(CounterPulseTest, DisablingMidFlashLeavesTheIconAtRest) {
    pulse->Play(Color::Blue());
    Frames(4);
    pulse->SetEnabled(false);
    // Disabling restores scale and colour at once, with no frame in between. The later 30 frames
    // show that no leftover tween moves the colour again.
    EXPECT_FLOAT_EQ(Scale().x, 1.0f);
    EXPECT_TRUE(ColorNear(icon->color, pulse->baseColor()));
    Frames(30);
    EXPECT_TRUE(ColorNear(icon->color, pulse->baseColor())) << "nothing keeps running";
}

TEST_F(CounterPulseTest, EachEffectNeedsItsTargetAndDuration) {
    pulse->iconImage.Reset();
    GameObject* bare = GameObject::CreateInactive("Bare");  // no rectangle, no image
    auto* none = bare->AddComponent<CounterPulse>();
    bare->SetActive(true);
    none->PlayGain();
    EXPECT_FALSE(Tweens::IsTweening(&bare->transform()));

    // A duration of 0 switches the punch off: the scale stays at 1 both right after the call and
    // some frames later.
    pulse->punchDuration = 0;
    pulse->PlayGain();
    EXPECT_FLOAT_EQ(Scale().x, 1.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(Scale().x, 1.0f);
}

}  // namespace
}  // namespace vask::test
