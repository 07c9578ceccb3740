// A virtual camera: it tracks a target transform with per-axis position damping, keeps the view's
// centre inside a box volume, and drives the rendering camera (its position and orthographic size).
// The render system steps it once per frame after LateUpdate, before drawing.
#pragma once

#include <functional>
#include <optional>

#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class BoxVolume;
class GameObject;
class Transform;

class FollowCamera : public Component {
public:
    FollowCamera();
    ~FollowCamera() override;

    int priority = 10;  // the live camera with the highest priority drives the rendering camera
    float lensOrthographicSize = 5;
    Vector3 followOffset{0, 0, -10};
    // Seconds to close most of the gap on each axis; 0 snaps. Changeable at any time.
    Vector3 damping{1, 1, 1};
    // Rotation damping, kept for the callers that save and restore it; the game's 2D views do not
    // turn with their target, so these do not move the camera.
    float pitchDamping = 0, yawDamping = 0, rollDamping = 0, angularDamping = 0;

    // The tracked transform (its object); null tracks nothing and the camera stays put.
    Transform* follow() const;
    void SetFollow(Transform* target);

    // The box the view's centre must stay inside (x and y); none leaves it free. The last of the
    // three setters called wins.
    void SetConfinerBox(std::optional<Bounds> box);
    // A live box (for a box that may move); replaces a fixed box.
    void SetConfinerSource(std::function<std::optional<Bounds>()> source);
    // A box volume in the scene: the view's centre stays inside its world bounds wherever it is
    // moved; null (or a destroyed volume) leaves the camera free.
    void SetConfinerVolume(BoxVolume* volume);
    BoxVolume* confinerVolume() const { return _confinerVolume.get(); }
    std::optional<Bounds> confinerBox() const;

    // The rendering camera it drives; the main camera when unset.
    void SetOutputCamera(Camera* camera) { _output = camera; }
    Camera* outputCamera() const;

    // Puts the camera at position (and z rotation) at once and drops its previous state, so the next
    // step follows its target without damping.
    void ForceCameraPosition(Vector3 position, float rotationDegrees = 0);
    // Forgets where the camera was: the next step places it at its target without damping.
    void InvalidatePreviousState() { _previousStateValid = false; }
    bool previousStateIsValid() const { return _previousStateValid; }
    // The target jumped by delta: move with it, keeping the damping state.
    void OnTargetObjectWarped(Vector3 delta);

    // Where the camera is this frame.
    Vector3 statePosition() const { return _state; }

    // One step of deltaTime seconds (the render system calls it; tests may too).
    void Step(float deltaTime);
    // The camera with the highest priority among active ones (the newest of equals); null when none.
    static FollowCamera* Live();
    // Steps the live camera and writes its state to its rendering camera.
    static void UpdateLive(float deltaTime);
    // UpdateLive with the frame's time, at most once a frame: the render calls it, and a component
    // that must see this frame's view before the render (labels placed over world points) may call
    // it earlier in the late pass; the later calls of the frame do nothing.
    static void UpdateLiveOncePerFrame();
    // The render system calls it when a frame ends.
    static void EndFrame() { _steppedThisFrame = false; }

    void OnEnable() override;

private:
    Ref<GameObject> _follow;
    Ref<Camera> _output;
    std::optional<Bounds> _confiner;
    std::function<std::optional<Bounds>()> _confinerSource;
    Ref<BoxVolume> _confinerVolume;
    Vector3 _state;
    float _rotation = 0;
    bool _previousStateValid = false;
    bool _hasState = false;
    size_t _registryIndex = 0;
    static inline bool _steppedThisFrame = false;
};

}  // namespace vask
