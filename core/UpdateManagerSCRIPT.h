// The observer loop: hands the engine's per-frame and fixed-step calls, and a call about once per
// second of game time, to registered observers, so hundreds of soldiers cost one engine call.
//
// Each kind has an active and a pending list. A pass walks the active list from its last entry to
// its first (an observer that unregisters itself or a later one makes nobody skipped; an index that
// has fallen out of range is skipped), then appends the pending observers. So a new per-frame or
// fixed-step observer first runs on the next pass of its kind, and a new per-second observer joins
// at the end of a per-second pass and first runs on the one after. The per-second pass runs on the
// first frame on which at least 1.0 s of game time has passed since the last one.
#pragma once

#include <vector>

#include "core/IService.h"
#include "engine/scene/Component.h"

namespace vask {

class IUpdatable {
public:
    virtual ~IUpdatable() = default;
    virtual void ManagedUpdate() = 0;
};

class IFixedUpdatable {
public:
    virtual ~IFixedUpdatable() = default;
    virtual void ManagedFixedUpdate() = 0;
};

class IPerSecondUpdatable {
public:
    virtual ~IPerSecondUpdatable() = default;
    virtual void ManagedPerSecondUpdate() = 0;
};

enum class ObserverKind { Update, FixedUpdate, PerSecond };

class UpdateManagerSCRIPT : public Component, public IService {
public:
    static constexpr float PerSecondInterval = 1.0f;
    // Room reserved up front so a battle's soldiers join without the lists growing mid-battle.
    static constexpr size_t ReservedObservers = 1024;

    // Makes this the current loop (the bootstrap's creation step calls it).
    void Initialize();
    static UpdateManagerSCRIPT* Current() { return _current.get(); }

    // Observers are not owned; each unregisters before it goes. Without a current loop these
    // only log an error.
    static void RegisterUpdatableObserver(IUpdatable* observer);
    static void RegisterFixedUpdatableObserver(IFixedUpdatable* observer);
    static void RegisterPerSecondUpdatableObserver(IPerSecondUpdatable* observer);
    // Removes the first occurrence from the pending list, then the first from the active list.
    static void UnregisterUpdatableObserver(IUpdatable* observer);
    static void UnregisterFixedUpdatableObserver(IFixedUpdatable* observer);
    static void UnregisterPerSecondUpdatableObserver(IPerSecondUpdatable* observer);

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // For tests and diagnostics.
    int ActiveCount(ObserverKind kind) const;
    int PendingCount(ObserverKind kind) const;
    float lastPerSecondTime() const { return _lastTime; }

private:
    template <class T, class F>
    static void Walk(std::vector<T*>& active, std::vector<T*>& pending, int& index, F call);
    template <class T>
    static void RemoveFirst(std::vector<T*>& list, T* observer);

    std::vector<IUpdatable*> _observersUpdatable, _pendingObserversUpdatable;
    std::vector<IFixedUpdatable*> _observersFixedUpdatable, _pendingObserversFixedUpdatable;
    std::vector<IPerSecondUpdatable*> _observersPerSecondUpdatable, _pendingObserversPerSecondUpdatable;
    int _currentIndexUpdatable = -1, _currentIndexFixedUpdatable = -1, _currentIndexPerSecondUpdatable = -1;
    float _lastTime = 0;

    static inline Ref<UpdateManagerSCRIPT> _current;
};

}  // namespace vask
