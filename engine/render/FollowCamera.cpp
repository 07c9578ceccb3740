// Follow camera stepping: damping, confinement and forced placement.
#include "engine/render/FollowCamera.h"

#include <cmath>
#include <vector>

#include "engine/render/RenderSystem.h"
#include "engine/scene/BoxVolume.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
// Of the registered follow cameras, UpdateLive steps only the live one and copies its position,
// rotation and lens size to the output camera. Step moves a kept state toward the target plus
// offset, damped per axis, and then confines it. That state, not the transform, carries over from
// frame to frame, so code that moves the camera has to change the state too, as
// ForceCameraPosition and OnTargetObjectWarped do.
std::vector<FollowCamera*>& Registry() {
    static std::vector<FollowCamera*> cameras;
    return cameras;
}

// The fraction of the gap closed in dt when damping leaves 1% of it after `damping` seconds.
float DampFraction(float damping, float dt) {
    if (damping <= 0 || dt <= 0) return dt < 0 ? 0.0f : 1.0f;
    constexpr float LogResidual = -4.60517019f;  // ln(0.01)
    // The exponential makes the result independent of the frame rate. With damping 1, a step of
    // 0.5 closes 90% of the gap; two of them leave 0.1 * 0.1 = 1%, the same as a single step of 1.
    return 1.0f - std::exp(LogResidual * dt / damping);
}

// Limits the camera's centre, not the edges of its view, and leaves z alone. No box means no
// limit.
Vector3 Confine(Vector3 p, const std::optional<Bounds>& box) {
    if (!box) return p;
    Vector3 mn = box->min(), mx = box->max();
    return {Mathf::Clamp(p.x, mn.x, mx.x), Mathf::Clamp(p.y, mn.y, mx.y), p.z};
}
}  // namespace

FollowCamera::FollowCamera() {
    auto& r = Registry();
    _registryIndex = r.size();
    r.push_back(this);
    RenderSystem::Ensure();
}

FollowCamera::~FollowCamera() {
    auto& r = Registry();
    if (_registryIndex < r.size() && r[_registryIndex] == this) {
        // The last entry takes the freed slot; the changed order does no harm because Live
        // compares priorities and ids.
        r[_registryIndex] = r.back();
        r[_registryIndex]->_registryIndex = _registryIndex;
        r.pop_back();
    }
}

void FollowCamera::OnEnable() {
    // Only the first enabling reads the transform; enabling again later resumes from the kept
    // state.
    if (!_hasState) {
        _state = transform().position();
        _rotation = transform().rotation();
        _hasState = true;
    }
}

void FollowCamera::SetConfinerBox(std::optional<Bounds> box) {
    _confiner = box;
    _confinerSource = nullptr;
    _confinerVolume = nullptr;
}

// A box set earlier stays stored but is not consulted while a source is set.
void FollowCamera::SetConfinerSource(std::function<std::optional<Bounds>()> source) {
    _confinerSource = std::move(source);
    _confinerVolume = nullptr;
}

void FollowCamera::SetConfinerVolume(BoxVolume* volume) {
    _confinerVolume = volume;
    _confinerSource = nullptr;
    // Clearing the box too means that when the volume is gone there is no confinement, instead of
    // a return to an old box.
    _confiner.reset();
}

// Asked again at each step, so a moving volume or changing source takes effect at once. A source
// that returns nullopt lifts the limit; it does not fall back to the fixed box.
std::optional<Bounds> FollowCamera::confinerBox() const {
    if (BoxVolume* volume = _confinerVolume.get()) return volume->bounds();
    if (_confinerSource) return _confinerSource();
    return _confiner;
}

Transform* FollowCamera::follow() const {
    GameObject* go = _follow.get();
    return go ? &go->transform() : nullptr;
}

void FollowCamera::SetFollow(Transform* target) { _follow = target ? target->gameObject() : nullptr; }

Camera* FollowCamera::outputCamera() const {
    if (Camera* c = _output.get()) return c;
    return Camera::main();
}

void FollowCamera::ForceCameraPosition(Vector3 position, float rotationDegrees) {
    _state = position;
    _rotation = rotationDegrees;
    _hasState = true;
    // Makes the next Step jump straight to the target instead of damping from here, so the forced
    // position lasts only when nothing is followed.
    _previousStateValid = false;
    transform().SetPosition(position);
    // The live camera's output is moved right away rather than at the next update.
    if (Live() == this)
        if (Camera* cam = outputCamera()) {
            cam->transform().SetPosition(position);
            cam->transform().SetRotation(rotationDegrees);
        }
}

// Moving the state by the target's own jump keeps the gap between them, so damping sees no jump: a
// camera at 8 following 10 stays 2 behind after a warp of 100.
void FollowCamera::OnTargetObjectWarped(Vector3 delta) {
    _state += delta;
    transform().SetPosition(_state);
}

void FollowCamera::Step(float dt) {
    if (!_hasState) {
        _state = transform().position();
        _hasState = true;
    }
    if (Transform* target = follow()) {
        Vector3 desired = target->position() + followOffset;
        // The first step has no earlier state to damp from, so it lands on the target directly.
        if (!_previousStateValid) {
            _state = desired;
        } else {
            _state.x += (desired.x - _state.x) * DampFraction(damping.x, dt);
            _state.y += (desired.y - _state.y) * DampFraction(damping.y, dt);
            _state.z += (desired.z - _state.z) * DampFraction(damping.z, dt);
        }
    }
    // Confined after damping and stored back, so the next step starts from the clamped position
    // and the camera leaves an edge without delay when the target turns back.
    _state = Confine(_state, confinerBox());
    _previousStateValid = true;
    transform().SetPosition(_state);
}

// Highest priority wins, and on a tie the highest instance id, the opposite of Camera::main.
FollowCamera* FollowCamera::Live() {
    FollowCamera* best = nullptr;
    for (FollowCamera* f : Registry()) {
        if (!f->isActiveAndEnabled() || f->isDestroying()) continue;
        if (!best || f->priority > best->priority ||
            (f->priority == best->priority && f->instanceId() > best->instanceId()))
            best = f;
    }
    return best;
}

void FollowCamera::UpdateLiveOncePerFrame() {
    // Further calls do nothing while the flag is set, so one frame's deltaTime is not applied
    // twice. UpdateLive does not check the flag.
    if (_steppedThisFrame) return;
    _steppedThisFrame = true;
    UpdateLive(Time::deltaTime());
}

void FollowCamera::UpdateLive(float dt) {
    FollowCamera* live = Live();
    // Without a live follow camera the output camera keeps its last placement and size.
    if (!live) return;
    live->Step(dt);
    if (Camera* cam = live->outputCamera()) {
        cam->transform().SetPosition(live->_state);
        cam->transform().SetRotation(live->_rotation);
        cam->orthographicSize = live->lensOrthographicSize;
    }
}

}  // namespace vask
