// Tween timing, easing, loops, callbacks, sequences, kills and tweens that end with their object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"

namespace vask {
namespace {

using test::EngineTest;

// Checks the easing curves as plain functions, then plays tweens and sequences by stepping the
// engine by hand. The fixture holds one float that most tweens read and write through a getter and
// setter, and a log of strings that callbacks append to, so one comparison checks both which
// callbacks ran and in what order. Tests build a tween or timeline, advance it by chosen steps,
// and compare the value between steps. Many steps are 0.25 or 0.125 s, which floats hold exactly,
// so the sums land right on the ends of tweens.
TEST(EaseTest, KnownValues) {
    struct Case { Ease ease; float t; float expected; };
    // In-out curves are sampled at a quarter or three quarters, since at 0.5 the symmetric ones
    // all give 0.5 and could not be told apart. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125. Back
    // and elastic curves leave the 0 to 1 range: OutBack at 0.5 is 1 - (-0.0876975) = 1.0876975.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InSine, 0.5f, 0.29289322f},     {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::InOutSine, 0.25f, 0.14644661f}, {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},          {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},      {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f},   {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},      {Ease::InOutQuint, 0.75f, 0.984375f},
        {Ease::InCirc, 0.5f, 0.13397460f},     {Ease::OutCirc, 0.5f, 0.86602540f},
        {Ease::InOutCirc, 0.25f, 0.06698730f}, {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},     {Ease::InOutBack, 0.25f, -0.0996818f},
        {Ease::InElastic, 0.5f, -0.015625f},   {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.25f, 0.0119694f},
    };
    for (const Case& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease);
}

TEST(EaseTest, EveryCurveStartsAtZeroEndsAtOneAndClampsTime) {
    // The loop counts through the enum, so it needs the curves numbered without gaps from 0 and
    // InOutBounce kept last; a curve added after it would not be visited.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        auto e = static_cast<Ease>(i);
        // The ends are compared exactly, not nearly: a tween that finishes must land on its
        // target, with no rounding left over. Times of -2 and 3 must give the same ends.
        EXPECT_EQ(EaseValue(e, 0), 0.0f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, 1), 1.0f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, -2), 0.0f) << EaseName(e);
        EXPECT_EQ(EaseValue(e, 3), 1.0f) << EaseName(e);
        // The name must parse back to the same curve, so two curves cannot share a name.
        EXPECT_EQ(ParseEase(EaseName(e)), e);
    }
    EXPECT_FALSE(ParseEase("OutWobble").has_value());
}

class TweenTest : public EngineTest {
protected:
    // GoogleTest builds a new fixture for each test, so tweens that read their start from here
    // begin at 0 unless the test changes it.
    float value = 0;
    std::vector<std::string> log;
    // Reads the member when called, not when the tween is made, so a test can change the start
    // value after building the tween.
    Tweens::Getter<float> get() { return [this] { return value; }; }
    Tweens::Setter<float> set() { return [this](float v) { value = v; }; }
    // The string is captured by copy because the callback runs long after this call has returned.
    std::function<void()> Note(std::string s) { return [this, s] { log.push_back(s); }; }
    // The qualified name matters: a plain Step here would call this function again without end.
    static void Step(float dt) { Engine::Step(dt); }
};

TEST_F(TweenTest, FloatTweenFollowsItsEaseAndFinishesOnTime) {
    // InQuad squares the progress, so a quarter of the way gives 10 * 0.0625 and half gives 10 *
    // 0.25 = 2.5. Finishing by itself also ends in a kill, and the log fixes the order: complete
    // first, then kill.
    Tween t = Tweens::To<float>(get(), set(), 10.0f, 1.0f).SetEase(Ease::InQuad).OnComplete(Note("complete")).OnKill(
        Note("kill"));
    Step(0.25f);
    EXPECT_NEAR(value, 10 * 0.0625f, 1e-5f);
    Step(0.25f);
    EXPECT_NEAR(value, 2.5f, 1e-5f);
    EXPECT_TRUE(t.IsPlaying());
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"complete", "kill"}));
    EXPECT_FALSE(t.IsActive());
    // One step past the end shows that a finished tween does not report again.
    Step(0.25f);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(Tweens::activeCount(), 0);
}

TEST_F(TweenTest, DelayWaitsAndStartValueIsTakenWhenPlayStarts) {
    Tween t = Tweens::To<float>(get(), set(), 10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart(Note("start"));
    Step(0.25f);
    value = 6;  // changed during the delay: the tween must start from here
    EXPECT_TRUE(log.empty());
    // This step uses up the delay exactly, so OnStart fires with no play time elapsed and the
    // value stays at 6. The next step is a quarter of the way from 6 to 10, which is 7.
    Step(0.25f);
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    EXPECT_EQ(value, 6.0f);
    Step(0.25f);
    EXPECT_NEAR(value, 7.0f, 1e-5f);
    Step(0.25f);
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(value, 10.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, LoopsRestartYoyoAndEndless) {
    // Here steps is the number of OnStepComplete calls expected, one per loop including the last,
    // and end is the value left once all loops are done.
    struct Case { const char* name; int loops; LoopType type; std::vector<float> samples; int steps; float end; };
    const Case cases[] = {
        {"restart x3", 3, LoopType::Restart, {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f}, 3, 1.0f},
        {"yoyo x2", 2, LoopType::Yoyo, {0.25f, 0.75f, 0.75f, 0.25f}, 2, 0.0f},
    };
    for (const Case& c : cases) {
        // The previous case leaves its end value behind, and the getter would hand it to the next
        // tween as its start: after the restart case the yoyo would run from 1 to 1.
        value = 0;
        int steps = 0;
        Tween t = Tweens::To<float>(get(), set(), 1.0f, 1.0f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; });
        for (size_t i = 0; i < c.samples.size(); ++i) {
            Step(0.25f);
            // The first sample is at 0.25 s and the rest follow 0.5 s apart: 0.75, 1.25, 1.75 and
            // so on. None falls on a whole second, where one loop's end meets the next one's
            // start.
            if (i > 0) Step(0.25f);  // samples between loop edges
            EXPECT_NEAR(value, c.samples[i], 1e-5f) << c.name << " sample " << i;
        }
        // The last sample lies 0.25 s before the end, so these two steps finish the tween and go
        // 0.25 s beyond it.
        Step(0.25f);
        Step(0.25f);
        EXPECT_EQ(value, c.end) << c.name;
        EXPECT_FALSE(t.IsActive()) << c.name;
        EXPECT_EQ(steps, c.steps) << c.name;
    }

    value = 0;
    Tween endless = Tweens::To<float>(get(), set(), 1.0f, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    for (int i = 0; i < 41; ++i) Step(0.25f);  // 10.25 s: 20 legs and a half
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    endless.Complete();  // endless tweens cannot be completed
    EXPECT_TRUE(endless.IsActive());
    endless.Kill();
    EXPECT_FALSE(endless.IsActive());
}

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
    float scaled = 0, unscaled = 0;
    Tweens::FromTo<float>(0, 1, 1, [&](float v) { scaled = v; }).SetEase(Ease::Linear);
    Tweens::FromTo<float>(0, 1, 1, [&](float v) { unscaled = v; }).SetEase(Ease::Linear).SetUnscaledTime();
    // With a scale of 0 the ordinary tween gets no time at all, so any movement in the other comes
    // from unscaled time: two steps of 0.25 s make 0.5.
    Time::SetTimeScale(0);
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-5f);
}

TEST_F(TweenTest, IntTweenReportsEachNewIntegerAndTheExactEnds) {
    std::vector<int> seen;
    // The setter is called only when the rounded number changes, and the starting 0 is not
    // reported. The fifth step comes after the end and adds nothing.
    Tweens::Int(0, 10, 1.0f, [&](int v) { seen.push_back(v); }).SetEase(Ease::Linear);
    for (int i = 0; i < 5; ++i) Step(0.25f);
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 8, 10}));  // 2.5 and 7.5 round half to even

    seen.clear();
    // The span is 4,000,000,000, more than a 32-bit int can hold, so end minus start must not be
    // worked out in int.
    Tween big = Tweens::Int(-2'000'000'000, 2'000'000'000, 1.0f, [&](int v) { seen.push_back(v); });
    big.Complete();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 2'000'000'000);
}

TEST_F(TweenTest, PunchPushesOutSwingsBackAndReturnsExactly) {
    const Vector3 punch{0.12f, 0.12f, 0.12f};
    // No vibrato, no elasticity: one push out and back, peaking halfway.
    EXPECT_NEAR(PunchOffset(punch, 0, 0, 0.5f).x, 0.12f, 1e-6f);
    // Both start beyond the offsets a punch of 0.12 can reach, so the first sample replaces them.
    float least = 1, most = -1;
    bool swingsBack = false;
    for (int i = 1; i < 200; ++i) {
        float t = i / 200.0f;
        least = std::min(least, PunchOffset(punch, 6, 0, t).x);
        most = std::max(most, PunchOffset(punch, 6, 0.6f, t).x);
        // The limit is -0.01 rather than 0 so that rounding near a crossing does not count as a
        // swing.
        swingsBack |= PunchOffset(punch, 6, 0.6f, t).x < -0.01f;
    }
    EXPECT_GE(least, 0.0f);  // without elasticity it never dips below the start
    EXPECT_LE(most, 0.12f + 1e-6f);
    EXPECT_TRUE(swingsBack);

    GameObject* go = GameObject::Create("Icon");
    Tween t = Tweens::PunchScale(go->transform(), punch, 0.25f, 6, 0.6f);
    Step(0.05f);
    EXPECT_NE(go->transform().localScale(), Vector3::One());
    // Together with the first step this makes about 0.3 s, past the 0.25 s length. The scale must
    // then equal one exactly, as a small leftover would pile up over repeated punches.
    for (int i = 0; i < 5; ++i) Step(0.05f);
    EXPECT_EQ(go->transform().localScale(), Vector3::One());
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, SequenceRunsItemsAndCallbacksInTimelineOrder) {
    float other = 0;
    Sequence seq = Tweens::NewSequence();
    // The timeline: A runs from 0 to 0.5, cb1 sits at 0.5, and B runs from 0.5 to 1.0. Join starts
    // C together with B, so C ends at 0.75. The interval then moves the end to 1.5, where cb2
    // goes. InsertCallback places its call by time, so it runs first although it was added last.
    seq.Append(Tweens::To<float>(get(), set(), 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete(Note("A")))
        .AppendCallback(Note("cb1"))
        .Append(Tweens::To<float>(get(), set(), 3.0f, 0.5f).SetEase(Ease::Linear).OnComplete(Note("B")))
        .Join(Tweens::FromTo<float>(0, 1, 0.25f, [&](float v) { other = v; }).OnComplete(Note("C")))
        .AppendInterval(0.5f)
        .AppendCallback(Note("cb2"))
        .InsertCallback(0, Note("first"))
        .OnComplete(Note("sequence"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);
    EXPECT_EQ(Tweens::activeCount(), 1);  // the parts play inside the sequence only

    Step(0.25f);
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    Step(0.25f);
    // Now at 0.625 s, B is a quarter of the way from 1 to 3, which is 1.5.
    Step(0.125f);
    // B started from where A left the value, when the sequence reached it.
    EXPECT_NEAR(value, 1.5f, 1e-5f);
    // Seven steps of 0.125 bring the total to exactly 1.5 s, so the sequence finishes on the last
    // one.
    for (int i = 0; i < 7; ++i) Step(0.125f);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(other, 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "A", "cb1", "C", "B", "cb2", "sequence"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, CompletingASequenceRunsEverythingInOrderAtOnce) {
    Sequence seq = Tweens::NewSequence();
    Tween part = Tweens::To<float>(get(), set(), 1.0f, 0.5f).OnComplete(Note("A"));
    // The part ends at 0.5 and the callback sits there too, while the inserted tween runs from 0.2
    // to 2.2 and so ends last. Both tweens write the same value.
    seq.Append(part)
        .AppendCallback(Note("cb"))
        .Insert(0.2f, Tweens::To<float>(get(), set(), 5.0f, 2.0f).OnComplete(Note("long")))
        .OnComplete(Note("done"))
        .OnKill(Note("killed"));
    part.Kill();  // a part belongs to its sequence: this is refused
    EXPECT_TRUE(part.IsActive());
    // Passing true completes the sequence before killing it, so both reports arrive. The later end
    // at 2.2 writes last, which leaves 5 rather than 1.
    seq.Kill(true);
    EXPECT_FALSE(part.IsActive());
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "cb", "long", "done", "killed"}));
}

TEST_F(TweenTest, EndlessRestartSequenceRewindsEachLoop) {
    int calls = 0;
    Sequence seq = Tweens::NewSequence();
    seq.Append(Tweens::To<float>(get(), set(), 1.0f, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++calls; })
        .SetLoops(-1);
    // The callback sits at the very end of the loop, at 0.5 s, and must still run once per loop
    // before the rewind.
    for (int i = 0; i < 8; ++i) Step(0.25f);  // four loops of 0.5 s
    EXPECT_EQ(calls, 4);
    Step(0.25f);
    // The tween keeps the start it took in the first loop. Reading the getter again would give 1,
    // and it would no longer move.
    EXPECT_NEAR(value, 0.5f, 1e-5f);  // back from 0, not from 1
    EXPECT_TRUE(seq.IsActive());
}

TEST_F(TweenTest, KillByTargetWithAndWithoutCompleting) {
    int targetA = 0, targetB = 0;
    float b = 0;
    // The two ints serve only as addresses that tell the targets apart; their values are not read.
    Tweens::To<float>(get(), set(), 4.0f, 1.0f).SetTarget(&targetA).OnComplete(Note("completeA")).OnKill(Note("killA"));
    Tweens::FromTo<float>(0, 2, 1.0f, [&](float v) { b = v; }).SetTarget(&targetB).OnKill(Note("killB"));
    Step(0.25f);
    // This tween uses the default ease, so its value is recorded here instead of being worked out.
    float bBefore = b;

    EXPECT_TRUE(Tweens::IsTweening(&targetA));
    // The result is the number of tweens killed. A second kill of the same target, as with targetB
    // below, finds nothing and gives 0.
    EXPECT_EQ(Tweens::Kill(&targetA, true), 1);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"completeA", "killA"}));
    EXPECT_FALSE(Tweens::IsTweening(&targetA));

    EXPECT_EQ(Tweens::Kill(&targetB), 1);  // stays where it was, no completion
    EXPECT_EQ(b, bBefore);
    EXPECT_EQ(log.back(), "killB");
    EXPECT_EQ(Tweens::Kill(&targetB), 0);
    Step(0.25f);
    EXPECT_EQ(b, bBefore);
}

TEST_F(TweenTest, ZeroLengthTweenSetsItsEndOnTheNextPass) {
    Tween t = Tweens::To<float>(get(), set(), 7.0f, 0).OnComplete(Note("done"));
    EXPECT_EQ(value, 0.0f);
    // A step of no time is enough, but a pass is needed: making the tween does not write the
    // value. With a length of 0, progress cannot be elapsed time divided by length.
    Step(0.0f);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(log, std::vector<std::string>{"done"});
}

TEST_F(TweenTest, TweenBoundToAnObjectEndsSilentlyWithIt) {
    GameObject* go = GameObject::Create("Badge");
    Transform& tr = go->transform();
    Tween scale = Tweens::Scale(tr, 2.0f, 1.0f).OnComplete(Note("complete")).OnKill(Note("kill"));
    // This tween writes only the fixture's float. Its target alone ties it to the object, and that
    // is enough to end it.
    Tween own = Tweens::To<float>(get(), set(), 1.0f, 1.0f).SetTarget(go);
    Sequence seq = Tweens::NewSequence();
    float free = 0;
    seq.Append(Tweens::MoveLocal(tr, {0, 5, 0}, 0.5f)).Append(Tweens::FromTo<float>(0, 1, 0.5f, [&](float v) { free = v; }));
    Step(0.25f);
    // Nothing here set the transform as a target, so the transform shortcuts do that themselves.
    EXPECT_TRUE(Tweens::IsTweening(&tr));
    Object::Destroy(go);
    Step(0.25f);  // the object goes at the end of this frame
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(own.IsActive());
    // Neither complete nor kill was reported, unlike an explicit kill, which does call OnKill.
    EXPECT_TRUE(log.empty());
    // The sequence itself was not bound: it plays on, skipping the gone part.
    for (int i = 0; i < 4; ++i) Step(0.25f);
    EXPECT_EQ(free, 1.0f);
    EXPECT_EQ(Tweens::activeCount(), 0);
}

// A part of an unbound sequence keeps the rule of its own object: once that object is gone, the
// part's callbacks (which may point into it) stay quiet while the sequence plays on.
TEST_F(TweenTest, SequencePartBoundToAGoneObjectRunsNoCallbacks) {
    GameObject* go = GameObject::Create("Flag");
    Sequence seq = Tweens::NewSequence();
    seq.AppendInterval(0.5f)
        .Append(Tweens::MoveLocal(go->transform(), {0, 5, 0}, 1.0f)
                    .OnStart(Note("start"))
                    .OnUpdate(Note("update"))
                    .OnComplete(Note("complete")))
        .AppendCallback(Note("after"));
    Step(0.25f);
    Step(0.5f);  // the part is under way (it starts at 0.5, so two updates)
    Object::Destroy(go);
    // The part gets its third update in this step, because the object still exists while tweens
    // run.
    Step(0.25f);  // the object goes at the end of this frame
    // These steps reach 2.5 s, well past the part's planned end at 1.5, where the last callback
    // sits. Only that callback may add to the log.
    for (int i = 0; i < 6; ++i) Step(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "update", "update", "after"}));
    EXPECT_FALSE(seq.IsActive());
}

// A sequence killed by one of its own callbacks stops there: nothing later in it runs, and its
// update, complete and kill callbacks do not fire after the kill (the kill's own OnKill once).
TEST_F(TweenTest, SequenceKilledInItsOwnCallbackStopsAtOnce) {
    // The callback below captures this handle by reference, so the variable must outlive the steps
    // that run it.
    Sequence seq = Tweens::NewSequence();
    seq.AppendInterval(0.2f)
        .AppendCallback([&] {
            log.push_back("kill");
            seq.Kill();
        })
        .AppendCallback(Note("after"))
        .Append(Tweens::FromTo<float>(0, 1, 0.2f, set()))
        .OnUpdate(Note("update"))
        .OnComplete(Note("complete"))
        .OnKill(Note("onkill"));
    Step(0.1f);
    // Drops updates reported before the kill, so the log holds only what happens in the next step.
    log.clear();
    // One step goes from 0.1 to 0.6 s, over the whole 0.4 s timeline. The kill and the items after
    // it fall in the same step, so the kill has to be noticed between items, not just between
    // frames.
    Step(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"kill", "onkill"}));
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(seq.IsActive());

    // Killed by its callback at the end of a loop: that loop does not report itself complete.
    log.clear();
    Sequence looping = Tweens::NewSequence();
    looping.AppendInterval(0.2f)
        .AppendCallback([&] { looping.Kill(); })
        .SetLoops(3)
        .OnStepComplete(Note("step"));
    Step(0.1f);
    // Reaches 0.4 s, enough for two loops of 0.2 s if the kill were missed, and OnStepComplete
    // would then write to the log.
    Step(0.3f);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(looping.IsActive());
}

TEST_F(TweenTest, TweensMadeInACallbackStartOnTheNextFrame) {
    float second = 0;
    Tweens::DelayedCall(0.1f, [&] {
        Tweens::FromTo<float>(0, 1, 1.0f, [&](float v) { second = v; }).SetEase(Ease::Linear);
    });
    // The call is due at 0.1 s, so this step overshoots by 0.15 s. The new tween must not receive
    // that remainder, and its first 0.25 s come with the next step.
    Step(0.25f);
    EXPECT_EQ(second, 0.0f);
    Step(0.25f);
    EXPECT_NEAR(second, 0.25f, 1e-5f);
}

}  // namespace
}  // namespace vask
