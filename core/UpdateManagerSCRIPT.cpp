// The observer loop: walks from the end, compacts leavers and merges pending observers after each pass.
#include "core/UpdateManagerSCRIPT.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
// Calls registered observers from three separate lists: each frame, each fixed step, and at a set
// interval. Registering only queues an observer; the end of the next pass over its list moves it
// to the active entries, so its first call comes one pass later. Leaving takes effect at once,
// even from inside a callback. Registering without a current loop logs an error, while
// unregistering without one is silent.
UpdateManagerSCRIPT* RequireCurrent() {
    UpdateManagerSCRIPT* loop = UpdateManagerSCRIPT::Current();
    if (!loop) Log::Error("UpdateManagerSCRIPT: no update loop yet; observer ignored");
    return loop;
}
}  // namespace

void UpdateManagerSCRIPT::Initialize() { _current = this; }

void UpdateManagerSCRIPT::Awake() {
    // Reserving up front avoids reallocation while the lists grow to these sizes.
    _updatables.active.reserve(ReservedObservers);
    _updatables.pending.reserve(ReservedObservers);
    _fixedUpdatables.active.reserve(ReservedObservers);
    _fixedUpdatables.pending.reserve(ReservedObservers);
    _perSecondUpdatables.active.reserve(64);
    _perSecondUpdatables.pending.reserve(64);
}

void UpdateManagerSCRIPT::OnDestroy() {
    // A loop that has already been replaced must not clear its successor.
    if (_current.get() == this) _current.Reset();
}

template <class T, class F>
void UpdateManagerSCRIPT::Walk(ObserverList<T>& list, F call) {
    // Entries are never moved during the pass (a leaving observer's slot is only cleared), so the
    // walk reaches every remaining observer once. Indexing, not iterators: the list's storage is
    // reserved, but a call may still push it past that.
    list.walking = true;
    // The test reads i before lowering it, so three entries give 2, 1, 0 and an empty list gives
    // none, without the unsigned index wrapping. Observers merged last run first.
    for (size_t i = list.active.size(); i-- > 0;) {
        // Hundreds of observers sit apart in memory: fetch the one a few calls ahead (its first
        // lines, where a type keeps its hot state) while this one runs.
        constexpr size_t Ahead = 4;
        // At index 10 this fetches the first 256 bytes of the observer at index 6. The bound keeps
        // the subtraction from wrapping, and cleared slots are skipped.
        if (i >= Ahead)
            if (const char* next = reinterpret_cast<const char*>(list.active[i - Ahead]))
                for (int line = 0; line < 4; ++line) __builtin_prefetch(next + 64 * line);
        // The slot is checked just before the call because an observer called earlier in this pass
        // may have cleared it.
        if (T* observer = list.active[i]) call(observer);
    }
    list.walking = false;
    if (list.hasHoles) {
        // Closes the gaps while keeping the order: A, null, C becomes A, C. This has to wait until
        // the walk is over, since it moves entries.
        list.active.erase(std::remove(list.active.begin(), list.active.end(), nullptr), list.active.end());
        list.hasHoles = false;
    }
    if (!list.pending.empty()) {
        // Observers registered by callbacks during the pass join here, so a pass never runs an
        // observer added while it was under way.
        list.active.insert(list.active.end(), list.pending.begin(), list.pending.end());
        list.pending.clear();
    }
}

// Looks in both lists, since the observer may not have been merged yet, and removes at most one
// entry from each.
template <class T>
void UpdateManagerSCRIPT::Unregister(ObserverList<T>& list, T* observer) {
    if (!observer) return;
    auto pending = std::find(list.pending.begin(), list.pending.end(), observer);
    if (pending != list.pending.end()) list.pending.erase(pending);  // pending lists are never walked
    auto active = std::find(list.active.begin(), list.active.end(), observer);
    if (active == list.active.end()) return;
    // Erasing during a walk would shift later entries down: with A, B, C and C running at index 2,
    // removing B would put C at index 1 and call it twice.
    if (list.walking) {
        *active = nullptr;
        list.hasHoles = true;
    } else {
        list.active.erase(active);
    }
}

template <class T>
int UpdateManagerSCRIPT::CountActive(const ObserverList<T>& list) {
    // Subtracts slots cleared during a pass, so a callback asking for the count gets the right
    // number: five slots with two cleared give 3.
    return static_cast<int>(list.active.size()) -
           static_cast<int>(std::count(list.active.begin(), list.active.end(), nullptr));
}

void UpdateManagerSCRIPT::Update() {
    Walk(_updatables, [](IUpdatable* o) { o->ManagedUpdate(); });
    float now = static_cast<float>(Time::time());
    if (now - _lastTime >= PerSecondInterval) {
        // Restarts the interval from this frame instead of adding to the old mark, so a long stall
        // leads to one call and not a burst of catch-up calls.
        _lastTime = now;
        Walk(_perSecondUpdatables, [](IPerSecondUpdatable* o) { o->ManagedPerSecondUpdate(); });
    }
}

void UpdateManagerSCRIPT::FixedUpdate() {
    Walk(_fixedUpdatables, [](IFixedUpdatable* o) { o->ManagedFixedUpdate(); });
}

void UpdateManagerSCRIPT::RegisterUpdatableObserver(IUpdatable* observer) {
    if (auto* loop = RequireCurrent()) loop->_updatables.pending.push_back(observer);
}
void UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(IFixedUpdatable* observer) {
    if (auto* loop = RequireCurrent()) loop->_fixedUpdatables.pending.push_back(observer);
}
void UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(IPerSecondUpdatable* observer) {
    if (auto* loop = RequireCurrent()) loop->_perSecondUpdatables.pending.push_back(observer);
}

void UpdateManagerSCRIPT::UnregisterUpdatableObserver(IUpdatable* observer) {
    if (auto* loop = Current()) Unregister(loop->_updatables, observer);
}
void UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(IFixedUpdatable* observer) {
    if (auto* loop = Current()) Unregister(loop->_fixedUpdatables, observer);
}
void UpdateManagerSCRIPT::UnregisterPerSecondUpdatableObserver(IPerSecondUpdatable* observer) {
    if (auto* loop = Current()) Unregister(loop->_perSecondUpdatables, observer);
}

int UpdateManagerSCRIPT::ActiveCount(ObserverKind kind) const {
    switch (kind) {
        case ObserverKind::Update: return CountActive(_updatables);
        case ObserverKind::FixedUpdate: return CountActive(_fixedUpdatables);
        default: return CountActive(_perSecondUpdatables);
    }
}

// Observers counted here are registered but have not been called through this entry yet;
// ActiveCount leaves them out.
int UpdateManagerSCRIPT::PendingCount(ObserverKind kind) const {
    switch (kind) {
        case ObserverKind::Update: return static_cast<int>(_updatables.pending.size());
        case ObserverKind::FixedUpdate: return static_cast<int>(_fixedUpdatables.pending.size());
        default: return static_cast<int>(_perSecondUpdatables.pending.size());
    }
}

}  // namespace vask
