// Parent/child placement of a game object: local position, rotation about z (degrees) and scale.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace vask {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : _owner(owner) {}

    GameObject* gameObject() const { return _owner; }
    Transform* parent() const { return _parent; }
    // Moves under a new parent (null for a root). With worldPositionStays the world placement is kept.
    // Refused (warning) for an object that is being destroyed: it goes with its subtree.
    void SetParent(Transform* newParent, bool worldPositionStays = true);

    int childCount() const { return static_cast<int>(_children.size()); }
    Transform* GetChild(int index) const { return _children.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return _children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    // The first descendant, depth first, whose name is exactly `name` and that `accept` (when given)
    // takes: each child is tested before the search goes inside it.
    Transform* FindDescendant(std::string_view name, const std::function<bool(const Transform&)>& accept = {}) const;
    bool IsChildOf(const Transform* other) const;
    Transform* root();

    Vector3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vector3 p) { _localPosition = p; }
    float localRotation() const { return _localRotation; }
    void SetLocalRotation(float degrees) { _localRotation = degrees; }
    Vector3 localScale() const { return _localScale; }
    void SetLocalScale(Vector3 s) { _localScale = s; }

    // Inline for the common cases, no parent or a plain root parent (a pool of soldiers, a canvas):
    // the physics sync and every soldier read and write these each step. The results are exactly
    // those of the general walk up the parents.
    Vector3 position() const {
        if (!_parent) return _localPosition;
        if (_parent->IsPlainRoot()) return _localPosition + _parent->_localPosition;
        return _parent->TransformPoint(_localPosition);
    }
    void SetPosition(Vector3 world) {
        if (!_parent) _localPosition = world;
        else if (_parent->IsPlainRoot()) _localPosition = world - _parent->_localPosition;
        else _localPosition = _parent->InverseTransformPoint(world);
    }
    float rotation() const { return _parent ? ParentedRotation() : _localRotation; }  // world z angle in degrees
    void SetRotation(float worldDegrees) { _localRotation = _parent ? worldDegrees - _parent->rotation() : worldDegrees; }
    Vector3 lossyScale() const;

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const;
    Vector3 right() const { return TransformDirection({1, 0, 0}); }
    Vector3 up() const { return TransformDirection({0, 1, 0}); }
    void Translate(Vector3 delta) { SetPosition(position() + delta); }

private:
    friend class GameObject;
    friend class Engine;
    void DetachFromParent();
    float ParentedRotation() const { return _parent->rotation() + _localRotation; }
    // A root that neither turns nor scales: placing under it is adding its position.
    bool IsPlainRoot() const {
        return !_parent && _localRotation == 0 && _localScale.x == 1 && _localScale.y == 1 && _localScale.z == 1;
    }

    GameObject* _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition{};
    float _localRotation = 0;
    Vector3 _localScale{1, 1, 1};
};

}  // namespace vask
