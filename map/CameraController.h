// The game's one map and battlefield view. A follow camera draws the view; normally it tracks the
// rig, an empty transform this controller moves: a one-finger drag pans the rig over the gameplay
// plane, a pinch (or the mouse wheel) zooms about its point, and scripted moves and zooms tween the
// rig and the lens. While the party walks, the follow camera tracks the party itself without
// damping; when it stops, the rig is parked on the party and tracking returns to the rig. The
// view's centre stays inside the current confiner box. A finger that goes down on the interface
// neither pans nor pinches for as long as it stays down.
#pragma once

#include <optional>
#include <vector>

#include "core/IService.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"

namespace vask {

// The map view's lens size (half its height in world units) when the game starts: the size at
// which the map's art and names are made to read, and past which labels keep their screen size.
inline constexpr float MapStartViewSize = 14.0f;

class BoxVolume;
class Camera;
class FollowCamera;
class GameObject;
class Transform;
struct Touch;

class CameraController : public Component, public IService {
    VASK_EXECUTION_ORDER(100);

public:
    static CameraController* Instance() { return _instance.get(); }

    // --- Scene settings ---
    Ref<FollowCamera> vcam;       // the follow camera; it is its own tracker and confiner holder
    Ref<GameObject> rig;          // what the follow camera tracks except while the party walks
    Ref<Camera> mainCamera;       // the rendering camera; every screen conversion uses it
    Ref<BoxVolume> worldConfiner;
    Ref<BoxVolume> battleConfiner;
    float planeZ = 0;
    float minOrthoSize = 8;
    float maxOrthoSize = 32;
    float pinchSensitivity = 0.02f;  // lens size per screen pixel of pinch
    // Pinch pixels per notch of the mouse wheel (desktop).
    float wheelPinchPixels = 60;
    bool ignoreTouchOverUI = true;
    bool panEnabled = true;
    bool zoomEnabled = true;

    // --- Run-time state ---
    Ref<BoxVolume> confinerBox;
    Ref<BoxVolume> prevConfinerBox;
    Vector2 prevCameraPos{0, 0};

    // |a - b| below a relative millionth (or a few of the smallest floats).
    static bool ApproximatelyEqual(float a, float b);

    // --- Following ---
    bool FollowPlayerWhileMoving() const { return _followPlayerWhileMoving; }
    void SetFollowPlayerWhileMoving(bool follow);
    void SnapMapCameraToPlayer();
    bool IsVcamTrackingPlayerTransform() const;
    bool IsCameraPositionTweenActive() const;

    // --- Scripted moves and zooms ---
    void SetConfiner(BoxVolume* newConfiner);
    void ForceChangeCameraPos(Vector2 newXYPos, float actionTime);
    void ForceChangeCameraZoom(float newSize, float actionTime);
    void RestorePrevCameraState();

    // --- Zoom and pan ---
    bool TryScreenToGameplayPlane(Vector2 screenPosition, Vector3& worldPosition) const;
    void ZoomToSizeFromUI(float targetOrthoSize, Vector2 screenPoint);
    void ZoomAtScreenPoint(Vector2 screenPoint, float pinchDeltaPixels);
    void PanRigFromDrag(const Touch& touch);
    void SetRigPositionClamped(Vector3 desiredRig);
    float lensSize() const;

    void SetPanEnabled(bool enabled) { panEnabled = enabled; }
    void SetZoomEnabled(bool enabled);
    void ForceDisablePanAndZoom();
    void ForceEnablePanAndZoom();
    void ForcePanState() { panEnabled = false; }
    bool PanEnabled() const { return panEnabled; }
    bool ZoomEnabled() const { return zoomEnabled; }

    static Vector3 ClampPointToBoxCollider(const BoxVolume& box, Vector3 worldPoint);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool ShouldIgnore(const Touch& touch) const;
    bool IsFingerOwnedByInterface(int fingerId) const;
    void TrackInterfaceFingers();
    bool ShouldFollowPlayerThisFrame() const;
    Transform* PlayerTransform() const;
    void HandleWheel();
    void ZoomAboutScreenPointTo(Vector2 screenPoint, float newSize);
    void SetLens(float size);
    void BindVcamToPlayerForMapFollow();
    void BindVcamFollowTargetToRig();
    void BindVcamToRigParkOnPlayerThenRestoreDamping();
    void ApplyMapFollowTrackerNoDamping();
    void RestoreFollowTrackerDampingDefaults();
    void KillZoomTween();
    void KillPosTween();

    bool _followPlayerWhileMoving = true;
    std::vector<int> _interfaceFingers;  // fingers whose press the interface took, until they lift
    Ref<FollowCamera> followComponent;
    Vector3 _defaultFollowPositionDamping{1, 1, 1};
    Vector3 _defaultFollowRotationDamping{0, 0, 0};
    float _defaultFollowQuaternionDamping = 0;
    std::optional<Tween> _cameraZoomTween;
    std::optional<Tween> _cameraPosTween;
    bool _isInstance = false;
    static inline Ref<CameraController> _instance;
};

}  // namespace vask
