// Timed routines as C++20 coroutines, owned by a component:
//
//   Routine FadeOut() {
//       co_await WaitForSeconds(0.5f);   // game time
//       co_await NextFrame();
//       co_await WaitUntil([this] { return ready; });
//       co_await Blink();                 // runs another routine to its end
//   }
//   StartRoutine(FadeOut());
//
// Routines resume after Update each frame (end-of-frame waits after rendering, fixed waits after the
// fixed step). A routine started by StartRoutine runs at once up to its first wait. Routines stop when
// their owner is disabled, deactivated or destroyed, or through their handle.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace vask {

class Component;
struct RoutineState;

enum class RoutineWaitKind { NextFrame, Seconds, RealSeconds, EndOfFrame, FixedUpdate, Until, While, Routine };

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (_h) _h.destroy();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    ~Routine() {
        if (_h) _h.destroy();
    }
    Routine(const Routine&) = delete;

    bool valid() const { return static_cast<bool>(_h); }
    bool done() const { return !_h || _h.done(); }
    Handle handle() const { return _h; }

    // Awaiting a routine runs it as a child; the awaiting routine resumes when it ends.
    bool await_ready() const noexcept { return !_h || _h.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    Handle _h;
};

// A started routine, for stopping it or waiting on it. Reads as not running once it has ended.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
    bool IsRunning() const;
    // Awaiting a handle waits until that routine has ended (or at once if it is not running).
    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

namespace routine_detail {
void SetWait(Routine::Handle h, RoutineWaitKind kind, double until = 0, std::function<bool()> pred = {},
             uint64_t routineId = 0);
}

struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { routine_detail::SetWait(h, RoutineWaitKind::NextFrame); }
    void await_resume() const noexcept {}
};

struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { routine_detail::SetWait(h, RoutineWaitKind::EndOfFrame); }
    void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { routine_detail::SetWait(h, RoutineWaitKind::FixedUpdate); }
    void await_resume() const noexcept {}
};

// Resumes on the first routine pass at which the condition holds (checked from the next frame on).
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) const { routine_detail::SetWait(h, RoutineWaitKind::Until, 0, condition); }
    void await_resume() const noexcept {}
};

struct WaitWhile {
    std::function<bool()> condition;
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return !condition(); }
    void await_suspend(Routine::Handle h) const { routine_detail::SetWait(h, RoutineWaitKind::While, 0, condition); }
    void await_resume() const noexcept {}
};

// The scheduler of all routines and delayed calls. The frame loop drives it; components use it
// through their StartRoutine / Invoke members.
class Routines {
public:
    static RoutineHandle Start(Component* owner, Routine routine);
    static void Stop(RoutineHandle handle);
    static void StopAll(Component* owner);
    static int RunningCount();

    // Frame loop passes.
    static void RunFramePass();       // after Update: next-frame, seconds, conditions
    static void RunFixedPass();       // after each fixed step
    static void RunEndOfFramePass();  // after rendering
    static void Clear();              // drops everything (tests, shutdown)

    // Delayed and repeating calls, keyed by owner and a key naming the method.
    struct InvokeKey {
        unsigned char bytes[16] = {};
        bool operator==(const InvokeKey&) const = default;
    };
    static void Invoke(Component* owner, InvokeKey key, std::function<void()> call, float delay, float repeatRate);
    static void CancelInvoke(Component* owner, const InvokeKey* key);  // null key: all of the owner's
    static bool IsInvoking(const Component* owner, const InvokeKey* key);
    static void RunInvokePass();
};

}  // namespace vask
