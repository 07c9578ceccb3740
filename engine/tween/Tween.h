// Value tweens and sequences that run on the frame loop (after Update and routines).
//
//   _pulse.Kill(true);                                     // end a running one at its end value
//   _pulse = Tweens::PunchScale(transform(), {0.15f, 0.15f, 0.15f}, 0.3f, 6, 0.6f)
//                .OnComplete([this] { EvaluateIdle(); });
//   auto seq = Tweens::NewSequence();
//   seq.Append(Tweens::Move(t, {0, 5, 0}, 0.2f).SetEase(Ease::InQuad))
//      .Join(Tweens::To<float>(getAlpha, setAlpha, 0.0f, 0.2f))
//      .AppendCallback([] { ... });
//
// Rules the game relies on:
// - A tween captures its start value when it starts playing (after its delay), not when it is made.
// - The default ease is OutQuad. Loops: 1 by default, -1 for endless; Restart or Yoyo.
// - A finished tween fires OnComplete, then OnKill, and is gone. Kill() fires OnKill only;
//   Kill(true) first jumps to the end (firing OnComplete). Complete() on an endless tween does nothing.
// - A tween bound to an Object (SetTarget(Object*), SetLink, or any Transform helper) ends
//   silently when that object is destroyed: its setter is not called again and none of its
//   callbacks run, since they may point into the destroyed object.
// - A tween made during the tween pass starts advancing on the next frame.
// - Kill by target (Tweens::Kill) reaches tweens and sequences whose own target matches.
// - Sequence callbacks fire when play passes their time moving forward (also at time 0).
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "engine/math/Math.h"
#include "engine/scene/Object.h"
#include "engine/tween/Ease.h"

namespace vask {

class Transform;

enum class LoopType { Restart, Yoyo };

namespace tween_detail {
class TweenCore;
class SequenceCore;
using Callback = std::function<void()>;
bool IsActive(const TweenCore* c);
bool IsPlaying(const TweenCore* c);
bool IsComplete(const TweenCore* c);
float Duration(const TweenCore* c, bool includeLoops);
float Elapsed(const TweenCore* c, bool includeLoops);
int CompletedLoops(const TweenCore* c);
void Kill(TweenCore* c, bool complete);
void Complete(TweenCore* c);
void SetPaused(TweenCore* c, bool paused);
void SetEase(TweenCore* c, Ease ease);
void SetLoops(TweenCore* c, int loops, LoopType type);
void SetDelay(TweenCore* c, float seconds);
void SetUnscaledTime(TweenCore* c, bool unscaled);
void SetTarget(TweenCore* c, const void* target);
void SetLink(TweenCore* c, Object* owner);
enum class CallbackKind { Start, Update, StepComplete, Complete, Kill };
void SetCallback(TweenCore* c, CallbackKind kind, Callback callback);
}  // namespace tween_detail

// A handle to a tween; copies refer to the same tween. An empty or finished handle is inert:
// every call on it does nothing.
template <class Self>
class BasicTween {
public:
    bool valid() const { return _core != nullptr; }
    // Not yet killed (finished tweens are killed).
    bool IsActive() const { return tween_detail::IsActive(_core.get()); }
    bool IsPlaying() const { return tween_detail::IsPlaying(_core.get()); }
    bool IsComplete() const { return tween_detail::IsComplete(_core.get()); }
    // Length of one loop (or of all loops; endless gives infinity), without the delay.
    float Duration(bool includeLoops = true) const { return tween_detail::Duration(_core.get(), includeLoops); }
    float Elapsed(bool includeLoops = true) const { return tween_detail::Elapsed(_core.get(), includeLoops); }
    int CompletedLoops() const { return tween_detail::CompletedLoops(_core.get()); }

    // Stops the tween; with complete = true it first jumps to its end value.
    void Kill(bool complete = false) { tween_detail::Kill(_core.get(), complete); }
    void Complete() { tween_detail::Complete(_core.get()); }
    void Pause() { tween_detail::SetPaused(_core.get(), true); }
    void Play() { tween_detail::SetPaused(_core.get(), false); }
    void Reset() { _core.reset(); }  // forgets the tween without stopping it

    // Settings; ease, loops and delay only take effect before the tween starts playing.
    Self& SetEase(Ease ease) { tween_detail::SetEase(_core.get(), ease); return self(); }
    // loops = -1 plays without end (not inside a sequence, where it counts as 1).
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        tween_detail::SetLoops(_core.get(), loops, type);
        return self();
    }
    Self& SetDelay(float seconds) { tween_detail::SetDelay(_core.get(), seconds); return self(); }
    // Runs on unscaled time, so it keeps moving while the game's time scale is 0.
    Self& SetUnscaledTime(bool unscaled = true) { tween_detail::SetUnscaledTime(_core.get(), unscaled); return self(); }
    // The key for Tweens::Kill(target); an Object target also binds the tween's life to it.
    Self& SetTarget(const void* target) { tween_detail::SetTarget(_core.get(), target); return self(); }
    Self& SetTarget(Object* target) {
        tween_detail::SetTarget(_core.get(), target);
        tween_detail::SetLink(_core.get(), target);
        return self();
    }
    // Ends the tween (silently) when owner is destroyed, without changing its target key.
    Self& SetLink(Object* owner) { tween_detail::SetLink(_core.get(), owner); return self(); }

    Self& OnStart(tween_detail::Callback f) { return On(tween_detail::CallbackKind::Start, std::move(f)); }
    Self& OnUpdate(tween_detail::Callback f) { return On(tween_detail::CallbackKind::Update, std::move(f)); }
    Self& OnStepComplete(tween_detail::Callback f) { return On(tween_detail::CallbackKind::StepComplete, std::move(f)); }
    Self& OnComplete(tween_detail::Callback f) { return On(tween_detail::CallbackKind::Complete, std::move(f)); }
    Self& OnKill(tween_detail::Callback f) { return On(tween_detail::CallbackKind::Kill, std::move(f)); }

    bool operator==(const BasicTween& o) const { return _core == o._core; }
    tween_detail::TweenCore* core() const { return _core.get(); }
    const std::shared_ptr<tween_detail::TweenCore>& shared() const { return _core; }

protected:
    BasicTween() = default;
    explicit BasicTween(std::shared_ptr<tween_detail::TweenCore> core) : _core(std::move(core)) {}
    Self& self() { return static_cast<Self&>(*this); }
    Self& On(tween_detail::CallbackKind kind, tween_detail::Callback f) {
        tween_detail::SetCallback(_core.get(), kind, std::move(f));
        return self();
    }
    std::shared_ptr<tween_detail::TweenCore> _core;
};

class Tween : public BasicTween<Tween> {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<tween_detail::TweenCore> core) : BasicTween(std::move(core)) {}
};

// Tweens and callbacks laid out on one timeline. Build it before it starts playing (it starts on
// the next tween pass); a tween added to a sequence is driven by it and no longer on its own.
class Sequence : public BasicTween<Sequence> {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<tween_detail::TweenCore> core) : BasicTween(std::move(core)) {}
    operator Tween() const { return Tween(_core); }

    // At the current end of the timeline.
    template <class S> Sequence& Append(const BasicTween<S>& t) { return Add(t.shared(), AddMode::Append, 0); }
    // Together with the last appended (or joined) item: same start time.
    template <class S> Sequence& Join(const BasicTween<S>& t) { return Add(t.shared(), AddMode::Join, 0); }
    // At an absolute time from the sequence's start.
    template <class S> Sequence& Insert(float at, const BasicTween<S>& t) { return Add(t.shared(), AddMode::Insert, at); }
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(tween_detail::Callback callback);
    Sequence& InsertCallback(float at, tween_detail::Callback callback);

private:
    enum class AddMode { Append, Join, Insert };
    Sequence& Add(const std::shared_ptr<tween_detail::TweenCore>& t, AddMode mode, float at);
};

template <class T>
concept TweenValue = std::is_same_v<T, float> || std::is_same_v<T, Vector2> || std::is_same_v<T, Vector3> ||
                     std::is_same_v<T, Color>;

class Tweens {
public:
    template <class T> using Getter = std::type_identity_t<std::function<T()>>;
    template <class T> using Setter = std::type_identity_t<std::function<void(T)>>;

    // From the getter's value at start to end (float, Vector2, Vector3 or Color).
    template <TweenValue T> static Tween To(Getter<T> getter, Setter<T> setter, T end, float duration);
    // From a given start to end, handing each value to the setter.
    template <TweenValue T> static Tween FromTo(T from, T to, float duration, Setter<T> setter);
    // An integer from..to; onStep gets each new integer (rounded half to even) as it changes,
    // always the first and the last.
    static Tween Int(int from, int to, float duration, std::function<void(int)> onStep);
    // Pushes the value out by punch and oscillates back to where it started. vibrato = the number
    // of extra swings (0: one push out and back); elasticity 0..1 = how far each swing goes past
    // the start, against the push.
    static Tween Punch(Getter<Vector3> getter, Setter<Vector3> setter, Vector3 punch, float duration,
                       int vibrato = 10, float elasticity = 1);
    // Shakes around the start value with per-axis strength, in vibrato swings whose directions
    // vary by up to randomness degrees; fadeOut shrinks them towards the end.
    static Tween Shake(Getter<Vector3> getter, Setter<Vector3> setter, float duration, Vector3 strength,
                       int vibrato = 10, float randomness = 90, bool fadeOut = true);
    // Calls callback once after delay seconds.
    static Tween DelayedCall(float delay, tween_detail::Callback callback);
    static Sequence NewSequence();

    // Transform helpers: target is the transform, and they end with its object.
    static Tween Move(Transform& t, Vector3 end, float duration);
    static Tween MoveLocal(Transform& t, Vector3 end, float duration);
    static Tween Scale(Transform& t, Vector3 end, float duration);
    static Tween Scale(Transform& t, float end, float duration) { return Scale(t, Vector3{end, end, end}, duration); }
    static Tween ScaleX(Transform& t, float end, float duration);
    static Tween ScaleY(Transform& t, float end, float duration);
    static Tween RotateLocal(Transform& t, float endDegrees, float duration);
    static Tween PunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
    static Tween PunchPosition(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
    static Tween ShakePosition(Transform& t, float duration, Vector3 strength, int vibrato = 10,
                               float randomness = 90, bool fadeOut = true);

    // Kills every playing tween and sequence whose target is target; returns how many.
    static int Kill(const void* target, bool complete = false);
    static int Complete(const void* target);
    static bool IsTweening(const void* target);
    static int KillAll(bool complete = false);
    // Tweens and sequences playing on their own (not inside a sequence).
    static int activeCount();
};

// The offset of a punch at eased fraction t (0..1), for the shapes above; 0 at both ends.
Vector3 PunchOffset(Vector3 punch, int vibrato, float elasticity, float t);

}  // namespace vask
