// A behaviour attached to a game object, with the engine's lifecycle callbacks.
//
// Callback order (relied on everywhere; tested in tests/engine/core/SceneLifecycleTest.cpp):
//   Awake       once, when the component first exists on an active object (at AddComponent, or when
//               its object first becomes active in the hierarchy).
//   OnEnable    right after Awake, and whenever the component becomes active and enabled again.
//   Start       once, before its first FixedUpdate or Update: at the beginning of the next frame
//               after it was first enabled (components enabled during that pass start in the same pass).
//   Each frame: Start pass -> FixedUpdate (0..n times, each followed by the physics step, contact
//               callbacks and fixed-update routines) -> Update -> delayed calls -> routines ->
//               LateUpdate -> rendering -> end-of-frame routines -> pending destruction.
//   OnDisable   when it stops being active and enabled (disabled, object deactivated, or destroyed);
//               its routines stop with it.
//   OnDestroy   at the end of the frame in which it (or its object) was destroyed, after OnDisable;
//               only for components that had their Awake.
//   OnApplicationPause / OnApplicationFocus / OnApplicationQuit go to every active and enabled
//   component, in execution order.
//
// Execution order: every component type has an order key (default 0; lower runs earlier, negative
// keys before the default). Declare it in the class with VASK_EXECUTION_ORDER(key). Within each
// kind of callback the key decides first and creation order breaks ties:
//   - Start, FixedUpdate, Update, LateUpdate and the application callbacks, whenever the component
//     was made (a component made later with a lower key still runs before the older ones);
//   - Awake and OnEnable of one activation: SetActive(true) on an object (or Engine::ActivateTogether
//     on several) gives every component of the subtree its Awake and OnEnable in key order, parent
//     before child among equal keys. A component added to an object that is already active wakes
//     at once, so builders make objects inactive and activate them together when order matters.
// Components added during a pass wait for the next one. Deactivation walks a parent's components
// first, then its children. Contact callbacks follow the physics step's contact order.
#pragma once

#include <cstring>
#include <functional>
#include <type_traits>

#include "engine/routine/Routine.h"
#include "engine/scene/Object.h"

namespace vask {

class GameObject;
class Transform;
class Collider2D;
struct Collision2D;

// Gives a component type its execution order key (see above). Put it in the class body.
#define VASK_EXECUTION_ORDER(key)                                        \
public:                                                                  \
    static constexpr int ExecutionOrder = (key);                         \
    int executionOrder() const override { return ExecutionOrder; }       \
                                                                         \
private:

class Component : public Object {
public:
    ~Component() override;

    // The type's execution order key; read once, when the component is attached.
    static constexpr int ExecutionOrder = 0;
    virtual int executionOrder() const { return ExecutionOrder; }

    GameObject* gameObject() const { return _gameObject; }
    Transform& transform() const;
    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool hasStarted() const { return _started; }

    // Lifecycle. The defaults of FixedUpdate, Update and LateUpdate mark the component as not
    // using that pass, so the loop stops visiting it.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}

    // Contacts, delivered by the physics module after each step. The defaults of the two Stay
    // callbacks mark the component as not listening, so lasting contacts stop reaching it.
    virtual void OnCollisionEnter2D(const Collision2D& collision) {}
    virtual void OnCollisionStay2D(const Collision2D& collision);
    virtual void OnCollisionExit2D(const Collision2D& collision) {}
    virtual void OnTriggerEnter2D(Collider2D& other) {}
    virtual void OnTriggerStay2D(Collider2D& other);
    virtual void OnTriggerExit2D(Collider2D& other) {}

    // Routines owned by this component. Refused (null handle, warning) while it is not active and enabled.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Delayed and repeating calls of this component's own method, in game time.
    template <class T>
    void Invoke(void (T::*method)(), float delaySeconds) {
        Routines::Invoke(this, KeyOf(method), [this, method] { (static_cast<T*>(this)->*method)(); }, delaySeconds, -1);
    }
    template <class T>
    void InvokeRepeating(void (T::*method)(), float delaySeconds, float repeatRate) {
        Routines::Invoke(this, KeyOf(method), [this, method] { (static_cast<T*>(this)->*method)(); }, delaySeconds,
                         repeatRate);
    }
    template <class T>
    void CancelInvoke(void (T::*method)()) {
        auto key = KeyOf(method);
        Routines::CancelInvoke(this, &key);
    }
    void CancelInvoke() { Routines::CancelInvoke(this, nullptr); }
    template <class T>
    bool IsInvoking(void (T::*method)()) const {
        auto key = KeyOf(method);
        return Routines::IsInvoking(this, &key);
    }
    bool IsInvoking() const { return Routines::IsInvoking(this, nullptr); }

    // Shortcuts to the object's lookups (defined in GameObject.h).
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    enum PassBits : uint8_t {
        UsesFixedUpdate = 1,
        UsesUpdate = 2,
        UsesLateUpdate = 4,
        UsesCollisionStay = 8,
        UsesTriggerStay = 16,
    };
    // False once the default of that callback has run (the type does not override it), on this
    // component or on any other of the same type: a type that keeps a default keeps it everywhere.
    bool uses(PassBits bit) const { return (_passes & bit) != 0 && (!_typePasses || (*_typePasses & bit) != 0); }

private:
    friend class GameObject;
    friend class Engine;
    void DropPass(PassBits bit);
    template <class M>
    static Routines::InvokeKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(Routines::InvokeKey::bytes));
        Routines::InvokeKey key;
        std::memcpy(key.bytes, &method, sizeof(M));
        return key;
    }

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awake = false;
    bool _enabledCalled = false;  // OnEnable delivered and OnDisable not yet
    bool _started = false;
    bool _startQueued = false;
    static constexpr uint8_t AllPasses = UsesFixedUpdate | UsesUpdate | UsesLateUpdate | UsesCollisionStay | UsesTriggerStay;
    uint8_t _passes = AllPasses;
    // The passes its type may still use, shared by every component of that type (set when it is
    // attached): one that never starts (a pooled object kept inactive) leaves the passes as soon
    // as another of its type shows the type keeps the default.
    uint8_t* _typePasses = nullptr;
    int _order = 0;          // executionOrder(), cached at attach
    uint64_t _sequence = 0;  // creation order, breaks ties between equal keys
};

}  // namespace vask
