// The frame loop, object registry and deferred destruction.
#include "engine/scene/Engine.h"

#include <algorithm>
#include <array>
#include <typeindex>
#include <unordered_map>

#include "engine/platform/AppControl.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/scene/ScratchVector.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
struct PendingDestroy {
    Ref<Object> object;
    double due;
};

// The three per-step passes, each with its own list.
constexpr uint8_t PassBits[] = {Component::UsesFixedUpdate, Component::UsesUpdate, Component::UsesLateUpdate};
constexpr size_t PassCount = std::size(PassBits);

struct State {
    std::vector<GameObject*> objects;
    std::vector<Component*> behaviours;  // in execution order: key, then creation
    // Per pass, the behaviours that may still use it, in the same order: a pass walks only these,
    // and a component whose default callback ran leaves its list at the next walk.
    std::array<std::vector<Component*>, PassCount> passLists;
    std::vector<Component*> newBehaviours;  // attached since the last pass began
    uint64_t nextSequence = 0;
    int passDepth = 0;  // behaviours is being walked; joining waits
    bool objectsDirty = false, behavioursDirty = false;
    std::array<bool, PassCount> passListDirty{};
    std::vector<Component*> startQueue, startBuffer;
    std::vector<Ref<Object>> destroyQueue, destroyBuffer;
    std::vector<PendingDestroy> delayed;
    std::vector<std::pair<int, EngineSystem*>> systems;
    std::vector<EngineSystem*> systemsInOrder;
};

State& S() {
    static State state;
    return state;
}

template <class F>
void ForEachSystem(F&& call) {
    // A module may register its system lazily from inside another system's pass, which re-sorts
    // the list: walk a snapshot so nobody is called twice, and skip systems removed meanwhile.
    constexpr size_t MaxSystems = 64;
    std::array<EngineSystem*, MaxSystems> snapshot;
    auto& list = S().systemsInOrder;
    size_t n = std::min(list.size(), MaxSystems);
    std::copy_n(list.begin(), n, snapshot.begin());
    for (size_t i = 0; i < n; ++i) {
        EngineSystem* system = snapshot[i];
        if (std::find(list.begin(), list.end(), system) == list.end()) continue;
        call(system);
    }
}

void ForSystems(void (EngineSystem::*call)()) {
    ForEachSystem([call](EngineSystem* system) { (system->*call)(); });
}

void TellSystemsDestroyed(Object* object) {
    ForEachSystem([object](EngineSystem* system) { system->OnObjectDestroyed(object); });
}

size_t PassIndex(uint8_t bit) {
    for (size_t i = 0; i < PassCount; ++i)
        if (PassBits[i] == bit) return i;
    return PassCount - 1;
}

// The passes each component type may still use; entries never move (the map keeps its nodes).
// Never freed: components attached during exit still look their type up.
uint8_t* TypePasses(const Component& c, uint8_t all) {
    static auto* table = new std::unordered_map<std::type_index, uint8_t>();
    return &table->try_emplace(std::type_index(typeid(c)), all).first->second;
}

// Clears the places of going components (`going` sorted) in every list a pass walks: one sweep of
// each list, however many go.
void ForgetBehaviours(State& s, const std::vector<Component*>& going) {
    if (going.empty()) return;
    auto clear = [&](std::vector<Component*>& list) {
        bool any = false;
        for (Component*& c : list)
            if (c && std::binary_search(going.begin(), going.end(), c)) {
                c = nullptr;
                any = true;
            }
        return any;
    };
    if (clear(s.behaviours)) s.behavioursDirty = true;
    for (size_t i = 0; i < PassCount; ++i)
        if (clear(s.passLists[i])) s.passListDirty[i] = true;
    clear(s.newBehaviours);
}

// Drops the cleared places, outside any walk only.
void CompactBehaviours(State& s) {
    if (s.passDepth > 0) return;
    if (s.behavioursDirty) {
        std::erase(s.behaviours, nullptr);
        s.behavioursDirty = false;
    }
    for (size_t i = 0; i < PassCount; ++i)
        if (s.passListDirty[i]) {
            std::erase(s.passLists[i], nullptr);
            s.passListDirty[i] = false;
        }
}

// Every object of a subtree, parent before children.
void CollectSubtree(GameObject* root, std::vector<GameObject*>& out) {
    size_t start = out.size();
    out.push_back(root);
    for (size_t i = start; i < out.size(); ++i)
        for (Transform* c : out[i]->transform().children()) out.push_back(c->gameObject());
}
}  // namespace

// ---- registration -------------------------------------------------------------------------

void Engine::Register(GameObject* object) { S().objects.push_back(object); }

void Engine::Register(Component* component) {
    auto& s = S();
    component->_order = component->executionOrder();
    component->_sequence = ++s.nextSequence;
    component->_typePasses = TypePasses(*component, Component::AllPasses);
    s.newBehaviours.push_back(component);
}

// Places a component by key in an execution-ordered list: after every entry of a lower or equal key.
void Engine::InsertByKey(std::vector<Component*>& list, Component* c) {
    if (list.empty() || list.back()->_order <= c->_order) {
        list.push_back(c);
        return;
    }
    auto at = std::upper_bound(list.begin(), list.end(), c->_order,
                               [](int order, const Component* other) { return order < other->_order; });
    list.insert(at, c);
}

// Components attached since the last pass take their places by key before the next pass begins.
// Outside any walk of the list only, so a pass never sees its list move.
void Engine::JoinNewBehaviours() {
    auto& s = S();
    if (s.passDepth > 0) return;
    CompactBehaviours(s);
    for (Component* c : s.newBehaviours) {
        if (!c) continue;
        InsertByKey(s.behaviours, c);
        for (size_t i = 0; i < PassCount; ++i)
            if (c->uses(static_cast<Component::PassBits>(PassBits[i]))) InsertByKey(s.passLists[i], c);
    }
    s.newBehaviours.clear();
}

void Engine::WakeInOrder(std::vector<Component*>& waking) {
    // Stable by key: ties keep the walk's order (parent before child). Usually every key is
    // equal; otherwise sort by key and place in the walk, which (unlike stable_sort) needs no
    // buffer of its own.
    auto byKey = [](const Component* a, const Component* b) { return a->_order < b->_order; };
    if (!std::is_sorted(waking.begin(), waking.end(), byKey)) {
        ScratchVector<std::pair<int, size_t>> keys;
        for (size_t i = 0; i < waking.size(); ++i) keys->emplace_back(waking[i]->_order, i);
        std::sort(keys->begin(), keys->end());
        ScratchVector<Component*> sorted;
        for (const auto& [order, i] : *keys) sorted->push_back(waking[i]);
        waking.swap(*sorted);
    }
    for (Component* c : waking)
        if (!c->_destroying && c->_gameObject->_activeInHierarchy) ActivateComponent(c);
}

void Engine::ActivateTogether(std::initializer_list<GameObject*> objects) {
    ScratchVector<Component*> waking;
    for (GameObject* go : objects) {
        if (!go || go->isDestroying() || go->_activeSelf) continue;
        go->_activeSelf = true;
        Transform* p = go->_transform.parent();
        if (!go->_activeInHierarchy && (!p || p->gameObject()->_activeInHierarchy)) go->MarkActive(*waking);
    }
    WakeInOrder(*waking);
}

const std::vector<GameObject*>& Engine::Objects() {
    auto& s = S();
    if (s.objectsDirty) {
        std::erase(s.objects, nullptr);
        s.objectsDirty = false;
    }
    return s.objects;
}

uint64_t Engine::componentsMade() { return S().nextSequence; }

int Engine::objectCount() { return static_cast<int>(Objects().size()); }

GameObject* Engine::Find(std::string_view name) {
    for (GameObject* go : Objects())
        if (go && !go->isDestroying() && go->activeInHierarchy() && go->name == name) return go;
    return nullptr;
}

void Engine::AddSystem(EngineSystem* system, int order) {
    auto& s = S();
    RemoveSystem(system);
    s.systems.emplace_back(order, system);
    std::stable_sort(s.systems.begin(), s.systems.end(), [](auto& a, auto& b) { return a.first < b.first; });
    s.systemsInOrder.clear();
    for (auto& [o, sys] : s.systems) s.systemsInOrder.push_back(sys);
}

void Engine::RemoveSystem(EngineSystem* system) {
    auto& s = S();
    std::erase_if(s.systems, [&](auto& p) { return p.second == system; });
    std::erase(s.systemsInOrder, system);
}

// ---- lifecycle ----------------------------------------------------------------------------

void Engine::ActivateComponent(Component* c) {
    if (c->_destroying) return;
    if (!c->_awake) {
        c->_awake = true;
        c->Awake();
        // Awake may start routines and then switch its component off before any OnEnable; those
        // routines stop as on any other disable.
        if (!c->isActiveAndEnabled() || c->_destroying) Routines::StopAll(c);
    }
    if (c->_enabled && !c->_enabledCalled && !c->_destroying && c->_gameObject->activeInHierarchy()) {
        c->_enabledCalled = true;
        c->OnEnable();
        QueueStart(c);
    }
}

void Engine::DeactivateComponent(Component* c) {
    if (!c->_enabledCalled) return;
    c->_enabledCalled = false;
    Routines::StopAll(c);
    c->OnDisable();
}

void Engine::QueueStart(Component* c) {
    if (c->_started || c->_startQueued) return;
    c->_startQueued = true;
    S().startQueue.push_back(c);
}

void Engine::RunStarts() {
    auto& s = S();
    // Starts may enable more components; those start in this same pass.
    while (!s.startQueue.empty()) {
        std::swap(s.startQueue, s.startBuffer);
        std::sort(s.startBuffer.begin(), s.startBuffer.end(), [](const Component* a, const Component* b) {
            return a->_order != b->_order ? a->_order < b->_order : a->_sequence < b->_sequence;
        });
        for (Component* c : s.startBuffer) {
            c->_startQueued = false;
            if (!c->_destroying && !c->_started && c->_enabledCalled) {
                c->_started = true;
                c->Start();
            }
        }
        s.startBuffer.clear();
    }
}

void Engine::RunPass(uint8_t bit) {
    JoinNewBehaviours();
    auto& s = S();
    size_t pass = PassIndex(bit);
    auto& list = s.passLists[pass];
    size_t n = list.size();  // components added during the pass wait for the next one
    ++s.passDepth;
    for (size_t i = 0; i < n && i < list.size(); ++i) {  // a Reset inside the pass empties the list
        // The components lie apart in memory: fetch the flags read below a few entries ahead.
        constexpr size_t Ahead = 4;
        if (i + Ahead < n && i + Ahead < list.size())
            if (const char* next = reinterpret_cast<const char*>(list[i + Ahead])) {
                __builtin_prefetch(next);
                __builtin_prefetch(next + 64);
            }
        Component* c = list[i];
        if (!c) continue;
        if (!c->uses(static_cast<Component::PassBits>(bit))) {
            // Its type keeps the default: it never needs this pass again.
            list[i] = nullptr;
            s.passListDirty[pass] = true;
            continue;
        }
        if (!c->_started || !c->_enabledCalled || c->_destroying) continue;
        switch (bit) {
            case Component::UsesFixedUpdate: c->FixedUpdate(); break;
            case Component::UsesUpdate: c->Update(); break;
            default: c->LateUpdate(); break;
        }
    }
    if (s.passDepth > 0) --s.passDepth;  // a Reset inside the pass already set it to 0
}

// ---- destruction --------------------------------------------------------------------------

void Engine::RequestDestroy(Object* object, float delay) {
    auto& s = S();
    if (delay > 0) {
        s.delayed.push_back({Ref<Object>(object), Time::time() + delay});
        return;
    }
    object->_destroying = true;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // The whole subtree reads as going from now on, so lookups skip it.
        std::vector<GameObject*> subtree;
        CollectSubtree(go, subtree);
        for (GameObject* g : subtree) {
            g->_destroying = true;
            for (auto& c : g->_components) c->_destroying = true;
        }
    }
    s.destroyQueue.emplace_back(object);
}

void Engine::DestroyNow(Component* c) {
    GameObject* go = c->_gameObject;
    c->_destroying = true;
    DeactivateComponent(c);
    if (c->_awake) c->OnDestroy();
    Routines::StopAll(c);
    Routines::CancelInvoke(c, nullptr);
    TellSystemsDestroyed(c);
    auto& s = S();
    if (c->_startQueued) std::erase(s.startQueue, c);
    {
        ScratchVector<Component*> going;
        going->push_back(c);
        ForgetBehaviours(s, *going);
    }
    auto& comps = go->_components;
    auto owned = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == c; });
    if (owned != comps.end()) {
        std::unique_ptr<Component> keep = std::move(*owned);
        comps.erase(owned);
    }
}

void Engine::DestroyNow(GameObject* root) {
    auto& s = S();
    // OnDisable for the whole subtree (parent first), then OnDestroy, then free. The callbacks may
    // make children below the dying objects or move live objects in (moving dying ones out is
    // refused); whatever is below the root afterwards goes too, so nothing is left with a freed
    // parent. Newcomers get their own callbacks, for a bounded number of rounds.
    std::vector<GameObject*> subtree, round, seen;
    CollectSubtree(root, round);
    constexpr int MaxRounds = 16;
    for (int r = 0; !round.empty(); ++r) {
        for (GameObject* g : round) {
            g->_destroying = true;
            for (auto& c : g->_components) c->_destroying = true;
        }
        if (r < MaxRounds) {
            for (GameObject* g : round) {
                if (!g->_activeInHierarchy) continue;
                g->_activeInHierarchy = false;
                for (size_t i = 0; i < g->_components.size(); ++i) DeactivateComponent(g->_components[i].get());
            }
            for (GameObject* g : round)
                for (size_t i = 0; i < g->_components.size(); ++i) {
                    Component* c = g->_components[i].get();
                    if (c->_awake) {
                        c->_awake = false;
                        c->OnDestroy();
                    }
                }
        } else if (r == MaxRounds) {
            Log::Warning("Engine: objects keep appearing below {} as it is destroyed; freeing them silently",
                         root->name);
        }
        seen.insert(seen.end(), round.begin(), round.end());
        std::sort(seen.begin(), seen.end());
        subtree.clear();
        CollectSubtree(root, subtree);
        round.clear();
        for (GameObject* g : subtree)
            if (!std::binary_search(seen.begin(), seen.end(), g)) round.push_back(g);
    }
    // Detach the root from its parent or scene before anything is freed.
    if (root->_transform.parent()) root->_transform.DetachFromParent();
    else if (root->_scene) std::erase(root->_scene->_roots, root);
    {
        ScratchVector<Component*> going;
        for (GameObject* g : subtree)
            for (auto& c : g->_components) going->push_back(c.get());
        std::sort(going->begin(), going->end());
        ForgetBehaviours(s, *going);
    }
    {
        // The registry forgets the whole subtree in one sweep too.
        ScratchVector<GameObject*> going;
        going->assign(subtree.begin(), subtree.end());
        std::sort(going->begin(), going->end());
        for (GameObject*& o : s.objects)
            if (o && std::binary_search(going->begin(), going->end(), o)) o = nullptr;
        s.objectsDirty = true;
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->_components) {
            Routines::StopAll(c.get());
            Routines::CancelInvoke(c.get(), nullptr);
            TellSystemsDestroyed(c.get());
            if (c->_startQueued) std::erase(s.startQueue, c.get());
        }
        TellSystemsDestroyed(g);
        delete g;
    }
}

void Engine::FlushDestroyed() {
    auto& s = S();
    if (!s.delayed.empty()) {
        double now = Time::time();
        for (size_t i = 0; i < s.delayed.size();) {
            if (!s.delayed[i].object) {
                s.delayed.erase(s.delayed.begin() + static_cast<long>(i));
            } else if (s.delayed[i].due <= now) {
                Object* o = s.delayed[i].object.get();
                s.delayed.erase(s.delayed.begin() + static_cast<long>(i));
                RequestDestroy(o, 0);
            } else {
                ++i;
            }
        }
    }
    // OnDestroy may destroy more; keep going until nothing is pending.
    while (!s.destroyQueue.empty()) {
        std::swap(s.destroyQueue, s.destroyBuffer);
        for (Ref<Object>& ref : s.destroyBuffer) {
            Object* o = ref.get();
            if (!o) continue;  // went with a destroyed parent
            if (auto* go = dynamic_cast<GameObject*>(o)) DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyNow(c);
        }
        s.destroyBuffer.clear();
    }
    CompactBehaviours(s);
    if (s.objectsDirty) {
        std::erase(s.objects, nullptr);
        s.objectsDirty = false;
    }
}

// ---- the frame ----------------------------------------------------------------------------

void Engine::Step(float unscaledDelta) {
    _playing = true;
    // Every save of the frame is one pass: each folder written to is synced once, at the frame's end.
    Files::SavePass savePass;
    Time::BeginFrame(unscaledDelta);
    // What other threads (and last frame's callbacks) posted runs first, before any component sees the frame.
    MainThread::RunPending();
    ForSystems(&EngineSystem::BeginFrame);
    SceneManager::Poll();
    RunStarts();
    while (Time::NextFixedStep()) {
        RunStarts();
        RunPass(Component::UsesFixedUpdate);
        ForSystems(&EngineSystem::AfterFixedUpdate);
        Routines::RunFixedPass();
    }
    Time::EndFixedSteps();
    RunStarts();
    RunPass(Component::UsesUpdate);
    Routines::RunInvokePass();
    Routines::RunFramePass();
    ForSystems(&EngineSystem::AfterUpdate);
    RunPass(Component::UsesLateUpdate);
    ForSystems(&EngineSystem::Render);
    Routines::RunEndOfFramePass();
    FlushDestroyed();
    ForSystems(&EngineSystem::EndFrame);
    Time::EndFrame();
}

void Engine::StepFrames(int frames, float frameDelta) {
    for (int i = 0; i < frames; ++i) Step(frameDelta);
}

void Engine::SendApplicationPause(bool paused) {
    Files::SavePass savePass;  // the lifecycle saves are one pass
    JoinNewBehaviours();
    auto& s = S();
    auto& list = s.behaviours;
    ++s.passDepth;
    for (size_t i = 0, n = list.size(); i < n; ++i)
        if (Component* c = list[i]; c && c->_enabledCalled && !c->_destroying) c->OnApplicationPause(paused);
    if (s.passDepth > 0) --s.passDepth;  // a Reset inside the pass already set it to 0
}

void Engine::SendApplicationFocus(bool focused) {
    Files::SavePass savePass;  // the lifecycle saves are one pass
    JoinNewBehaviours();
    auto& s = S();
    auto& list = s.behaviours;
    ++s.passDepth;
    for (size_t i = 0, n = list.size(); i < n; ++i)
        if (Component* c = list[i]; c && c->_enabledCalled && !c->_destroying) c->OnApplicationFocus(focused);
    if (s.passDepth > 0) --s.passDepth;  // a Reset inside the pass already set it to 0
}

void Engine::SendApplicationQuit() {
    _playing = false;
    Files::SavePass savePass;  // the lifecycle saves are one pass
    JoinNewBehaviours();
    auto& s = S();
    auto& list = s.behaviours;
    ++s.passDepth;
    for (size_t i = 0, n = list.size(); i < n; ++i)
        if (Component* c = list[i]; c && c->_enabledCalled && !c->_destroying) c->OnApplicationQuit();
    if (s.passDepth > 0) --s.passDepth;  // a Reset inside the pass already set it to 0
}

void Engine::Reset() {
    _playing = false;
    auto& s = S();
    for (int guard = 0; guard < 64; ++guard) {
        std::vector<GameObject*> roots;
        for (GameObject* go : s.objects)
            if (go && !go->_transform.parent()) roots.push_back(go);
        if (roots.empty()) break;
        for (GameObject* r : roots)
            if (std::find(s.objects.begin(), s.objects.end(), r) != s.objects.end()) DestroyNow(r);
        std::erase(s.objects, nullptr);
    }
    s.objects.clear();
    s.behaviours.clear();
    for (auto& list : s.passLists) list.clear();
    s.passListDirty = {};
    s.newBehaviours.clear();
    s.passDepth = 0;
    s.startQueue.clear();
    s.destroyQueue.clear();
    s.delayed.clear();
    s.objectsDirty = s.behavioursDirty = false;
    Routines::Clear();
    MainThread::Clear();
    AppControl::ResetRun();
    SceneManager::Clear();
    Time::Reset();
    ForSystems(&EngineSystem::OnEngineReset);
}

}  // namespace vask
