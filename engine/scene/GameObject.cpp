// Game object creation, activation and component attachment.
#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScratchVector.h"

namespace vask {

// Creates game objects and keeps their active flags, scene membership and component list
// consistent as the hierarchy changes. Activation and reparenting both end in RefreshHierarchy,
// which marks a whole subtree active before the Engine wakes its components, but switches a
// subtree off one object at a time, parent before children.
GameObject::GameObject(std::string n, bool active) : name(std::move(n)), _transform(this), _activeSelf(active) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto* go = new GameObject(std::move(name), true);
    Engine::Register(go);
    if (parent) {
        // Linking by hand is enough here: the new object has no components or children, so there
        // is nothing to refresh or wake.
        go->_transform._parent = parent;
        parent->_children.push_back(&go->_transform);
        go->_activeInHierarchy = parent->gameObject()->_activeInHierarchy;
        go->_scene = parent->gameObject()->_scene;
    } else {
        go->_scene = SceneManager::TargetScene();
        go->_scene->_roots.push_back(go);
        go->_activeInHierarchy = true;
    }
    return go;
}

// The flags are cleared directly, with no callbacks, because no component exists yet. A later
// SetActive(true) then sees a real change and wakes whatever was attached meanwhile.
GameObject* GameObject::CreateInactive(std::string name, Transform* parent) {
    GameObject* go = Create(std::move(name), parent);
    go->_activeSelf = false;
    go->_activeInHierarchy = false;
    return go;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || isDestroying()) return;
    _activeSelf = active;
    Transform* p = _transform.parent();
    // Under an inactive parent only the object's own flag changes: true && false is still
    // inactive, so RefreshHierarchy returns without waking anything.
    RefreshHierarchy(p ? p->gameObject()->_activeInHierarchy : true);
}

void GameObject::RefreshHierarchy(bool parentActive) {
    bool now = parentActive && _activeSelf;
    if (now == _activeInHierarchy) return;
    if (now) {
        // The whole subtree turns active first; then its components wake in execution order.
        ScratchVector<Component*> waking;
        MarkActive(*waking);
        Engine::WakeInOrder(*waking);
        return;
    }
    _activeInHierarchy = false;
    // Callbacks may add components or flip the flag again; re-read both on every step.
    for (size_t i = 0; i < _components.size() && !_activeInHierarchy; ++i)
        Engine::DeactivateComponent(_components[i].get());
    // A callback switched this object back on, so its children must not be switched off after it.
    if (_activeInHierarchy) return;
    // Iterates over a copy, since callbacks may reparent children; the parent check below skips
    // those that have moved away.
    ScratchVector<Transform*> children;
    children->assign(_transform.children().begin(), _transform.children().end());
    for (Transform* child : *children)
        if (child->parent() == &_transform) child->gameObject()->RefreshHierarchy(false);
}

// A child whose own flag is off cuts off its whole branch, so nothing beneath it is marked or
// collected.
void GameObject::MarkActive(std::vector<Component*>& waking) {
    _activeInHierarchy = true;
    for (auto& c : _components) waking.push_back(c.get());
    for (Transform* child : _transform.children()) {
        GameObject* g = child->gameObject();
        if (g->_activeSelf && !g->_activeInHierarchy) g->MarkActive(waking);
    }
}

void GameObject::OnParentChanged(bool wasRoot) {
    Transform* p = _transform.parent();
    // Without a parent the object keeps the scene it already had. The root lists must be updated
    // before the loop below overwrites _scene.
    Scene* root = p ? p->root()->gameObject()->_scene : _scene;
    if (wasRoot && p && _scene) std::erase(_scene->_roots, this);
    if (!wasRoot && !p && _scene) _scene->_roots.push_back(this);
    // A moved subtree belongs to its new root's scene.
    ScratchVector<GameObject*> stack;
    stack->push_back(this);
    while (!stack->empty()) {
        GameObject* g = stack->back();
        stack->pop_back();
        g->_scene = root;
        for (Transform* c : g->_transform.children()) stack->push_back(c->gameObject());
    }
    RefreshHierarchy(p ? p->gameObject()->_activeInHierarchy : true);
}

int GameObject::RootIndex() const {
    if (!_scene) return 0;
    auto& roots = _scene->_roots;
    return static_cast<int>(std::find(roots.begin(), roots.end(), this) - roots.begin());
}

void GameObject::SetRootIndex(int index) {
    if (!_scene) return;
    auto& roots = _scene->_roots;
    // Removing first means the clamp uses the remaining count: with roots A, B, C, moving A to
    // index 5 clamps to 2 and gives B, C, A.
    std::erase(roots, this);
    index = std::clamp(index, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + index, this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The owner is set before registration and activation, so the component can already reach its
    // game object in its first callbacks.
    c->_gameObject = this;
    _components.push_back(std::move(component));
    Engine::Register(c);
    if (_activeInHierarchy) Engine::ActivateComponent(c);
}

}  // namespace vask
