// The routine scheduler and the delayed-call list.
#include "engine/routine/Routine.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/scene/Component.h"
#include "engine/time/Time.h"

namespace vask {

// Runs coroutines and delayed calls from passes that the frame loop makes, all on one shared
// scheduler. Starting a routine resumes it at once; each co_await then records a wait in its
// RoutineState, and a later pass resumes it when that wait is met. Awaiting a child routine moves
// the resume point down to the child, and the child's end moves it back to the parent. Nothing is
// destroyed while it executes: a stop during execution is only noted, and finished states are
// erased once no pass is active.
struct RoutineState {
    uint64_t id = 0;
    Component* owner = nullptr;
    Routine root;
    // The innermost coroutine of the chain, which is the one to resume; root stays the outermost
    // and owns the frames.
    Routine::Handle leaf;
    RoutineWaitKind wait = RoutineWaitKind::NextFrame;
    double until = 0;
    std::function<bool()> predicate;
    uint64_t waitId = 0;
    // Frame in which the wait began; frame-pass waits, except on another routine, need a later
    // frame than this.
    int64_t waitFrame = 0;
    bool running = false;
    // Stop was asked for but the frames may still exist; done means they have been freed.
    bool stopRequested = false;
    bool done = false;
};

namespace {
struct InvokeEntry {
    Component* owner;
    Routines::InvokeKey key;
    std::function<void()> call;
    // Game time of the next call.
    double due;
    float repeatRate;
    bool cancelled = false;
};

struct Scheduler {
    // Boxed, because promises and running passes keep raw RoutineState pointers that must survive
    // growth of the vector.
    std::vector<std::unique_ptr<RoutineState>> states;
    std::vector<std::unique_ptr<InvokeEntry>> invokes;
    uint64_t nextId = 0;
    // A count and not a flag, since a routine resumed by a pass may start another one, which
    // nests.
    int passDepth = 0;
};

Scheduler& Sch() {
    static Scheduler s;
    return s;
}

RoutineState* FindState(uint64_t id) {
    for (auto& s : Sch().states)
        if (s->id == id) return s.get();
    return nullptr;
}

// done is set before the frames go, so a destructor in them that asks IsRunning() gets false. leaf
// dangles afterwards and must not be resumed.
void Finish(RoutineState* s) {
    s->done = true;
    s->predicate = nullptr;
    s->root = Routine();  // frees every frame of the chain
}

void Resume(RoutineState* s) {
    s->running = true;
    s->leaf.resume();
    s->running = false;
    // Covers a stop requested from inside the routine and an exception, which sets the same flag;
    // only now is the frame no longer executing.
    if (s->stopRequested || s->root.done()) Finish(s);
}

// Erasing shifts positions, so it waits until no pass is walking the list by index.
void Compact() {
    auto& sch = Sch();
    if (sch.passDepth > 0) return;
    std::erase_if(sch.states, [](auto& s) { return s->done && !s->running; });
}

// A wait condition that throws stops its routine, as an exception inside the routine would.
bool Holds(RoutineState* s) {
    if (!s->predicate) return false;
    try {
        return s->predicate();
    } catch (const std::exception& e) {
        Log::Exception(fmt::format("Routine stopped by an exception in its wait condition: {}", e.what()));
    } catch (...) {
        Log::Exception("Routine stopped by an unknown exception in its wait condition");
    }
    s->stopRequested = true;
    Finish(s);  // never running here: passes only test routines that are suspended
    return false;
}

// Decides for the frame pass only. Fixed-step and end-of-frame waits reach the default and are
// left to their own passes.
bool Due(RoutineState* s, int64_t frame) {
    if (s->done || s->stopRequested) return false;
    bool laterFrame = frame > s->waitFrame;
    switch (s->wait) {
        case RoutineWaitKind::NextFrame: return laterFrame;
        // With a wait of 0.5 begun at time 2.0, until is 2.5 and the first frame at or past it
        // resumes. A wait of 0 still takes until the next frame.
        case RoutineWaitKind::Seconds: return laterFrame && Time::time() >= s->until;
        case RoutineWaitKind::RealSeconds: return laterFrame && Time::unscaledTime() >= s->until;
        case RoutineWaitKind::Until: return laterFrame && Holds(s);
        // Holds also returns false when the condition throws, and by then the frames are freed;
        // the stopRequested check keeps the pass from resuming them.
        case RoutineWaitKind::While: return laterFrame && !Holds(s) && !s->stopRequested;
        // No frame check, so a waiter placed after its target in the list can resume in the same
        // pass in which the target ends.
        case RoutineWaitKind::Routine: return !RoutineHandle{s->waitId}.IsRunning();
        default: return false;
    }
}

template <class Pred>
void RunPass(Pred ready) {
    auto& sch = Sch();
    ++sch.passDepth;
    // Fixed up front: routines started during the pass are first considered by the next one.
    size_t n = sch.states.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = sch.states[i].get();
        // The running check skips a routine that is still on the call stack when passes nest.
        if (!s->done && !s->stopRequested && !s->running && ready(s)) Resume(s);
    }
    --sch.passDepth;
    Compact();
}
}  // namespace

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrows the current exception so the handlers can sort it by type.
        throw;
    } catch (const std::exception& e) {
        Log::Exception(fmt::format("Routine stopped by an exception: {}", e.what()));
    } catch (...) {
        Log::Exception("Routine stopped by an unknown exception");
    }
    // The flag also keeps the final awaiter from resuming a parent, so an exception in a child
    // ends the whole chain.
    if (state) state->stopRequested = true;
}

// Runs when a routine reaches its end. A child passes control straight to its parent; a root, or a
// chain being stopped, returns the no-op coroutine, which brings control back to Resume.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation && p.state && !p.state->stopRequested) {
        p.state->leaf = Routine::Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    return std::noop_coroutine();
}

// The child inherits the scheduler state from its parent, so waits inside it are recorded on the
// same RoutineState.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    RoutineState* state = parent.promise().state;
    _h.promise().state = state;
    _h.promise().continuation = parent;
    if (state) state->leaf = _h;
    return _h;  // run the child now; it hands control back when it ends
}

// Ids are never reused and finished states are erased, so an unknown id simply means the routine
// has ended.
bool RoutineHandle::IsRunning() const {
    RoutineState* s = id ? FindState(id) : nullptr;
    return s && !s->done && !s->stopRequested;
}

void RoutineHandle::await_suspend(Routine::Handle h) const noexcept {
    routine_detail::SetWait(h, RoutineWaitKind::Routine, 0, {}, id);
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    routine_detail::SetWait(h, RoutineWaitKind::Seconds, Time::time() + seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    routine_detail::SetWait(h, RoutineWaitKind::RealSeconds, Time::unscaledTime() + seconds);
}

void routine_detail::SetWait(Routine::Handle h, RoutineWaitKind kind, double until, std::function<bool()> pred,
                             uint64_t routineId) {
    RoutineState* s = h.promise().state;
    // A coroutine that was not started through Routines::Start, directly or by a parent, has no
    // state to record the wait in.
    if (!s) return;
    s->wait = kind;
    s->until = until;
    s->predicate = std::move(pred);
    s->waitId = routineId;
    s->waitFrame = Time::currentFrame();
}

// An invalid routine gives a handle with id 0, which reads as not running.
RoutineHandle Routines::Start(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    auto& sch = Sch();
    auto state = std::make_unique<RoutineState>();
    RoutineState* s = state.get();
    s->id = ++sch.nextId;
    s->owner = owner;
    s->root = std::move(routine);
    s->leaf = s->root.handle();
    // Must be set before the first resume, or the routine's first wait would find no state.
    s->leaf.promise().state = s;
    s->waitFrame = Time::currentFrame();
    sch.states.push_back(std::move(state));
    // Run at once up to the first wait, as the caller expects.
    ++sch.passDepth;
    Resume(s);
    --sch.passDepth;
    // The id is copied before Compact, which may delete s if the routine ended without waiting.
    RoutineHandle handle{s->id};
    Compact();
    return handle;
}

// A routine may stop itself: its frame is in use then, so it is only marked and Resume frees it
// once control returns.
void Routines::Stop(RoutineHandle handle) {
    RoutineState* s = handle.id ? FindState(handle.id) : nullptr;
    if (!s || s->done) return;
    s->stopRequested = true;
    if (!s->running) Finish(s);
}

void Routines::StopAll(Component* owner) {
    for (auto& s : Sch().states)
        if (s->owner == owner && !s->done) {
            s->stopRequested = true;
            if (!s->running) Finish(s.get());
        }
    Compact();
}

int Routines::RunningCount() {
    int n = 0;
    for (auto& s : Sch().states) n += !s->done && !s->stopRequested;
    return n;
}

void Routines::RunFramePass() {
    int64_t frame = Time::currentFrame();
    RunPass([frame](RoutineState* s) { return Due(s, frame); });
}

void Routines::RunFixedPass() {
    RunPass([](RoutineState* s) { return s->wait == RoutineWaitKind::FixedUpdate; });
}

void Routines::RunEndOfFramePass() {
    RunPass([](RoutineState* s) { return s->wait == RoutineWaitKind::EndOfFrame; });
}

// nextId is kept, so handles from before the clear cannot match routines started later.
void Routines::Clear() {
    auto& sch = Sch();
    sch.states.clear();
    sch.invokes.clear();
}

// Even a delay of 0 or less does not call at once; the entry waits for an invoke pass.
void Routines::Invoke(Component* owner, InvokeKey key, std::function<void()> call, float delay, float repeatRate) {
    auto e = std::make_unique<InvokeEntry>();
    e->owner = owner;
    e->key = key;
    e->call = std::move(call);
    e->due = Time::time() + std::max(0.0f, delay);
    e->repeatRate = repeatRate;
    Sch().invokes.push_back(std::move(e));
}

// Only marks entries, so it may be called from within an invoke pass; that pass removes them at
// its end.
void Routines::CancelInvoke(Component* owner, const InvokeKey* key) {
    for (auto& e : Sch().invokes)
        if (e->owner == owner && (!key || e->key == *key)) e->cancelled = true;
}

bool Routines::IsInvoking(const Component* owner, const InvokeKey* key) {
    for (auto& e : Sch().invokes)
        if (!e->cancelled && e->owner == owner && (!key || e->key == *key)) return true;
    return false;
}

void Routines::RunInvokePass() {
    auto& list = Sch().invokes;
    if (list.empty()) return;
    double now = Time::time();
    // Calls added during the pass wait for the next one, even when they are already due.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        InvokeEntry* e = list[i].get();
        if (e->cancelled || e->due > now || e->owner->isDestroying()) continue;
        // Rescheduled before the call, so the callback can cancel itself, and a one-shot already
        // reads as not invoking. The rate is added to the due time and not to now: due 1.0 at rate
        // 0.5, run at 1.2, is next due at 1.5. An entry runs at most once per pass, so missed
        // repeats are caught up one pass at a time.
        if (e->repeatRate > 0) e->due += e->repeatRate;
        else e->cancelled = true;
        e->call();  // entries are boxed, so calls that add more cannot move this one
    }
    std::erase_if(list, [](auto& e) { return e->cancelled; });
}

}  // namespace vask
