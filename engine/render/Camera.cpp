// Camera registry and the orthographic conversions.
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"

namespace vask {

namespace {
// Cameras join a shared registry when constructed and leave it when destroyed, and the main camera
// and the draw order are found by scanning it. World conversions start from AxesOf, which turns
// the transform and orthographic size into a centre, two axes and half extents. Screen conversions
// go through viewport space, using the pixel rectangle that also supplies the default aspect.
// ViewProjection packs the same world mapping into a matrix for the renderer.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}

// The view in world units: right and up are perpendicular unit vectors, and the half extents are
// measured along them from position.
struct Axes {
    Vector3 position;
    Vector2 right, up;
    float halfWidth, halfHeight;
};

// A rotation of 90 degrees gives right (0, 1) and up (-1, 0); size 5 with aspect 2 gives half
// extents 10 and 5.
Axes AxesOf(const Camera& c) {
    const Transform& t = c.transform();
    float angle = t.rotation() * Deg2Rad;
    float cs = std::cos(angle), sn = std::sin(angle);
    float halfHeight = c.orthographicSize;
    return {t.position(), {cs, sn}, {-sn, cs}, halfHeight * c.aspect(), halfHeight};
}
}  // namespace

Camera::Camera() {
    auto& r = Registry();
    // Remembering the slot lets the destructor remove the camera without a search.
    _registryIndex = r.size();
    r.push_back(this);
    RenderSystem::Ensure();
}

Camera::~Camera() {
    auto& r = Registry();
    if (_registryIndex < r.size() && r[_registryIndex] == this) {
        // The last camera fills the gap and takes over its index before the pop, which also works
        // when this is the last one. Registry order is therefore not creation order.
        r[_registryIndex] = r.back();
        r[_registryIndex]->_registryIndex = _registryIndex;
        r.pop_back();
    }
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const { return Mathf::RoundToInt(pixelRect().width); }
int Camera::pixelHeight() const { return Mathf::RoundToInt(pixelRect().height); }

float Camera::aspect() const {
    if (_aspect > 0) return _aspect;
    Rect r = pixelRect();
    // A viewport without height gives 1 instead of dividing by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// Projects the offset from the camera onto its axes and scales it so the centre lands on 0.5. With
// half width 10, a point 5 units to the right gives 5 / 20 + 0.5 = 0.75. A zero extent maps
// everything to 0.5.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Axes a = AxesOf(*this);
    Vector2 d{world.x - a.position.x, world.y - a.position.y};
    float sx = a.halfWidth > 0 ? Vector2::Dot(d, a.right) / (2 * a.halfWidth) : 0;
    float sy = a.halfHeight > 0 ? Vector2::Dot(d, a.up) / (2 * a.halfHeight) : 0;
    return {sx + 0.5f, sy + 0.5f, world.z - a.position.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    Axes a = AxesOf(*this);
    float dx = (v.x - 0.5f) * 2 * a.halfWidth, dy = (v.y - 0.5f) * 2 * a.halfHeight;
    return {a.position.x + a.right.x * dx + a.up.x * dy, a.position.y + a.right.y * dx + a.up.y * dy,
            a.position.z + v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    // Passing nearClipPlane as z puts the origin that far in front of the camera. The direction is
    // fixed because the camera turns only about z.
    return {ScreenToWorldPoint({screen.x, screen.y, nearClipPlane}), {0, 0, 1}};
}

// The axis-aligned box around the rotated view, so at a tilt it is larger than what is seen. With
// half extents 10 and 5, a turn of 90 degrees swaps them to 5 and 10.
Rect Camera::visibleWorldRect() const {
    Axes a = AxesOf(*this);
    float ex = std::abs(a.right.x) * a.halfWidth + std::abs(a.up.x) * a.halfHeight;
    float ey = std::abs(a.right.y) * a.halfWidth + std::abs(a.up.y) * a.halfHeight;
    return {a.position.x - ex, a.position.y - ey, 2 * ex, 2 * ey};
}

void Camera::ViewProjection(float m[16]) const {
    Axes a = AxesOf(*this);
    float sx = a.halfWidth > 0 ? 1 / a.halfWidth : 0, sy = a.halfHeight > 0 ? 1 / a.halfHeight : 0;
    // clip.x = dot(p - pos, right) / halfWidth; clip.y = dot(p - pos, up) / halfHeight; depth unused.
    std::fill(m, m + 16, 0.0f);
    // Elements 0, 4 and 12 form the clip x row and 1, 5 and 13 the clip y row; the z row stays
    // zero. The translations carry the camera position already projected onto each axis.
    m[0] = a.right.x * sx;
    m[4] = a.right.y * sx;
    m[12] = -(a.position.x * a.right.x + a.position.y * a.right.y) * sx;
    m[1] = a.up.x * sy;
    m[5] = a.up.y * sy;
    m[13] = -(a.position.x * a.up.x + a.position.y * a.up.y) * sy;
    m[15] = 1;
}

// The lowest instance id wins, so the choice does not depend on registry order, which removals
// change.
Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : Registry())
        if (c->isActiveAndEnabled() && !c->isDestroying() && c->gameObject()->CompareTag("MainCamera"))
            if (!best || c->instanceId() < best->instanceId()) best = c;
    return best;
}

const std::vector<Camera*>& Camera::allCameras() {
    // One list is shared by all calls, allCamerasCount included, so the returned reference shows
    // new contents after the next call; copy it to keep it.
    static std::vector<Camera*> out;
    out.clear();
    for (Camera* c : Registry())
        if (c->isActiveAndEnabled() && !c->isDestroying()) out.push_back(c);
    // The id breaks ties in depth, as std::sort alone would leave equal cameras in no fixed order.
    std::sort(out.begin(), out.end(), [](Camera* a, Camera* b) {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->instanceId() < b->instanceId();
    });
    return out;
}

}  // namespace vask
