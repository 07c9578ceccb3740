// A plain box in an object's local space: a centre and a size, placed in the world by the object's
// transform. It is no physics body, so nothing collides with it or is pushed out of it; the follow
// camera's confiner and the battlefield's deploy zone read it as a region.
#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vask {

class BoxVolume : public Component {
public:
    BoxVolume() = default;
    BoxVolume(Vector3 center, Vector3 size) : center(center), size(size) {}

    Vector3 center{0, 0, 0};  // in the object's local space
    Vector3 size{1, 1, 1};    // local extent on each axis; negative sizes read as their magnitude

    // Local to world and back, through the object's transform.
    Vector3 LocalToWorld(Vector3 local) const;
    Vector3 WorldToLocal(Vector3 world) const;
    // The axis-aligned world box around the volume (its turned corners included).
    Bounds bounds() const;
    // Whether the world point lies inside (edges included), in the box's own space.
    bool Contains(Vector3 world) const;
    // The world point moved into the box: expressed in its local space, each coordinate clamped
    // to centre +- half the size, and turned back into world space.
    Vector3 ClampPoint(Vector3 world) const;
};

}  // namespace vask
