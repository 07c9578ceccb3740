// The observer loop: hands the engine's per-frame and fixed-step calls, and a call about once per
// second of game time, to registered observers, so hundreds of soldiers cost one engine call.
//
// Each kind has an active and a pending list. A pass walks the active list from its last entry to
// its first, then appends the pending observers. An observer that leaves during a pass is only
// marked (its slot cleared, so it is not called later in that pass) and the list is compacted
// after the pass, so every remaining observer runs exactly once per pass. So a new per-frame or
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
    // One kind's lists. Slots cleared during a pass are dropped when the pass ends.
    template <class T>
    struct ObserverList {
        std::vector<T*> active, pending;
        bool walking = false, hasHoles = false;
    };
    template <class T, class F>
    static void Walk(ObserverList<T>& list, F call);
    template <class T>
    static void Unregister(ObserverList<T>& list, T* observer);
    template <class T>
    static int CountActive(const ObserverList<T>& list);

    ObserverList<IUpdatable> _updatables;
    ObserverList<IFixedUpdatable> _fixedUpdatables;
    ObserverList<IPerSecondUpdatable> _perSecondUpdatables;
    float _lastTime = 0;

    static inline Ref<UpdateManagerSCRIPT> _current;
};

}  // namespace vask
