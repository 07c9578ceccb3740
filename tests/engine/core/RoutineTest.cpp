// Routines and delayed calls against the fixed clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"

namespace vask {
namespace {

// Checks that routines and delayed calls resume on the expected frame and stop when their
// component does. Runner's routines append "name@frame" lines to one log, so a single comparison
// proves both the order and the timing of the steps. Each test starts a routine or an invoke,
// moves the engine on through Frames with a fixed step, then compares the log, the tick count or
// the number of routines still running. Starting a routine already runs it to its first wait, so
// one line or tick exists before any frame passes. The first frame is number 0, and its time is
// already one full step.
class Runner : public Component {
public:
    std::vector<std::string> log;
    bool flag = false;
    // Counts passes of Forever, the start included: after starting and n frames it stands n + 1
    // higher.
    int ticks = 0;

    Routine Waits() {
        log.push_back("begin@" + std::to_string(Time::frameCount()));
        co_await NextFrame();
        log.push_back("next@" + std::to_string(Time::frameCount()));
        co_await WaitForSeconds(0.5f);
        log.push_back("seconds@" + std::to_string(Time::frameCount()));
        co_await WaitUntil([this] { return flag; });
        log.push_back("until@" + std::to_string(Time::frameCount()));
        // The child starts within this same frame, and its end resumes this routine without losing
        // another: child@8, then child end and after child both at 9.
        co_await Child();
        log.push_back("after child@" + std::to_string(Time::frameCount()));
    }
    Routine Child() {
        log.push_back("child@" + std::to_string(Time::frameCount()));
        co_await NextFrame();
        log.push_back("child end@" + std::to_string(Time::frameCount()));
    }
    // Has no end of its own, so it leaves the running count only when it is stopped, or its
    // component is disabled or destroyed.
    Routine Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    Routine Realtime() {
        co_await WaitForSecondsRealtime(1.0f);
        log.push_back("real@" + std::to_string(Time::frameCount()));
    }
    Routine Throws() {
        // Waiting first puts the throw in a later resume inside Frames, after StartRoutine has
        // returned.
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
    // The second wait begins at the end of a frame, so the earliest fixed step that can resume it
    // belongs to a later frame.
    Routine EndOfFrameThenFixed() {
        co_await WaitForEndOfFrame();
        log.push_back("eof@" + std::to_string(Time::frameCount()));
        co_await WaitForFixedUpdate();
        log.push_back("fixed@" + std::to_string(Time::frameCount()));
    }
    void Ping() { log.push_back("ping@" + std::to_string(Time::frameCount())); }
    void Once() { log.push_back("once@" + std::to_string(Time::frameCount())); }
};

class RoutineTest : public test::EngineTest {
protected:
    Runner* runner = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        // The test framework builds a new fixture for each test, so every test begins with an
        // empty log and zero ticks.
        runner = GameObject::Create("runner")->AddComponent<Runner>();
    }
};

using Lines = std::vector<std::string>;

TEST_F(RoutineTest, WaitsResumeOnTheFramesTheClockSays) {
    // Steps of 0.125 and the 0.5 wait are exact in binary, so the sum meets the due time exactly
    // and rounding cannot push the resume a frame later.
    runner->StartRoutine(runner->Waits());
    EXPECT_EQ(runner->log, (Lines{"begin@0"}));  // runs at once to the first wait
    Frames(1, 0.125f);                           // frame 0, t = 0.125: the next frame has come
    EXPECT_EQ(runner->log.back(), "next@0");
    Frames(3, 0.125f);  // 0.5 s from t = 0.125 is due at t = 0.625, frame 4
    EXPECT_EQ(runner->log.back(), "next@0");
    Frames(1, 0.125f);
    EXPECT_EQ(runner->log.back(), "seconds@4");
    Frames(3, 0.125f);
    runner->flag = true;
    Frames(1, 0.125f);  // frame 8: the condition holds; the child runs at once
    EXPECT_EQ(runner->log, (Lines{"begin@0", "next@0", "seconds@4", "until@8", "child@8"}));
    Frames(1, 0.125f);
    EXPECT_EQ(runner->log.back(), "after child@9");
    EXPECT_EQ(Routines::RunningCount(), 0);
}

TEST_F(RoutineTest, ScaledWaitsFollowTimeScaleAndRealtimeWaitsDoNot) {
    // With scaled time standing still, NextFrame still resumes at frame 0, but the 0.5 second wait
    // after it never comes due, which is why Waits is still running at the end.
    Time::SetTimeScale(0);
    runner->StartRoutine(runner->Realtime());
    auto h = runner->StartRoutine(runner->Waits());
    // Frame n ends at (n + 1) * 0.0625 real seconds, so 1.0 is reached at n = 15.
    Frames(30, 0.0625f);  // one real second is frame 15
    EXPECT_EQ(runner->log, (Lines{"begin@0", "next@0", "real@15"}));
    EXPECT_TRUE(h.IsRunning());
    // The scale is held by Time rather than by the runner, so it is set back here.
    Time::SetTimeScale(1);
}

TEST_F(RoutineTest, StopHandlesDisableAndDestroyEndRoutines) {
    auto h = runner->StartRoutine(runner->Forever());
    Frames(3);
    // One tick from the start plus one for each of three frames.
    EXPECT_EQ(runner->ticks, 4);
    runner->StopRoutine(h);
    EXPECT_FALSE(h.IsRunning());
    Frames(3);
    EXPECT_EQ(runner->ticks, 4);

    runner->StartRoutine(runner->Forever());
    runner->SetEnabled(false);
    Frames(2);
    // The restart added the fifth tick at once; disabling ended the routine before either frame
    // could add another.
    EXPECT_EQ(runner->ticks, 5);
    EXPECT_FALSE(runner->StartRoutine(runner->Forever()));  // refused while disabled
    runner->SetEnabled(true);

    runner->StartRoutine(runner->Forever());
    Object::Destroy(runner->gameObject());
    Frames(1);
    EXPECT_EQ(Routines::RunningCount(), 0);
}

TEST_F(RoutineTest, AnExceptionStopsOnlyThatRoutineWithALogLine) {
    LogCapture capture;
    runner->StartRoutine(runner->Forever());
    runner->StartRoutine(runner->Throws());
    Frames(3);
    EXPECT_TRUE(capture.Contains("boom", LogLevel::Exception));
    // The one left is Forever, started before the throwing routine and untouched by its end.
    EXPECT_EQ(Routines::RunningCount(), 1);
}

TEST_F(RoutineTest, EndOfFrameAndFixedWaits) {
    runner->StartRoutine(runner->EndOfFrameThenFixed());
    Frames(1, 0.01f);  // frame 0: end of frame; no fixed step due yet
    EXPECT_EQ(runner->log, (Lines{"eof@0"}));
    Frames(1, 0.01f);  // frame 1: 0.02 s reached, one fixed step
    EXPECT_EQ(runner->log, (Lines{"eof@0", "fixed@1"}));
}

TEST_F(RoutineTest, AwaitingAHandleWaitsForThatRoutine) {
    struct Waiter : Component {
        // Points at the runner's log, so lines from both components land in one list and their
        // order can be compared.
        std::vector<std::string>* log;
        RoutineHandle other;
        Routine Wait() {
            co_await other;
            log->push_back("other done@" + std::to_string(Time::frameCount()));
        }
    };
    auto h = runner->StartRoutine(runner->Child());
    auto* w = runner->gameObject()->AddComponent<Waiter>();
    w->log = &runner->log;
    w->other = h;
    // Both fields must be set before this call, because the body runs at once and reads the handle
    // in its first wait.
    w->StartRoutine(w->Wait());
    Frames(3);
    // The child was started first and ends in frame 0; the waiter resumes in that same frame, not
    // one later.
    EXPECT_EQ(runner->log, (Lines{"child@0", "child end@0", "other done@0"}));
}

TEST_F(RoutineTest, InvokeAndInvokeRepeatingWithCancellation) {
    runner->Invoke(&Runner::Once, 0.25f);
    runner->InvokeRepeating(&Runner::Ping, 0.1f, 0.2f);
    EXPECT_TRUE(runner->IsInvoking(&Runner::Ping));
    // Ping is due at 0.1, 0.3 and 0.5, which are frames 1, 5 and 9; Once is due at 0.25, frame 4.
    Frames(10, 0.05f);  // t = 0.05 .. 0.5 at frames 0..9
    EXPECT_EQ(runner->log, (Lines{"ping@1", "once@4", "ping@5", "ping@9"}));
    runner->CancelInvoke(&Runner::Ping);
    EXPECT_FALSE(runner->IsInvoking(&Runner::Ping));
    Frames(10, 0.05f);
    // Four lines were there before cancelling; ten more frames, enough for two more pings, add
    // none.
    EXPECT_EQ(runner->log.size(), 4u);
}

TEST_F(RoutineTest, InvokesDieWithTheirComponent) {
    runner->InvokeRepeating(&Runner::Ping, 0, 0.1f);
    Object::Destroy(runner);
    Frames(5, 0.1f);
    // The component has been destroyed by now, so the question goes to Routines instead of through
    // a call on runner.
    EXPECT_FALSE(Routines::IsInvoking(runner, nullptr));
}

// Awake may start a routine and then switch its component off before OnEnable; the routine stops
// as it would on any other disable.
TEST_F(RoutineTest, RoutinesStartedInAwakeStopWhenAwakeSwitchesTheComponentOff) {
    struct Early : Runner {
        bool deactivateObject = false;
        void Awake() override {
            StartRoutine(Forever());
            if (deactivateObject) gameObject()->SetActive(false);
            else SetEnabled(false);
        }
    };
    for (bool deactivateObject : {false, true}) {
        SCOPED_TRACE(deactivateObject ? "object deactivated" : "component disabled");
        // Created inactive so that deactivateObject can be set before SetActive(true) brings on
        // Awake, which reads it.
        GameObject* go = GameObject::CreateInactive("early");
        auto* early = go->AddComponent<Early>();
        early->deactivateObject = deactivateObject;
        go->SetActive(true);
        EXPECT_EQ(early->ticks, 1);  // ran to its first wait
        Frames(3);
        EXPECT_EQ(early->ticks, 1);
        EXPECT_EQ(Routines::RunningCount(), 0);
    }
}

// A condition that throws stops its routine with a log line, like an exception inside the routine.
TEST_F(RoutineTest, AThrowingWaitConditionStopsOnlyThatRoutine) {
    LogCapture capture;
    bool armed = false;
    runner->StartRoutine(runner->Forever());
    // The flag comes in as a parameter, which is copied into the coroutine's own frame. A capture
    // would live in the temporary lambda, which is gone after this statement while the routine
    // still waits.
    auto waiting = runner->StartRoutine([](bool* armed) -> Routine {
        co_await WaitUntil([armed] {
            if (*armed) throw std::runtime_error("bad condition");
            return false;
        });
    }(&armed));
    // The condition is still false here, so the routine stays waiting and the throw comes from a
    // later check.
    Frames(1);
    armed = true;
    EXPECT_NO_THROW(Frames(2));
    EXPECT_TRUE(capture.Contains("bad condition", LogLevel::Exception));
    EXPECT_FALSE(waiting.IsRunning());
    EXPECT_EQ(Routines::RunningCount(), 1);
}

}  // namespace
}  // namespace vask
