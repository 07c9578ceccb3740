// A named object in a scene: active flag, transform, tag, layer and its components.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace vask {

// Defines the scene object that owns its transform and components, and the typed lookups over
// them. Lookups match by dynamic_cast, so asking for a base class or interface finds derived
// components, and they skip components already marked for destruction. The Component lookups at
// the end simply forward to the owning object.
class Scene;

class GameObject final : public Object {
public:
    // Creates an active object under parent (or as a root of the scene being built, else the active scene).
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    // Creates an inactive object, so components can be added and set up before any Awake runs.
    static GameObject* CreateInactive(std::string name, Transform* parent = nullptr);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    Scene* scene() const { return _scene; }
    // The object's own switch, which can be true while activeInHierarchy is false because some
    // ancestor is off.
    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    // T's constructor runs before the component has a game object, so it must not use lookups. On
    // an active object, Attach activates the component before this returns, so values the caller
    // sets afterwards come too late for that; CreateInactive avoids this.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }

    // With several matches, the one attached first wins. The object's active state is not
    // considered.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (!c->isDestroying())
                if (T* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Appends to out without clearing it, which lets GetComponentsInChildren gather a whole
    // subtree into one vector.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : _components)
            if (!c->isDestroying())
                if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Self first, then children depth-first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : _transform.children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        // An inactive object ends the search for its entire branch, since nothing below it can be
        // active either.
        if (!includeInactive && !_activeInHierarchy) return;
        GetComponents(out);
        for (Transform* child : _transform.children())
            child->gameObject()->GetComponentsInChildren(out, includeInactive);
    }
    // Starts at this object and climbs to the root, returning the nearest match; inactive
    // ancestors are searched too.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &_transform; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

private:
    friend class Transform;
    friend class Engine;
    friend class Component;
    GameObject(std::string name, bool active);
    void Attach(std::unique_ptr<Component> component);
    void RefreshHierarchy(bool parentActive);
    void MarkActive(std::vector<Component*>& waking);
    void OnParentChanged(bool wasRoot);
    int RootIndex() const;
    void SetRootIndex(int index);

    // Held by value, so pointers to it, such as those in a parent's child list, are valid only as
    // long as this object lives.
    Transform _transform;
    Scene* _scene = nullptr;
    bool _activeSelf = true;
    // Cached result of the own flag and the parent's cached value. RefreshHierarchy compares
    // against it to detect a change, so writing it elsewhere would suppress the matching
    // callbacks.
    bool _activeInHierarchy = false;
    // Sole owner of the components, in attachment order; pointers handed out by the lookups are
    // non-owning.
    std::vector<std::unique_ptr<Component>> _components;
};

// Defined here because the body needs the complete GameObject type. _gameObject is not checked, so
// the component must already be attached.
template <class T> T* Component::GetComponent() const { return _gameObject->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return _gameObject->GetComponentInParent<T>(); }

}  // namespace vask
