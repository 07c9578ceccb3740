// The tween engine: the playing list, loop and delay timing, value tweeners and sequences.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/Random.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"

namespace vask {

namespace tween_detail {

// Plays tweens and sequences. A TweenCore turns a position along its loops into Evaluate calls,
// which its subclasses turn into setter calls, integer steps or the playing of parts. TweenSystem
// advances the top-level tweens after each update, while a SequenceCore moves its parts through
// the same MoveTo, so a part leaves the system's list once it is nested. Start values are captured
// on first play, after which timing settings are frozen. Callbacks may kill or create tweens
// midway, so play rechecks killed as it goes and Compact waits for the pass to end.
constexpr double Infinite = std::numeric_limits<double>::infinity();

// Timing and state shared by all kinds of tween. A top-level tween counts its delay in
// delayElapsed; a nested one ignores that and is placed by its sequence through MoveSlot. Settings
// feed the loop arithmetic directly, so the handle functions refuse to change duration-related
// ones once started is set.
class TweenCore {
public:
    virtual ~TweenCore() = default;

    // Settings.
    double duration = 0;  // one loop
    int loops = 1;        // -1: endless
    LoopType loopType = LoopType::Restart;
    double delay = 0;
    Ease ease = Ease::OutQuad;
    bool unscaled = false;
    // Only compared by address, to find the tweens of one target.
    const void* target = nullptr;
    Ref<Object> link;
    // Kept beside the Ref to tell a link that was lost from one that was never set.
    Object* linkRaw = nullptr;
    Callback onStart, onUpdate, onStepComplete, onComplete, onKill;

    // State.
    bool killed = false, paused = false, nested = false;
    // completed is cleared when play moves back from the end, so a part can complete again on the
    // sequence's next loop.
    bool delayDone = false, started = false, completed = false;
    double delayElapsed = 0;
    double position = 0;  // along all loops, without the delay
    int loop = 0;
    double local = 0;     // within the current loop
    double slotPosition = 0;  // inside a sequence: delay + position

    bool LinkLost() const { return linkRaw && !link; }
    // A nested tween is never endless, since its sequence needs a finite length.
    bool Endless() const { return loops < 0 && !nested; }
    int LoopCount() const { return loops < 0 ? (nested ? 1 : -1) : std::max(loops, 1); }
    double FullDuration() const {
        // Zero length stays zero even with endless loops; multiplying by infinity would not give a
        // usable length.
        if (duration <= 0) return 0;
        int n = LoopCount();
        return n < 0 ? Infinite : duration * n;
    }
    double SlotLength() const { return delay + FullDuration(); }

    // Captures start values; runs once, when the tween first plays.
    virtual void Startup() {}
    // Shows the state between from and to inside one loop, in the leg's own direction (a yoyo
    // leg coming back is already mirrored). Only the value at 'to' matters to plain tweeners.
    virtual void Evaluate(double from, double to) = 0;
    // Before a restart loop: put everything back to its start, latest first.
    virtual void Rewind() {}

    static void Fire(const Callback& f) {
        if (f) f();
    }

    void Leg(int loopIndex, double from, double to) {
        // Odd yoyo legs run mirrored: with a duration of 2, moving from 0 to 0.5 becomes
        // Evaluate(2, 1.5).
        if (loopType == LoopType::Yoyo && (loopIndex & 1)) Evaluate(duration - from, duration - to);
        else Evaluate(from, to);
    }

    // Moves play to p (0..full) through loop boundaries; forward tells a zero-length tween
    // whether it is being played (shows its end) or rewound (shows its start).
    void MoveTo(double p, bool forward) {
        // Bound to an object that is gone: nothing of it may run (a sequence still holding this
        // part plays on around it), not even the getter that reads the start value.
        if (LinkLost()) return;
        if (!started) {
            // Set before Startup and onStart, so a callback that moves this tween again cannot
            // start it twice.
            started = true;
            Startup();
            Fire(onStart);
            if (killed) return;
        }
        const double full = FullDuration();
        // With no time to move through, forward play shows the end and completes once, without
        // onUpdate. DelayedCall relies on this.
        if (duration <= 0) {
            if (forward) {
                Evaluate(0, 0);
                position = 0;
                if (!completed) {
                    completed = true;
                    Fire(onStepComplete);
                    Fire(onComplete);
                }
            } else if (completed) {
                completed = false;
                Evaluate(0, -1);  // back before the start: the start value
            }
            return;
        }
        p = std::clamp(p, 0.0, full);
        int targetLoop;
        double targetLocal;
        // The very end belongs to the last loop, not to one after it: 3 loops of 1 s at p = 3 give
        // loop 2 at local 1, where the floor below would give loop 3.
        if (p >= full) {
            targetLoop = LoopCount() - 1;
            targetLocal = duration;
        } else {
            targetLoop = static_cast<int>(std::floor(p / duration));
            targetLocal = p - targetLoop * duration;
        }
        // Each leg is played to its end before the next begins, so a long frame skips no loop's
        // end value or onStepComplete. The last loop's onStepComplete fires further down, on
        // completion.
        while (loop < targetLoop && !killed) {
            Leg(loop, local, duration);
            if (killed) return;
            Fire(onStepComplete);
            if (killed) return;
            ++loop;
            local = 0;
            // A yoyo leg begins where the last one ended, so only Restart has anything to put
            // back.
            if (loopType == LoopType::Restart) Rewind();
        }
        // Going back, each leg is played to its start and the one before is entered at its end; no
        // step callbacks fire.
        while (loop > targetLoop && !killed) {
            Leg(loop, local, 0);
            --loop;
            local = duration;
        }
        if (killed) return;
        Leg(loop, local, targetLocal);
        local = targetLocal;
        position = p;
        if (killed) return;  // killed from inside (a sequence's own callback): nothing more fires
        // onUpdate comes before onStepComplete and onComplete, so it sees the final value first.
        Fire(onUpdate);
        // The completed flag keeps a second move to the end from firing the callbacks again.
        if (p >= full && !completed && !killed) {
            completed = true;
            Fire(onStepComplete);
            Fire(onComplete);
        } else if (p < full) {
            completed = false;
        }
    }

    // Inside a sequence: plays the slot (delay, then the tween) to q.
    void MoveSlot(double q, bool forward) {
        slotPosition = q;
        if (q < delay) {
            // Rewinding into the delay shows the start value. A part that has not started is left
            // alone, so its start value is not read too early.
            if (started) MoveTo(0, false);
            return;
        }
        // With a delay of 0.5, slot time 0.8 is tween time 0.3.
        MoveTo(q - delay, forward);
    }
};

namespace {

template <class T>
T LerpUnclamped(const T& a, const T& b, float e) {
    // e is not clamped, because back and elastic curves pass outside 0..1 on purpose.
    return a + (b - a) * e;
}

// The eased fraction of a tweener at leg time 'at' (negative: before the start).
float Fraction(const TweenCore& c, double at) {
    // Serves Evaluate(0, -1), the way MoveTo rewinds a zero-length tween; without it the fraction
    // below would be 1.
    if (at < 0) return 0;
    double t = c.duration > 0 ? at / c.duration : 1;
    return EaseValue(c.ease, static_cast<float>(t));
}

// Moves a value from start to end through the setter. The step's first argument is ignored,
// because the value depends only on where the step ends.
template <class T>
class ValueTweener final : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(T)> setter;
    T start{}, end{};
    bool hasStart = false;

    void Startup() override {
        // Read on first play, after any delay, so the tween leaves from the value as it is then.
        // FromTo sets hasStart to keep its own start.
        if (!hasStart && getter) start = getter();
    }
    void Evaluate(double, double to) override {
        // Checked again after MoveTo, since onStart may have destroyed the linked object in
        // between.
        if (LinkLost() || !setter) return;
        setter(LerpUnclamped(start, end, Fraction(*this, to)));
    }
};

// Reports whole numbers, and only when the number changes, so onStep is not called every frame on
// a slow count.
class IntTweener final : public TweenCore {
public:
    int from = 0, to = 0;
    std::function<void(int)> onStep;
    bool written = false;
    int last = 0;

    void Evaluate(double, double at) override {
        if (LinkLost() || !onStep) return;
        // The difference is taken in double because it can overflow int when the ends are far
        // apart.
        double v = from + (static_cast<double>(to) - from) * Fraction(*this, at);
        // An overshooting curve can leave the range of int, where the cast below would be
        // undefined.
        v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                       static_cast<double>(std::numeric_limits<int>::max()));
        int value = static_cast<int>(std::nearbyint(v));  // half to even, as the game rounds
        float f = Fraction(*this, at);
        // Holds the count at its ends: when a back or elastic curve passes 1 the result is 'to',
        // not a number beyond it.
        if (f >= 1) value = to;
        else if (f <= 0) value = from;
        // The first value is reported even if it equals 0, the initial value of last.
        if (written && value == last) return;
        written = true;
        last = value;
        onStep(value);
    }
};

// Swings around the value read on first play. PunchOffset is zero at both ends, so the tween
// finishes where it began.
class PunchTweener final : public TweenCore {
public:
    std::function<Vector3()> getter;
    std::function<void(Vector3)> setter;
    Vector3 start, punch;
    int vibrato = 10;
    float elasticity = 1;

    void Startup() override {
        if (getter) start = getter();
    }
    void Evaluate(double, double at) override {
        if (LinkLost() || !setter) return;
        setter(start + PunchOffset(punch, vibrato, elasticity, Fraction(*this, at)));
    }
};

// Plays a row of random swings around the start value. They are drawn once in Startup, so repeated
// loops show the same shake.
class ShakeTweener final : public TweenCore {
public:
    std::function<Vector3()> getter;
    std::function<void(Vector3)> setter;
    Vector3 start, strength;
    int vibrato = 10;
    float randomness = 90;
    bool fadeOut = true;
    std::vector<Vector3> swings;

    void Startup() override {
        if (getter) start = getter();
        int n = std::max(1, vibrato);
        swings.resize(static_cast<size_t>(n));
        Random& random = Random::Shared();
        float angle = random.Range(0.0f, 360.0f);
        for (int k = 0; k < n; ++k) {
            // Each swing heads roughly back the way the last one came, spread by randomness.
            if (k > 0) angle += 180 + random.Range(-randomness, randomness);
            // With ten swings and fadeOut the factors run 1, 0.9, 0.8 and so on down to 0.1.
            float amplitude = fadeOut ? 1 - static_cast<float>(k) / n : 1;
            float zSign = random.Range(-1.0f, 1.0f);
            swings[static_cast<size_t>(k)] = Vector3{std::cos(angle * Deg2Rad) * strength.x,
                                                     std::sin(angle * Deg2Rad) * strength.y, zSign * strength.z} *
                                             amplitude;
        }
    }
    void Evaluate(double, double at) override {
        if (LinkLost() || !setter) return;
        float t = Fraction(*this, at);
        // Both ends write the plain start value, so no rounding error from the sine is left
        // behind.
        if (t <= 0 || t >= 1 || swings.empty()) {
            setter(start);
            return;
        }
        // Ten swings at t = 0.25 give phase 2.5: swing 2, halfway through, where the sine is at
        // its full height.
        float phase = t * static_cast<float>(swings.size());
        // The cap keeps the index valid if the product rounds up to the swing count.
        size_t k = std::min(static_cast<size_t>(phase), swings.size() - 1);
        float f = phase - static_cast<float>(k);
        setter(start + swings[k] * std::sin(Pi * f));
    }
};

// Shows nothing and only takes up time; used for delayed calls and for the gaps in sequences.
class CallbackTweener final : public TweenCore {
public:
    void Evaluate(double, double) override {}
};

}  // namespace

// A timeline of parts and callbacks, itself a tween, so it can loop, be delayed or sit inside
// another sequence. It holds its parts by shared pointer, which keeps them alive after the
// system's list lets them go.
class SequenceCore final : public TweenCore {
public:
    struct Item {
        double at = 0;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        Callback callback;
    };
    std::vector<Item> items;
    // Start of the item added last, whichever way it was added; Join places its tween here.
    double lastAppendStart = 0;
    bool sorted = false;
    bool zeroDone = false;  // callbacks at time 0 of this loop have fired

    SequenceCore() { ease = Ease::Linear; }

    void Startup() override {
        // Appended items are already in time order; sorting only what Insert put out of order
        // spares the sort's buffer when a sequence starts.
        auto earlier = [](const Item& a, const Item& b) { return a.at < b.at; };
        // The stable sort keeps items with the same time in the order they were added.
        if (!std::is_sorted(items.begin(), items.end(), earlier)) std::stable_sort(items.begin(), items.end(), earlier);
        sorted = true;
    }

    void Evaluate(double from, double to) override {
        // Going back is done in one render, because callbacks do not fire in reverse.
        if (to < from) {
            Render(from, to);
            return;
        }
        // A long step is played as the short steps between the timeline's edges, so parts end
        // and callbacks fire in time order however far one frame jumps.
        double cur = from;
        // With parts over 0..1 and 1..3, a step from 0.5 to 2 renders 0.5 to 1 and then 1 to 2.
        // Edges must lie strictly after cur, so each round moves on and the loop ends.
        for (;;) {
            double next = to;
            for (const Item& item : items) {
                double end = item.at + (item.tween ? item.tween->SlotLength() : 0.0);
                if (item.at > cur && item.at < next) next = item.at;
                if (end > cur && end < next) next = end;
            }
            Render(cur, next);
            if (next >= to || killed) break;
            cur = next;
        }
    }

    void Render(double from, double to) {
        if (to >= from) {
            for (size_t i = 0; i < items.size() && !killed; ++i) {
                Item& item = items[i];
                if (!item.tween) {
                    // The span excludes from and includes to, so a callback on the border of two
                    // steps fires once. One at time 0 has no step before it and needs zeroDone.
                    if ((from < item.at && item.at <= to) || (item.at == 0 && from == 0 && !zeroDone)) Fire(item.callback);
                    continue;
                }
                if (to < item.at) continue;
                TweenCore& child = *item.tween;
                // Past its end a part is held at its full slot length, so it still gets its final
                // value and completion.
                double q = std::min(to - item.at, child.SlotLength());
                // Skips a part that is already where it should be. Otherwise a finished part would
                // write its end value and fire onUpdate on every render.
                if (child.started && child.slotPosition == q && (child.completed || q < child.SlotLength())) continue;
                child.MoveSlot(q, true);
            }
            zeroDone = true;
        } else {
            // Latest first, so when several parts drive one property the earliest part's start
            // value is written last and stays.
            for (size_t i = items.size(); i-- > 0 && !killed;) {
                Item& item = items[i];
                // A part that has not started has nothing to undo, and moving it would capture its
                // start value.
                if (!item.tween || !item.tween->started) continue;
                double q = std::max(to - item.at, 0.0);
                if (q < item.tween->slotPosition) item.tween->MoveSlot(q, false);
            }
            if (to <= 0) zeroDone = false;
        }
    }

    void Rewind() override {
        // Runs in reverse for the same reason as in Render. It also clears the parts' completed
        // flags, so they play and fire again in the next loop.
        for (size_t i = items.size(); i-- > 0;)
            if (items[i].tween && items[i].tween->started) items[i].tween->MoveSlot(0, false);
        zeroDone = false;
    }

    void Recompute() {
        double end = 0;
        // A part counts with its delay and all its loops as they stand now, so these belong on the
        // tween before it is added.
        for (const Item& item : items) end = std::max(end, item.at + (item.tween ? item.tween->SlotLength() : 0.0));
        duration = end;
    }
};

// ---- the playing list -----------------------------------------------------------------------

namespace {

// Marks a tween and everything inside it as gone, so handles to its parts read as inactive too.
void MarkKilled(TweenCore& c) {
    c.killed = true;
    // Parts may be sequences themselves, hence the recursion.
    if (auto* seq = dynamic_cast<SequenceCore*>(&c))
        for (auto& item : seq->items)
            if (item.tween) MarkKilled(*item.tween);
}

// Owns the playing tweens and advances them once per frame. Killed and nested entries stay in the
// list, skipped, until Compact drops them.
class TweenSystem final : public EngineSystem {
public:
    std::vector<std::shared_ptr<TweenCore>> playing;
    bool registered = false;
    bool dirty = false;
    bool updating = false;

    void Add(std::shared_ptr<TweenCore> core) {
        // Joins the engine when the first tween is added, and only once.
        if (!registered) {
            Engine::AddSystem(this, 200);
            registered = true;
        }
        playing.push_back(std::move(core));
    }

    void AfterUpdate() override {
        size_t n = playing.size();  // tweens made during the pass wait for the next frame
        updating = true;
        for (size_t i = 0; i < n; ++i) {
            // The pointer survives callbacks that add tweens: the vector may move its shared
            // pointers but not the tweens, and Compact erases nothing while updating is set.
            TweenCore* c = playing[i].get();
            // A nested part may still be listed here; advancing it too would play it twice.
            if (c->killed || c->nested || c->paused) continue;
            if (c->LinkLost()) {
                MarkKilled(*c);  // silently: its callbacks may point into the destroyed object
                dirty = true;
                continue;
            }
            Advance(*c, c->unscaled ? Time::unscaledDeltaTime() : Time::deltaTime());
        }
        updating = false;
        Compact();
    }

    static void Advance(TweenCore& c, double dt) {
        if (!c.delayDone) {
            c.delayElapsed += dt;
            if (c.delayElapsed < c.delay) return;
            c.delayDone = true;
            // Time beyond the delay goes to the tween: a 0.5 s delay reached at 0.51 s starts it
            // 0.01 s in.
            dt = c.delayElapsed - c.delay;
        }
        c.MoveTo(c.position + dt, true);
        // A finished top-level tween is killed at once, so onKill follows onComplete.
        if (c.completed && !c.killed) Finish(c);
    }

    static void Finish(TweenCore& c) {
        if (c.killed) return;
        // Marked before onKill runs, so the handle already reads inactive there and a Kill from
        // inside the callback does nothing. Parts of a sequence are marked as well, but their own
        // onKill is not fired.
        MarkKilled(c);
        Get().dirty = true;
        TweenCore::Fire(c.onKill);
    }

    void OnObjectDestroyed(Object* object) override {
        // Finds listed tweens only; a part already moved into a sequence is stopped by the link
        // test in MoveTo. No callback fires.
        for (auto& c : playing)
            if (c->linkRaw == object && !c->killed) {
                MarkKilled(*c);
                dirty = true;
            }
    }

    void OnEngineReset() override {
        // Marked before the list is cleared, because handles may outlive it and must read as
        // inactive.
        for (auto& c : playing) MarkKilled(*c);
        playing.clear();
        dirty = false;
    }

    void Compact() {
        if (!dirty || updating) return;
        // Dropping a nested tween only releases the list's share; its sequence still holds it.
        std::erase_if(playing, [](const std::shared_ptr<TweenCore>& c) { return c->killed || c->nested; });
        dirty = false;
    }

    static TweenSystem& Get() {
        static TweenSystem system;
        return system;
    }
};

// Creates a tween and lists it at once, so it plays from the next pass without a start call.
// Negative durations become 0.
template <class C>
std::shared_ptr<C> Make(double duration) {
    auto core = std::make_shared<C>();
    core->duration = std::max(0.0, duration);
    TweenSystem::Get().Add(core);
    return core;
}

// Guards settings that must not change under a running tween, since its position and loop were
// worked out from them.
bool Settable(TweenCore* c, const char* what) {
    if (!c || c->killed) return false;
    if (c->started) {
        Log::Warning("Tween: {} changed after the tween started; ignored", what);
        return false;
    }
    return true;
}

}  // namespace

// ---- handle operations ----------------------------------------------------------------------

bool IsActive(const TweenCore* c) { return c && !c->killed; }
// A tween still waiting out its delay counts as playing.
bool IsPlaying(const TweenCore* c) { return c && !c->killed && !c->paused && !c->completed; }
bool IsComplete(const TweenCore* c) { return c && c->completed; }
float Duration(const TweenCore* c, bool includeLoops) {
    if (!c) return 0;
    // Infinite for an endless tween when loops are included.
    return static_cast<float>(includeLoops ? c->FullDuration() : c->duration);
}
float Elapsed(const TweenCore* c, bool includeLoops) {
    if (!c) return 0;
    return static_cast<float>(includeLoops ? c->position : c->local);
}
int CompletedLoops(const TweenCore* c) {
    if (!c) return 0;
    // On completion loop stays at the last index, for example 2 after three loops, so the full
    // count is returned instead.
    return c->completed ? c->LoopCount() : c->loop;
}

void Complete(TweenCore* c) {
    if (!c || c->killed) return;
    if (c->nested) {
        Log::Warning("Tween: a tween inside a sequence cannot be completed on its own");
        return;
    }
    // An endless tween has no end to jump to, so the call leaves it playing.
    if (c->Endless()) return;
    // Skips whatever is left of the delay; MoveTo then runs through the remaining loops with their
    // callbacks.
    c->delayDone = true;
    c->MoveTo(c->FullDuration(), true);
    TweenSystem::Finish(*c);
}

void Kill(TweenCore* c, bool complete) {
    if (!c || c->killed) return;
    if (c->nested) {
        Log::Warning("Tween: a tween inside a sequence cannot be killed on its own");
        return;
    }
    if (complete) Complete(c);
    // Does nothing if Complete has already finished the tween; an endless one, which Complete
    // leaves alone, is killed here.
    TweenSystem::Finish(*c);
}

void SetPaused(TweenCore* c, bool paused) {
    if (c) c->paused = paused;
}
void SetEase(TweenCore* c, Ease ease) {
    if (Settable(c, "ease")) c->ease = ease;
}
void SetLoops(TweenCore* c, int loops, LoopType type) {
    if (!Settable(c, "loops")) return;
    if (c->nested && loops < 0) Log::Warning("Tween: endless loops inside a sequence play once");
    // Zero loops becomes one, and any negative count becomes -1.
    c->loops = loops < 0 ? -1 : std::max(loops, 1);
    c->loopType = type;
}
void SetDelay(TweenCore* c, float seconds) {
    if (Settable(c, "delay")) c->delay = std::max(0.0f, seconds);
}
void SetUnscaledTime(TweenCore* c, bool unscaled) {
    if (c) c->unscaled = unscaled;
}
void SetTarget(TweenCore* c, const void* target) {
    if (c) c->target = target;
}
void SetLink(TweenCore* c, Object* owner) {
    if (!c) return;
    c->link = Ref<Object>(owner);
    // A null owner removes the link, since LinkLost needs linkRaw to be set.
    c->linkRaw = owner;
}
void SetCallback(TweenCore* c, CallbackKind kind, Callback callback) {
    // Not guarded by Settable, so callbacks can be replaced while the tween runs. Each kind holds
    // one callback, and a new one takes the place of the old.
    if (!c) return;
    switch (kind) {
        case CallbackKind::Start: c->onStart = std::move(callback); break;
        case CallbackKind::Update: c->onUpdate = std::move(callback); break;
        case CallbackKind::StepComplete: c->onStepComplete = std::move(callback); break;
        case CallbackKind::Complete: c->onComplete = std::move(callback); break;
        case CallbackKind::Kill: c->onKill = std::move(callback); break;
    }
}

}  // namespace tween_detail

using namespace tween_detail;

// ---- sequences ------------------------------------------------------------------------------

namespace {
// Gives the sequence if it can still be filled, otherwise null, in which case the callers change
// nothing. A started sequence is closed because its items are sorted and its length is in use.
SequenceCore* Building(TweenCore* c) {
    auto* seq = dynamic_cast<SequenceCore*>(c);
    if (!seq || seq->killed) return nullptr;
    if (seq->started) {
        Log::Warning("Tween: a sequence cannot change once it has started");
        return nullptr;
    }
    return seq;
}
}  // namespace

Sequence& Sequence::Add(const std::shared_ptr<TweenCore>& t, AddMode mode, float at) {
    SequenceCore* seq = Building(_core.get());
    if (!seq || !t) return *this;
    // Keeps a tween from being placed in itself, in two sequences, or in one after it has begun to
    // play.
    if (t.get() == seq || t->nested || t->started || t->killed) {
        Log::Warning("Tween: only a fresh tween can be added to a sequence");
        return *this;
    }
    // After A of 1 s, an appended B of 2 s starts at 1, a joined C also starts at 1, and the next
    // append starts at 3.
    double start = mode == AddMode::Append ? seq->duration
                   : mode == AddMode::Join ? seq->lastAppendStart
                                           : std::max(0.0f, at);
    t->nested = true;
    // An endless part would leave the sequence without an end, so it plays once.
    if (t->loops < 0) t->loops = 1;
    seq->items.push_back({start, t, nullptr});
    seq->lastAppendStart = start;
    seq->Recompute();
    // Has the next Compact drop the tween from the playing list, now that the sequence drives it.
    TweenSystem::Get().dirty = true;
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (SequenceCore* seq = Building(_core.get())) {
        // Built without Make, so it never enters the playing list.
        auto gap = std::make_shared<CallbackTweener>();
        gap->duration = std::max(0.0f, seconds);
        gap->nested = true;
        // A Join after this starts together with the gap, not after it.
        seq->lastAppendStart = seq->duration;
        seq->items.push_back({seq->duration, gap, nullptr});
        seq->Recompute();
    }
    return *this;
}

Sequence& Sequence::AppendCallback(Callback callback) {
    if (SequenceCore* seq = Building(_core.get())) {
        seq->lastAppendStart = seq->duration;
        // Takes no time, so the length stays as it is; the callback still fires at the very end
        // because a render includes its end time.
        seq->items.push_back({seq->duration, nullptr, std::move(callback)});
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float at, Callback callback) {
    if (SequenceCore* seq = Building(_core.get())) {
        seq->lastAppendStart = std::max(0.0f, at);
        seq->items.push_back({seq->lastAppendStart, nullptr, std::move(callback)});
        // A callback placed beyond the last part lengthens the sequence, or it would not be
        // reached.
        seq->Recompute();
    }
    return *this;
}

// ---- factories --------------------------------------------------------------------------------

template <TweenValue T>
Tween Tweens::To(Getter<T> getter, Setter<T> setter, T end, float duration) {
    // No start is set here; it is read through the getter when the tween first plays.
    auto c = Make<ValueTweener<T>>(duration);
    c->getter = std::move(getter);
    c->setter = std::move(setter);
    c->end = end;
    return Tween(c);
}

template <TweenValue T>
Tween Tweens::FromTo(T from, T to, float duration, Setter<T> setter) {
    auto c = Make<ValueTweener<T>>(duration);
    c->setter = std::move(setter);
    c->start = from;
    c->end = to;
    c->hasStart = true;
    return Tween(c);
}

// The template bodies are in this file, so other files can use only the types instantiated here.
template Tween Tweens::To<float>(Getter<float>, Setter<float>, float, float);
template Tween Tweens::To<Vector2>(Getter<Vector2>, Setter<Vector2>, Vector2, float);
template Tween Tweens::To<Vector3>(Getter<Vector3>, Setter<Vector3>, Vector3, float);
template Tween Tweens::To<Color>(Getter<Color>, Setter<Color>, Color, float);
template Tween Tweens::FromTo<float>(float, float, float, Setter<float>);
template Tween Tweens::FromTo<Vector2>(Vector2, Vector2, float, Setter<Vector2>);
template Tween Tweens::FromTo<Vector3>(Vector3, Vector3, float, Setter<Vector3>);
template Tween Tweens::FromTo<Color>(Color, Color, float, Setter<Color>);

Tween Tweens::Int(int from, int to, float duration, std::function<void(int)> onStep) {
    auto c = Make<IntTweener>(duration);
    c->from = from;
    c->to = to;
    c->onStep = std::move(onStep);
    return Tween(c);
}

Tween Tweens::Punch(Getter<Vector3> getter, Setter<Vector3> setter, Vector3 punch, float duration, int vibrato,
                    float elasticity) {
    auto c = Make<PunchTweener>(duration);
    c->getter = std::move(getter);
    c->setter = std::move(setter);
    c->punch = punch;
    c->vibrato = std::max(0, vibrato);
    c->elasticity = Mathf::Clamp01(elasticity);
    // The swing shape and its fading are built into PunchOffset, so the default OutQuad would
    // distort them.
    c->ease = Ease::Linear;
    return Tween(c);
}

Tween Tweens::Shake(Getter<Vector3> getter, Setter<Vector3> setter, float duration, Vector3 strength, int vibrato,
                    float randomness, bool fadeOut) {
    auto c = Make<ShakeTweener>(duration);
    c->getter = std::move(getter);
    c->setter = std::move(setter);
    c->strength = strength;
    c->vibrato = std::max(1, vibrato);
    // 0 makes each swing go straight back against the last; 180 lets it go in any direction.
    c->randomness = std::clamp(randomness, 0.0f, 180.0f);
    c->fadeOut = fadeOut;
    c->ease = Ease::Linear;
    return Tween(c);
}

Tween Tweens::DelayedCall(float delay, Callback callback) {
    // The wait is the delay of a zero-length tween and the callback is its onComplete. A plain
    // kill drops the call, while completing the tween makes it at once.
    auto c = Make<CallbackTweener>(0);
    c->delay = std::max(0.0f, delay);
    c->onComplete = std::move(callback);
    return Tween(c);
}

// Starts at length 0 and grows as items are added. Fill it before the next pass, as an empty
// sequence completes there and then refuses additions.
Sequence Tweens::NewSequence() { return Sequence(Make<SequenceCore>(0)); }

namespace {
// Sets the Transform's address as target, so that is the pointer to pass to Kill or IsTweening.
// The link to the game object matters because the lambdas hold a bare Transform pointer, which
// must not be used once the object is gone.
Tween Bound(Tween t, Transform& transform) {
    t.SetTarget(static_cast<const void*>(&transform));
    t.SetLink(transform.gameObject());
    return t;
}
}  // namespace

Tween Tweens::Move(Transform& t, Vector3 end, float duration) {
    Transform* p = &t;
    return Bound(To<Vector3>([p] { return p->position(); }, [p](Vector3 v) { p->SetPosition(v); }, end, duration), t);
}

Tween Tweens::MoveLocal(Transform& t, Vector3 end, float duration) {
    Transform* p = &t;
    return Bound(
        To<Vector3>([p] { return p->localPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); }, end, duration), t);
}

Tween Tweens::Scale(Transform& t, Vector3 end, float duration) {
    Transform* p = &t;
    return Bound(To<Vector3>([p] { return p->localScale(); }, [p](Vector3 v) { p->SetLocalScale(v); }, end, duration),
                 t);
}

Tween Tweens::ScaleX(Transform& t, float end, float duration) {
    Transform* p = &t;
    return Bound(To<float>([p] { return p->localScale().x; },
                           [p](float x) {
                               // The scale is read afresh on each step, so ScaleX and ScaleY can
                               // run together without undoing each other.
                               Vector3 s = p->localScale();
                               p->SetLocalScale({x, s.y, s.z});
                           },
                           end, duration),
                 t);
}

Tween Tweens::ScaleY(Transform& t, float end, float duration) {
    Transform* p = &t;
    return Bound(To<float>([p] { return p->localScale().y; },
                           [p](float y) {
                               Vector3 s = p->localScale();
                               p->SetLocalScale({s.x, y, s.z});
                           },
                           end, duration),
                 t);
}

// Interpolates the plain number and does not look for the shorter way round: from 350 to 10 it
// turns back through 340 degrees.
Tween Tweens::RotateLocal(Transform& t, float endDegrees, float duration) {
    Transform* p = &t;
    return Bound(
        To<float>([p] { return p->localRotation(); }, [p](float d) { p->SetLocalRotation(d); }, endDegrees, duration),
        t);
}

// Returns to the scale found on first play. Another punch begun halfway takes the displaced scale
// as its resting value.
Tween Tweens::PunchScale(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    Transform* p = &t;
    return Bound(Punch([p] { return p->localScale(); }, [p](Vector3 v) { p->SetLocalScale(v); }, punch, duration,
                       vibrato, elasticity),
                 t);
}

Tween Tweens::PunchPosition(Transform& t, Vector3 punch, float duration, int vibrato, float elasticity) {
    Transform* p = &t;
    return Bound(Punch([p] { return p->localPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); }, punch,
                       duration, vibrato, elasticity),
                 t);
}

Tween Tweens::ShakePosition(Transform& t, float duration, Vector3 strength, int vibrato, float randomness,
                            bool fadeOut) {
    Transform* p = &t;
    return Bound(Shake([p] { return p->localPosition(); }, [p](Vector3 v) { p->SetLocalPosition(v); }, duration,
                       strength, vibrato, randomness, fadeOut),
                 t);
}

// ---- by target --------------------------------------------------------------------------------

namespace {
// Collects first, so callbacks that start or kill tweens cannot disturb the walk.
template <class F>
int ForTarget(const void* target, F&& f) {
    // Tweens without a target hold null, so a null search would match all of them.
    if (!target) return 0;
    std::vector<std::shared_ptr<TweenCore>> hits;
    for (auto& c : TweenSystem::Get().playing)
        if (!c->killed && !c->nested && c->target == target) hits.push_back(c);
    for (auto& c : hits) f(c.get());
    // Counts the tweens found, even if a callback killed some before their turn.
    return static_cast<int>(hits.size());
}
}  // namespace

int Tweens::Kill(const void* target, bool complete) {
    return ForTarget(target, [complete](TweenCore* c) { tween_detail::Kill(c, complete); });
}

int Tweens::Complete(const void* target) {
    // Endless tweens are counted but play on.
    return ForTarget(target, [](TweenCore* c) { tween_detail::Complete(c); });
}

bool Tweens::IsTweening(const void* target) {
    for (auto& c : TweenSystem::Get().playing)
        if (!c->killed && !c->nested && c->target == target) return true;
    return false;
}

int Tweens::KillAll(bool complete) {
    // Works on a copy, because callbacks may add to the list; tweens they create are not killed
    // here.
    std::vector<std::shared_ptr<TweenCore>> all = TweenSystem::Get().playing;
    int n = 0;
    for (auto& c : all)
        if (!c->killed && !c->nested) {
            tween_detail::Kill(c.get(), complete);
            ++n;
        }
    // Has no effect when called from a tween callback during the pass, which compacts on its own
    // at the end.
    TweenSystem::Get().Compact();
    return n;
}

// A sequence counts as one whatever it holds, and paused tweens are included.
int Tweens::activeCount() {
    int n = 0;
    for (auto& c : TweenSystem::Get().playing)
        if (!c->killed && !c->nested) ++n;
    return n;
}

// ---- punch shape --------------------------------------------------------------------------------

Vector3 PunchOffset(Vector3 punch, int vibrato, float elasticity, float t) {
    if (t <= 0 || t >= 1) return {};
    // vibrato + 1 half swings, shrinking linearly; the ones against the push are scaled by elasticity.
    const int halves = std::max(0, vibrato) + 1;
    // With vibrato 3 there are 4 halves at strengths 1, 0.75, 0.5 and 0.25. At t = 0.375 the phase
    // is 1.5, so half 1 is at its peak, giving -0.75 * elasticity times the punch.
    float phase = t * static_cast<float>(halves);
    // Capped in case rounding carries the phase up to halves.
    int k = std::min(static_cast<int>(phase), halves - 1);
    float f = phase - static_cast<float>(k);
    float amplitude = 1 - static_cast<float>(k) / halves;
    float side = (k & 1) ? -Mathf::Clamp01(elasticity) : 1.0f;
    return punch * (side * amplitude * std::sin(Pi * f));
}

}  // namespace vask
