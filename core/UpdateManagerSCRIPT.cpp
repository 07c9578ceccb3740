// The observer loop: walks from the end, merges pending observers after each pass.
#include "core/UpdateManagerSCRIPT.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
UpdateManagerSCRIPT* RequireCurrent() {
    UpdateManagerSCRIPT* loop = UpdateManagerSCRIPT::Current();
    if (!loop) Log::Error("UpdateManagerSCRIPT: no update loop yet; observer ignored");
    return loop;
}
}  // namespace

void UpdateManagerSCRIPT::Initialize() { _current = this; }

void UpdateManagerSCRIPT::Awake() {
    _observersUpdatable.reserve(ReservedObservers);
    _pendingObserversUpdatable.reserve(ReservedObservers);
    _observersFixedUpdatable.reserve(ReservedObservers);
    _pendingObserversFixedUpdatable.reserve(ReservedObservers);
    _observersPerSecondUpdatable.reserve(64);
    _pendingObserversPerSecondUpdatable.reserve(64);
}

void UpdateManagerSCRIPT::OnDestroy() {
    if (_current.get() == this) _current.Reset();
}

template <class T, class F>
void UpdateManagerSCRIPT::Walk(std::vector<T*>& active, std::vector<T*>& pending, int& index, F call) {
    index = static_cast<int>(active.size()) - 1;
    while (index >= 0) {
        if (index < static_cast<int>(active.size())) call(active[static_cast<size_t>(index)]);
        --index;
    }
    if (!pending.empty()) {
        active.insert(active.end(), pending.begin(), pending.end());
        pending.clear();
    }
}

template <class T>
void UpdateManagerSCRIPT::RemoveFirst(std::vector<T*>& list, T* observer) {
    auto it = std::find(list.begin(), list.end(), observer);
    if (it != list.end()) list.erase(it);
}

void UpdateManagerSCRIPT::Update() {
    Walk(_observersUpdatable, _pendingObserversUpdatable, _currentIndexUpdatable,
         [](IUpdatable* o) { o->ManagedUpdate(); });
    float now = static_cast<float>(Time::time());
    if (now - _lastTime >= PerSecondInterval) {
        _lastTime = now;
        Walk(_observersPerSecondUpdatable, _pendingObserversPerSecondUpdatable, _currentIndexPerSecondUpdatable,
             [](IPerSecondUpdatable* o) { o->ManagedPerSecondUpdate(); });
    }
}

void UpdateManagerSCRIPT::FixedUpdate() {
    Walk(_observersFixedUpdatable, _pendingObserversFixedUpdatable, _currentIndexFixedUpdatable,
         [](IFixedUpdatable* o) { o->ManagedFixedUpdate(); });
}

void UpdateManagerSCRIPT::RegisterUpdatableObserver(IUpdatable* observer) {
    if (auto* loop = RequireCurrent()) loop->_pendingObserversUpdatable.push_back(observer);
}
void UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(IFixedUpdatable* observer) {
    if (auto* loop = RequireCurrent()) loop->_pendingObserversFixedUpdatable.push_back(observer);
}
void UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(IPerSecondUpdatable* observer) {
    if (auto* loop = RequireCurrent()) loop->_pendingObserversPerSecondUpdatable.push_back(observer);
}

void UpdateManagerSCRIPT::UnregisterUpdatableObserver(IUpdatable* observer) {
    if (auto* loop = Current()) {
        RemoveFirst(loop->_pendingObserversUpdatable, observer);
        RemoveFirst(loop->_observersUpdatable, observer);
    }
}
void UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(IFixedUpdatable* observer) {
    if (auto* loop = Current()) {
        RemoveFirst(loop->_pendingObserversFixedUpdatable, observer);
        RemoveFirst(loop->_observersFixedUpdatable, observer);
    }
}
void UpdateManagerSCRIPT::UnregisterPerSecondUpdatableObserver(IPerSecondUpdatable* observer) {
    if (auto* loop = Current()) {
        RemoveFirst(loop->_pendingObserversPerSecondUpdatable, observer);
        RemoveFirst(loop->_observersPerSecondUpdatable, observer);
    }
}

int UpdateManagerSCRIPT::ActiveCount(ObserverKind kind) const {
    switch (kind) {
        case ObserverKind::Update: return static_cast<int>(_observersUpdatable.size());
        case ObserverKind::FixedUpdate: return static_cast<int>(_observersFixedUpdatable.size());
        default: return static_cast<int>(_observersPerSecondUpdatable.size());
    }
}

int UpdateManagerSCRIPT::PendingCount(ObserverKind kind) const {
    switch (kind) {
        case ObserverKind::Update: return static_cast<int>(_pendingObserversUpdatable.size());
        case ObserverKind::FixedUpdate: return static_cast<int>(_pendingObserversFixedUpdatable.size());
        default: return static_cast<int>(_pendingObserversPerSecondUpdatable.size());
    }
}

}  // namespace vask
