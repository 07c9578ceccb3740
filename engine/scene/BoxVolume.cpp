// Box volume placement, containment and clamping.
#include "engine/scene/BoxVolume.h"

#include <cmath>

#include "engine/scene/GameObject.h"

namespace vask {

namespace {
// Taking the magnitude keeps each half extent non-negative, so size -4 gives 2; a negative one
// would reverse the clamp limits and make Contains reject points inside.
Vector3 HalfSize(Vector3 size) { return {std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f}; }
}  // namespace

Vector3 BoxVolume::LocalToWorld(Vector3 local) const { return transform().TransformPoint(local); }

Vector3 BoxVolume::WorldToLocal(Vector3 world) const { return transform().InverseTransformPoint(world); }

Bounds BoxVolume::bounds() const {
    Vector3 h = HalfSize(size);
    // Starts as a zero-size box at the volume's own centre, so the result never stretches to reach
    // the world origin.
    Bounds out(LocalToWorld(center), {0, 0, 0});
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the sign on x, y and z, so i = 5 gives +x, -y, +z. Under
        // rotation any corner can be the outermost, so all eight are visited.
        Vector3 corner{center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                       center.z + ((i & 4) ? h.z : -h.z)};
        out.Encapsulate(LocalToWorld(corner));
    }
    return out;
}

bool BoxVolume::Contains(Vector3 world) const {
    Vector3 p = WorldToLocal(world), h = HalfSize(size);
    // A hair of slack for points that sat on an edge before the round trip through the transform.
    constexpr float Slack = 1e-4f;
    return std::fabs(p.x - center.x) <= h.x + Slack && std::fabs(p.y - center.y) <= h.y + Slack &&
           std::fabs(p.z - center.z) <= h.z + Slack;
}

Vector3 BoxVolume::ClampPoint(Vector3 world) const {
    Vector3 p = WorldToLocal(world), h = HalfSize(size);
    p = {Mathf::Clamp(p.x, center.x - h.x, center.x + h.x), Mathf::Clamp(p.y, center.y - h.y, center.y + h.y),
         Mathf::Clamp(p.z, center.z - h.z, center.z + h.z)};
    return LocalToWorld(p);
}

}  // namespace vask
