// Transform maths and hierarchy edits.
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask {

namespace {
// Turns counter-clockwise about z and passes z through: 90 degrees takes (1, 0) to (0, 1).
Vector3 RotateZ(Vector3 v, float degrees) {
    if (degrees == 0) return v;  // most parents are unrotated; spare them the sine and cosine
    float r = degrees * Deg2Rad, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

// Only unlinks. The local values stay as they were and the owner is not told, so SetParent does
// both jobs around this call.
void Transform::DetachFromParent() {
    if (!_parent) return;
    std::erase(_parent->_children, this);
    _parent = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == _parent) return;
    // An object on its way out stays where it is: it goes with the subtree it was destroyed in.
    if (_owner->isDestroying()) {
        Log::Warning("Transform: {} is being destroyed and cannot change parent", _owner->name);
        return;
    }
    // Refuse cycles: a transform cannot move under its own descendant.
    for (Transform* t = newParent; t; t = t->_parent)
        if (t == this) return;
    // Read before detaching: all three walk up _parent, which is about to change.
    Vector3 worldPos = position();
    float worldRot = rotation();
    Vector3 worldScale = lossyScale();
    bool wasRoot = _parent == nullptr;
    DetachFromParent();
    _parent = newParent;
    if (newParent) newParent->_children.push_back(this);
    if (worldPositionStays) {
        // The new parent must already be linked, because both setters solve the local value
        // against it. A world angle of 90 under a parent turned by 30 is stored as 60.
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3{1, 1, 1};
        // A world scale of 6 under a parent scaled by 2 becomes 3. Where the parent's scale is
        // zero, the world value is kept as the local one.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        _localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    // Told last, once the links and local values are final. wasRoot had to be noted before _parent
    // was overwritten.
    _owner->OnParentChanged(wasRoot);
}

int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>* list = _parent ? &_parent->_children : nullptr;
    if (!list) return _owner->RootIndex();
    return static_cast<int>(std::find(list->begin(), list->end(), this) - list->begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!_parent) {
        _owner->SetRootIndex(index);
        return;
    }
    auto& list = _parent->_children;
    std::erase(list, this);
    // Clamped after the erase, so the upper bound is the end of the shortened list: with four
    // children, index 9 becomes 3, the last place.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Takes one name per pass and goes down into the first child that matches, without backing up to
// try a later child of the same name. A missing name ends the walk with null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->_children)
            if (c->_owner->name == part) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // The walk is still at its start only when the path was empty, which also returns null.
    return const_cast<Transform*>(at == this ? nullptr : at);
}

Transform* Transform::FindDescendant(std::string_view name, const std::function<bool(const Transform&)>& accept) const {
    for (Transform* c : _children) {
        if (c->_owner->name == name && (!accept || accept(*c))) return c;
        if (Transform* found = c->FindDescendant(name, accept)) return found;
    }
    return nullptr;
}

// A transform counts as a child of itself; a null argument gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

// Scales, then turns, then moves, then hands the result to the parent. With scale 2, rotation 90
// and position (5, 0), the point (1, 0) becomes (2, 0), (0, 2) and finally (5, 2).
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = RotateZ(Vector3::Scale(local, _localScale), _localRotation) + _localPosition;
    return _parent ? _parent->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse: the outermost parent first, then position, rotation and scale.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = _parent ? _parent->InverseTransformPoint(world) : world;
    p = RotateZ(p - _localPosition, -_localRotation);
    // Most transforms are unscaled; dividing by one changes nothing, so skip the divisions.
    if (_localScale.x == 1 && _localScale.y == 1 && _localScale.z == 1) return p;
    // An axis scaled to zero has lost its coordinate, so it comes back as 0.
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(p.x, _localScale.x), div(p.y, _localScale.y), div(p.z, _localScale.z)};
}

// Only the rotation applies, so the length is kept whatever the scale.
Vector3 Transform::TransformDirection(Vector3 local) const { return RotateZ(local, rotation()); }


Vector3 Transform::lossyScale() const {
    return _parent ? Vector3::Scale(_parent->lossyScale(), _localScale) : _localScale;
}

}  // namespace vask
