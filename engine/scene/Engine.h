// The frame loop and the registry of live objects and components. The app and the tests drive it
// one frame at a time with Engine::Step(dt).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace vask {

// Engine modules (physics, input, tweens, rendering) hook into fixed points of the frame.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}           // before the Start pass (input events land here)
    virtual void AfterFixedUpdate() {}     // after each FixedUpdate pass (physics step and contacts)
    virtual void AfterUpdate() {}          // after Update, delayed calls and routines (tweens)
    virtual void Render() {}               // after LateUpdate
    virtual void EndFrame() {}             // after end-of-frame routines and destruction
    virtual void OnObjectDestroyed(Object* object) {}  // just before an object or component is freed
    virtual void OnEngineReset() {}       // at the end of Engine::Reset (drop per-run state)
};

class Engine {
public:
    // Runs one frame of unscaledDelta seconds (clamped so fixed steps cannot spiral).
    static void Step(float unscaledDelta);
    // Steps frames of a fixed duration (tests and headless runs).
    static void StepFrames(int frames, float frameDelta = 1.0f / 60.0f);

    static void AddSystem(EngineSystem* system, int order);
    static void RemoveSystem(EngineSystem* system);

    // Activates several inactive objects as one activation: every component of their subtrees gets
    // Awake and OnEnable in execution order (builders use it for objects made side by side).
    static void ActivateTogether(std::initializer_list<GameObject*> objects);

    static void SendApplicationPause(bool paused);
    static void SendApplicationFocus(bool focused);
    static void SendApplicationQuit();
    // Whether the game loop runs: from the first frame until the application quits or the engine
    // is reset. Timed effects (fades) are skipped while it does not, since nothing would advance them.
    static bool IsPlaying() { return _playing; }

    // Destroys every object and component at once (calling OnDisable/OnDestroy), clears the
    // routines, scenes and clocks. Tests use it between cases; the app at shutdown.
    static void Reset();

    // Scene-wide lookups over live objects, in creation order.
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (GameObject* go : Objects())
            if (go && !go->isDestroying() && (includeInactive || go->activeInHierarchy()))
                for (const auto& c : go->components())
                    if (!c->isDestroying())
                        if (T* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (GameObject* go : Objects())
            if (go && !go->isDestroying() && (includeInactive || go->activeInHierarchy()))
                for (const auto& c : go->components())
                    if (!c->isDestroying())
                        if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    static GameObject* Find(std::string_view name);  // first active object with that name
    static const std::vector<GameObject*>& Objects();
    // How many components have been attached since start-up: a change means new listeners may exist.
    static uint64_t componentsMade();
    static int objectCount();

private:
    friend class GameObject;
    friend class Component;
    friend class Object;
    static void Register(GameObject* object);
    static void Register(Component* component);
    static void QueueStart(Component* component);
    static void JoinNewBehaviours();
    static void InsertByKey(std::vector<Component*>& list, Component* c);
    static void WakeInOrder(std::vector<Component*>& waking);
    static void RequestDestroy(Object* object, float delay);
    static void RunStarts();
    static void RunPass(uint8_t bit);
    static void FlushDestroyed();
    static void DestroyNow(GameObject* object);
    static void DestroyNow(Component* component);

    static void ActivateComponent(Component* c);
    static void DeactivateComponent(Component* c);
    static inline bool _playing = false;
};

}  // namespace vask
