// The map camera: touch pan and pinch zoom, following the walking party, scripted moves and zooms.
#include "map/CameraController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "campaign/GameManager.h"
#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/SingletonService.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/scene/BoxVolume.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "map/PlayerController.h"

namespace vask {

namespace {
// Moves a rig object that the follow camera normally tracks, and switches that camera to the party
// while it walks. LateUpdate turns touches and the wheel into pans and zooms; FixedUpdate chooses
// between rig and party as the target. Gestures and scripted tweens share the same two outlets,
// SetRigPositionClamped for position and SetLens for size, so the confiner and the size event
// apply to both. When the camera leaves the party, the rig is usually parked there first, so that
// the view does not jump back to where the rig was left.
PlayerController* RegisteredParty() {
    GameManager* gm = GameManager::Current();
    if (!gm) return nullptr;
    Component* pc = gm->playerController.get();
    // The manager holds a plain Component, so one of another type counts as no party.
    return pc ? dynamic_cast<PlayerController*>(pc) : nullptr;
}
}  // namespace

bool CameraController::ApproximatelyEqual(float a, float b) {
    // The tolerance is a millionth of the larger value, so about 0.00001 at size 10. The tiny
    // floor matters for two zeros: the comparison is strict, and with a tolerance of 0 they would
    // count as different. Compared with 0, practically only 0 itself passes.
    float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                               8 * std::numeric_limits<float>::denorm_min());
    return std::fabs(a - b) < tolerance;
}

// ---- Lifecycle ----

void CameraController::Awake() {
    // A second controller destroys its whole game object. It returns before setting _isInstance,
    // so its other lifecycle methods do nothing and cannot undo the first one's registration or
    // subscription.
    if (_instance && _instance.get() != this) {
        Object::Destroy(gameObject());
        return;
    }
    _instance = this;
    _isInstance = true;
    _interfaceFingers.reserve(10);
    followComponent = vcam.get();
    // The damping has to be read here, before following or pinching sets it to zero;
    // RestoreFollowTrackerDampingDefaults has no other source. The three rotation values are
    // packed as pitch, yaw and roll in x, y and z.
    if (FollowCamera* tracker = followComponent.get()) {
        _defaultFollowPositionDamping = tracker->damping;
        _defaultFollowRotationDamping = {tracker->pitchDamping, tracker->yawDamping, tracker->rollDamping};
        _defaultFollowQuaternionDamping = tracker->angularDamping;
    }
    SetConfiner(worldConfiner.get());
}

void CameraController::OnEnable() {
    if (!_isInstance) return;
    EventBusService::GameLoaded.Add(this, &CameraController::SnapMapCameraToPlayer);
}

void CameraController::Start() {
    if (_isInstance) SingletonService::TryRegister<CameraController>(this);
}

// Scripted motion ends with the disable, and a later enable does not resume it.
void CameraController::OnDisable() {
    if (!_isInstance) return;
    EventBusService::GameLoaded.Remove(this, &CameraController::SnapMapCameraToPlayer);
    KillPosTween();
    KillZoomTween();
}

void CameraController::OnDestroy() {
    if (!_isInstance) return;
    // The service entry is cleared only while it still names this controller, so another one
    // registered since then is left in place.
    if (SingletonService::TryGet<CameraController>() == this)
        SingletonService::Current()->SetManager<CameraController>(nullptr);
    if (_instance.get() == this) _instance.Reset();
}

// ---- Lens and confiner ----

float CameraController::lensSize() const {
    FollowCamera* cam = vcam.get();
    return cam ? cam->lensOrthographicSize : 0.0f;
}

void CameraController::SetLens(float size) {
    if (FollowCamera* cam = vcam.get()) cam->lensOrthographicSize = size;
    // Raised on each call, even without a follow camera, so a zoom tween notifies the listeners at
    // every step.
    EventBusService::OnCameraSizeChanged.Raise(size);
}

void CameraController::SetConfiner(BoxVolume* newConfiner) {
    // Only one earlier box is remembered. Going from box A to box B keeps A; setting B a second
    // time replaces A with B, and a restore then stays on B. A null box lifts the limit on the
    // rig.
    prevConfinerBox = confinerBox;
    confinerBox = newConfiner;
    if (FollowCamera* cam = vcam.get()) cam->SetConfinerVolume(newConfiner);
}

Vector3 CameraController::ClampPointToBoxCollider(const BoxVolume& box, Vector3 worldPoint) {
    return box.ClampPoint(worldPoint);
}

void CameraController::SetRigPositionClamped(Vector3 desiredRig) {
    GameObject* rigObject = rig.get();
    if (!rigObject) return;
    Transform& r = rigObject->transform();
    Vector3 rigNow = r.position();
    BoxVolume* box = confinerBox.get();
    Camera* cam = mainCamera.get();
    if (!box || !cam) {
        r.SetPosition({desiredRig.x, desiredRig.y, rigNow.z});
        return;
    }
    // It is the camera's position that must stay in the box, so the rig's target is shifted by the
    // camera's offset, clamped and shifted back. With an offset of -5 in y and a box ending at y
    // 20, a rig target of 30 puts the camera at 25; that is clamped to 20, and the rig ends at 25.
    // The rig's own z is kept whatever the clamp does to z.
    Vector3 offset = cam->transform().position() - rigNow;
    Vector3 clamped =
        ClampPointToBoxCollider(*box, {desiredRig.x + offset.x, desiredRig.y + offset.y, rigNow.z + offset.z});
    r.SetPosition({clamped.x - offset.x, clamped.y - offset.y, rigNow.z});
}

// ---- Screen to world ----

bool CameraController::TryScreenToGameplayPlane(Vector2 screenPosition, Vector3& worldPosition) const {
    // Set before any return, so a caller that gets false still has a defined point.
    worldPosition = {0, 0, 0};
    Camera* cam = mainCamera.get();
    if (!cam) return false;
    Ray ray = cam->ScreenPointToRay({screenPosition.x, screenPosition.y, 0});
    // Measured from the camera's own plane, so a plane behind the camera (or level with it) misses.
    Vector3 origin = ray.origin - ray.direction * cam->nearClipPlane;
    // A ray parallel to the plane never meets it, and the division below would blow up.
    if (std::fabs(ray.direction.z) < 1e-6f) return false;
    float t = (planeZ - origin.z) / ray.direction.z;
    // Written as a negation so that a NaN distance is refused too.
    if (!(t > 0)) return false;
    worldPosition = origin + ray.direction * t;
    // Puts z exactly on the plane, free of the rounding in the multiplication.
    worldPosition.z = planeZ;
    return true;
}

// ---- Zoom ----

void CameraController::ZoomAtScreenPoint(Vector2 screenPoint, float pinchDeltaPixels) {
    if (!zoomEnabled) return;
    float oldSize = lensSize();
    // Spreading fingers give a positive delta and a smaller lens size, which zooms in. With a
    // sensitivity of 0.01, a spread of 100 pixels takes size 10 to 9, if the limits allow it.
    ZoomAboutScreenPointTo(screenPoint, std::clamp(oldSize - pinchSensitivity * pinchDeltaPixels, minOrthoSize, maxOrthoSize));
}

// The world point under the screen point stays where it is while the lens goes to newSize.
void CameraController::ZoomAboutScreenPointTo(Vector2 screenPoint, float newSize) {
    if (!zoomEnabled || !vcam || !mainCamera) return;
    float oldSize = lensSize();
    if (ApproximatelyEqual(newSize, oldSize)) return;
    Camera* cam = mainCamera.get();
    Vector3 viewport = cam->ScreenToViewportPoint({screenPoint.x, screenPoint.y, 0});
    // Maps the viewport's 0 to 1 onto -1 to 1, so a pinch at the centre gives 0 and leaves the rig
    // in place.
    float gx = (viewport.x - 0.5f) * 2, gy = (viewport.y - 0.5f) * 2;
    Vector3 right = cam->transform().right(), up = cam->transform().up();
    float aspect = cam->aspect();
    SetLens(newSize);
    if (GameObject* rigObject = rig.get()) {
        // Half the view is size high and size times aspect wide, so this is how far the point
        // would slip. At the middle of the right edge with aspect 2, going from 10 to 8 brings the
        // edge from 20 to 16 units, and the rig moves 4 to the right. Near the confiner the clamp
        // can shorten the move, and the point then drifts.
        Vector3 move = (up * gy + right * (gx * aspect)) * (oldSize - newSize);
        Vector3 p = rigObject->transform().position();
        SetRigPositionClamped({p.x + move.x, p.y + move.y, p.z});
    }
}

void CameraController::ZoomToSizeFromUI(float targetOrthoSize, Vector2 screenPoint) {
    if (!vcam || !zoomEnabled) return;
    float target = std::clamp(targetOrthoSize, minOrthoSize, maxOrthoSize);
    // A pinch sensitivity of zero turns this zoom off as well as the pinch.
    if (ApproximatelyEqual(target, lensSize()) || ApproximatelyEqual(pinchSensitivity, 0)) return;
    // The pinch of (size - target) / sensitivity lands on the target; going there directly keeps
    // the division and the product from rounding it off.
    ZoomAboutScreenPointTo(screenPoint, target);
}

void CameraController::SetZoomEnabled(bool enabled) {
    zoomEnabled = enabled;
    // Stops a scripted zoom already under way. One started later still runs, because
    // ForceChangeCameraZoom does not look at zoomEnabled.
    if (!enabled) KillZoomTween();
}

void CameraController::ForceDisablePanAndZoom() {
    // A scripted move is not stopped here, only a zoom.
    panEnabled = zoomEnabled = false;
    KillZoomTween();
}

void CameraController::ForceEnablePanAndZoom() { panEnabled = zoomEnabled = true; }

// ---- Pan ----

void CameraController::PanRigFromDrag(const Touch& touch) {
    if (!panEnabled) return;
    Vector3 previousHit, currentHit;
    if (!TryScreenToGameplayPlane(touch.position - touch.deltaPosition, previousHit)) return;
    if (!TryScreenToGameplayPlane(touch.position, currentHit)) return;
    GameObject* rigObject = rig.get();
    if (!rigObject) return;
    Vector3 p = rigObject->transform().position();
    // The rig moves against the finger to keep the same ground under it: a drag from world x 3 to
    // x 5 moves the rig by -2. Both points are found with the camera as it stands now, so the
    // difference comes from the finger alone.
    SetRigPositionClamped({p.x + previousHit.x - currentHit.x, p.y + previousHit.y - currentHit.y, p.z});
}

bool CameraController::ShouldIgnore(const Touch& touch) const {
    // With pan and zoom both off there is no gesture to hold back, so the interface is not asked.
    if (!ignoreTouchOverUI || (!panEnabled && !zoomEnabled)) return false;
    EventSystem* events = EventSystem::current();
    return events && events->IsPointerOverUI(touch.position);
}

bool CameraController::IsFingerOwnedByInterface(int fingerId) const {
    return std::find(_interfaceFingers.begin(), _interfaceFingers.end(), fingerId) != _interfaceFingers.end();
}

void CameraController::TrackInterfaceFingers() {
    // A finger that went down on the interface keeps its whole gesture there: dragging it off a
    // panel onto the map does not pan.
    const std::vector<Touch>& touches = Input::touches();
    // Drops fingers that have lifted, and also an id that begins a new press, since ids can be
    // reused. The loop below then judges that press afresh; otherwise a new touch on the map could
    // stay blocked, or an id be listed twice.
    std::erase_if(_interfaceFingers, [&touches](int id) {
        for (const Touch& t : touches)
            if (t.fingerId == id && t.phase != TouchPhase::Began) return false;
        return true;
    });
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began && InputManager::TakesPress(t.position)) _interfaceFingers.push_back(t.fingerId);
}

void CameraController::LateUpdate() {
    if (!vcam || !rig || !mainCamera) return;
    // Runs before the touch count is looked at, so lifted fingers are forgotten even in a frame
    // without touches.
    TrackInterfaceFingers();
    int count = Input::touchCount();
    if (count >= 2) {
        // Makes the view keep up with the rig during a pinch. It is repeated each frame because
        // FixedUpdate can restore the damping in between.
        ApplyMapFollowTrackerNoDamping();
        const Touch& a = Input::GetTouch(0);
        const Touch& b = Input::GetTouch(1);
        if (ShouldIgnore(a) || ShouldIgnore(b) || IsFingerOwnedByInterface(a.fingerId) ||
            IsFingerOwnedByInterface(b.fingerId))
            return;
        Vector2 mid = (a.position + b.position) * 0.5f;
        float now = Vector2::Distance(a.position, b.position);
        // The earlier distance is rebuilt from the touch deltas, so no pinch state is kept between
        // frames. Fingers 200 pixels apart now and 180 before give a delta of 20.
        float before = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
        ZoomAtScreenPoint(mid, now - before);
    } else if (count == 1) {
        const Touch& t = Input::GetTouch(0);
        if (!ShouldIgnore(t) && !IsFingerOwnedByInterface(t.fingerId) && t.phase == TouchPhase::Moved) PanRigFromDrag(t);
    }
    HandleWheel();
    // The view settles now, so the labels placed later in this pass sit on this frame's view.
    FollowCamera::UpdateLiveOncePerFrame();
}

// The desktop wheel zooms about the pointer as spreading or closing fingers there would.
void CameraController::HandleWheel() {
    float notches = Input::mouseScrollDelta().y;
    if (notches == 0 || !Input::mousePresent()) return;
    Touch pointer;
    // Only the position is filled in, which is all that ShouldIgnore reads.
    pointer.position = Input::mousePosition();
    if (ShouldIgnore(pointer)) return;
    ZoomAtScreenPoint(pointer.position, notches * wheelPinchPixels);
}

// ---- Following the party ----

Transform* CameraController::PlayerTransform() const {
    PlayerController* party = RegisteredParty();
    return party ? &party->transform() : nullptr;
}

bool CameraController::ShouldFollowPlayerThisFrame() const {
    PlayerController* party = RegisteredParty();
    return party && party->IsMoving();
}

bool CameraController::IsVcamTrackingPlayerTransform() const {
    FollowCamera* cam = vcam.get();
    Transform* party = PlayerTransform();
    return cam && party && cam->follow() == party;
}

bool CameraController::IsCameraPositionTweenActive() const {
    // A paused tween does not count, so following can take over while one is paused.
    return _cameraPosTween && _cameraPosTween->IsActive() && _cameraPosTween->IsPlaying();
}

void CameraController::FixedUpdate() {
    if (!vcam || !rig || !mainCamera || !followComponent || !_followPlayerWhileMoving) return;
    // A scripted move drives the rig, and binding the camera to the party now would hide it.
    if (IsCameraPositionTweenActive()) return;
    // A touch ends the follow even while the party walks, because a pan moves only the rig. The
    // next step then parks the rig on the party, later steps just restore the damping, and
    // following resumes once the fingers are lifted, if the party is still walking.
    if (ShouldFollowPlayerThisFrame() && Input::touchCount() == 0) BindVcamToPlayerForMapFollow();
    else if (IsVcamTrackingPlayerTransform()) BindVcamToRigParkOnPlayerThenRestoreDamping();
    else RestoreFollowTrackerDampingDefaults();
}

void CameraController::SetFollowPlayerWhileMoving(bool follow) {
    _followPlayerWhileMoving = follow;
    if (follow) return;
    // With the flag off, FixedUpdate returns at once, so the damping and the target have to be put
    // back here.
    RestoreFollowTrackerDampingDefaults();
    BindVcamFollowTargetToRig();
}

void CameraController::SnapMapCameraToPlayer() {
    if (!vcam || !rig || !mainCamera || !followComponent || !_followPlayerWhileMoving) return;
    BindVcamToRigParkOnPlayerThenRestoreDamping();
}

void CameraController::BindVcamToPlayerForMapFollow() {
    FollowCamera* cam = vcam.get();
    Transform* party = PlayerTransform();
    if (!cam || !party) return;
    // Must be read before SetFollow. It limits the invalidation to a real change of target, as
    // this method runs on every fixed step of a walk.
    bool changed = cam->follow() != party;
    cam->SetFollow(party);
    ApplyMapFollowTrackerNoDamping();
    if (changed) cam->InvalidatePreviousState();
}

void CameraController::BindVcamFollowTargetToRig() {
    FollowCamera* cam = vcam.get();
    GameObject* rigObject = rig.get();
    if (!cam || !rigObject) return;
    if (cam->follow() == &rigObject->transform()) return;
    cam->SetFollow(&rigObject->transform());
    cam->InvalidatePreviousState();
}

void CameraController::BindVcamToRigParkOnPlayerThenRestoreDamping() {
    FollowCamera* cam = vcam.get();
    GameObject* rigObject = rig.get();
    if (!cam || !rigObject) return;
    if (Transform* party = PlayerTransform()) {
        Vector3 p = party->position();
        Vector3 r = rigObject->transform().position();
        // The rig is moved first because the clamp measures the camera's offset from where the rig
        // stands. With the camera over the party at x 40 and the rig still at 0, the offset would
        // be 40 and the clamp would test x 80; after the move it is 0 and the clamp tests x 40.
        // Without a party the rig stays where it is.
        rigObject->transform().SetPosition({p.x, p.y, r.z});
        SetRigPositionClamped(rigObject->transform().position());
    }
    if (cam->follow() != &rigObject->transform()) cam->SetFollow(&rigObject->transform());
    RestoreFollowTrackerDampingDefaults();
    cam->InvalidatePreviousState();
}

void CameraController::ApplyMapFollowTrackerNoDamping() {
    FollowCamera* tracker = followComponent.get();
    if (!tracker) return;
    tracker->damping = {0, 0, 0};
    tracker->pitchDamping = tracker->yawDamping = tracker->rollDamping = 0;
    tracker->angularDamping = 0;
}

void CameraController::RestoreFollowTrackerDampingDefaults() {
    FollowCamera* tracker = followComponent.get();
    if (!tracker) return;
    // These are the values taken in Awake, so damping set on the follow camera since then is
    // overwritten.
    tracker->damping = _defaultFollowPositionDamping;
    tracker->pitchDamping = _defaultFollowRotationDamping.x;
    tracker->yawDamping = _defaultFollowRotationDamping.y;
    tracker->rollDamping = _defaultFollowRotationDamping.z;
    tracker->angularDamping = _defaultFollowQuaternionDamping;
}

// ---- Scripted moves and zooms ----

void CameraController::KillZoomTween() {
    if (_cameraZoomTween) _cameraZoomTween->Kill(false);
    _cameraZoomTween.reset();
}

void CameraController::KillPosTween() {
    if (_cameraPosTween) _cameraPosTween->Kill(false);
    _cameraPosTween.reset();
}

void CameraController::ForceChangeCameraPos(Vector2 newXYPos, float actionTime) {
    if (!vcam || !rig || !mainCamera) return;
    KillPosTween();
    Vector3 own = transform().position();
    // Taken from this component's own transform before anything moves, for RestorePrevCameraState.
    prevCameraPos = {own.x, own.y};
    // While the camera tracks the party, moving the rig would not show. Parking it there also lets
    // a timed move start from the current view.
    if (IsVcamTrackingPlayerTransform()) BindVcamToRigParkOnPlayerThenRestoreDamping();
    Transform& r = rig->transform();
    if (actionTime <= 0) {
        Camera* cam = mainCamera.get();
        // Measured before the rig jumps, since afterwards the distance of the jump could be
        // counted in the offset.
        Vector3 offset = cam->transform().position() - r.position();
        float rigZ = r.position().z;
        SetRigPositionClamped({newXYPos.x, newXYPos.y, rigZ});
        vcam->ForceCameraPosition({newXYPos.x + offset.x, newXYPos.y + offset.y, rigZ + offset.z},
                                  cam->transform().rotation());
        vcam->InvalidatePreviousState();
        return;
    }
    Vector3 end{newXYPos.x, newXYPos.y, r.position().z};
    Ref<GameObject> rigRef = rig;
    // Every step passes through the clamp, so a move towards a point outside the box stops or
    // slides along its edge. The getter holds its own reference to the rig and gives zero once the
    // rig is gone.
    _cameraPosTween = Tweens::To<Vector3>(
        [rigRef] { return rigRef ? rigRef->transform().position() : Vector3{}; },
        [this](Vector3 v) { SetRigPositionClamped(v); }, end, actionTime);
    _cameraPosTween->SetEase(Ease::OutQuad).SetLink(this).OnComplete([this] {
        if (FollowCamera* cam = vcam.get()) cam->InvalidatePreviousState();
        _cameraPosTween.reset();
    });
}

void CameraController::ForceChangeCameraZoom(float newSize, float actionTime) {
    if (!vcam) return;
    KillZoomTween();
    // A request beyond the limits is cut rather than refused: 50 with a maximum of 12 zooms to 12.
    newSize = std::clamp(newSize, minOrthoSize, maxOrthoSize);
    auto reclampRig = [this] {
        if (rig && mainCamera) SetRigPositionClamped(rig->transform().position());
    };
    if (actionTime <= 0) {
        // An unchanged size raises no size event, but the rig is clamped again all the same.
        if (!ApproximatelyEqual(newSize, lensSize())) SetLens(newSize);
        reclampRig();
        vcam->InvalidatePreviousState();
        return;
    }
    _cameraZoomTween = Tweens::To<float>(
        [this] { return lensSize(); },
        [this, reclampRig](float v) {
            SetLens(v);
            reclampRig();
        },
        newSize, actionTime);
    _cameraZoomTween->SetEase(Ease::OutQuad).SetLink(this).OnComplete([this] {
        if (FollowCamera* cam = vcam.get()) cam->InvalidatePreviousState();
        _cameraZoomTween.reset();
    });
}

void CameraController::RestorePrevCameraState() {
    // The box comes first, because the move below is clamped against the current one. The call
    // swaps the two boxes, so a second restore brings the later box back. The position is passed
    // by value, so it survives prevCameraPos being overwritten inside the move.
    SetConfiner(prevConfinerBox.get());
    ForceChangeCameraPos(prevCameraPos, 0);
}

}  // namespace vask
