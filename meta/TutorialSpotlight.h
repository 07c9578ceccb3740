// The tutorial's dimming overlay: a full-screen UI image that dims the screen except for one round
// hole. The hole sits on a UI element or a map point, or follows either; it moves and grows or
// shrinks smoothly on unscaled time (so it keeps moving while the game is paused). Taps outside the
// hole are caught by the overlay, taps inside (the rim included) reach whatever lies below.
//
// Units: the hole's centre is in viewport units (x = pixel x / screen width, y = pixel y / screen
// height, origin bottom left); its radius is in screen heights (1 = the screen's height), and
// horizontal distances are measured in screen heights too, so the hole is round on any screen.
//
// The component lives on the overlay image's object and is that image's hit filter. It draws with a
// private copy of the image's material, on the shader "Vask/TutorialSpotlight", which it writes once
// per frame after every other update.
#pragma once

#include <memory>
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RaycastFilter.h"

namespace vask {

class Camera;
class GameObject;
class Image;
class Material;
class RectTransform;
class Transform;

// Where a hole around a UI element lies: centre in viewport units, radius in screen heights.
struct SpotlightPlacement {
    Vector2 centerViewport{0.5f, 0.5f};
    float radius = 2;
};

class TutorialSpotlight : public Component, public IRaycastFilter {
    // After every other LateUpdate (the map camera moves in its own), so a followed target is read
    // where it is drawn this frame.
    VASK_EXECUTION_ORDER(10000);

public:
    static constexpr const char* ShaderName = "Vask/TutorialSpotlight";
    // A hole this large around the screen's middle covers every screen narrower than 3.87 times its
    // height: nothing is dimmed and no tap is caught.
    static constexpr float FullscreenRadius = 2;

    // A full-screen overlay image under parent, on the overlay shader, with its spotlight.
    static TutorialSpotlight* Create(const std::string& name, RectTransform* parent);

    // --- Scene settings ---
    Color dimColor{0, 0, 0, 0.75f};
    float softness = 0.02f;  // width of the soft rim inside the hole, in screen heights

    // --- Placing the hole (every move stops the running pair of tweens first) ---
    // Stops following and moves the hole onto the element, paddingPixels around it.
    void FocusRectTransform(RectTransform* target, float paddingPixels, float actionTime);
    // The same; with startFromFullscreen the hole first jumps to the whole screen and shrinks from there.
    void AnimateFocusRectTransform(RectTransform* target, float actionTime, float paddingPixels, bool startFromFullscreen);
    // Stops following and moves the hole onto the map point's screen position as it is now (later
    // camera moves do not carry it along). Without the map camera no new move starts.
    void FocusWorldPoint(Vector3 worldPoint, float radius, float actionTime);
    // Follows the element from now on. snapImmediately places the hole at once (and writes the
    // material); otherwise it is animated there, which a follow then overrides from the next frame.
    void TrackRectTransform(RectTransform* target, float paddingPixels, float actionTime, bool snapImmediately);
    // Follows the map object with that radius from now on, as far as the map camera exists.
    void TrackWorldTransform(Transform* target, float radiusInScreenHeightUnits, float actionTime, bool snapImmediately);
    // Stops following and moves the hole to the centre (viewport units) and radius.
    void SetHole(Vector2 viewportCenter, float radiusInScreenHeightUnits, float actionTime);
    // Stops following; the hole stays and a running move goes on.
    void ClearTrackedTarget();
    // Every move of the hole goes through here: actionTime 0 or less places it at once.
    void AnimateHoleTo(Vector2 targetCenter, float targetRadius, float actionTime);

    // Writes the dimming colour, the hole and the screen's aspect to the material copy.
    void Apply();

    // The hit filter: the overlay is hit (and catches the tap) only outside the hole. The camera is not used.
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

    // The hole around an element: its corners' mean as the centre, the farthest corner plus padding as the radius.
    static SpotlightPlacement GetRectTransformSpotlight(RectTransform* target, float paddingPixels);
    // The camera screen points of the element go through: null for an overlay canvas; a camera
    // canvas's own camera, else the main camera; the main camera for an element outside any canvas.
    static Camera* GetCanvasCamera(RectTransform* target);

    // --- Run-time state ---
    Vector2 holeCenterViewport() const { return _holeCenterViewport; }
    float holeRadius() const { return _holeRadius; }
    Image* image() const { return _image.get(); }
    const std::shared_ptr<Material>& runtimeMaterial() const { return _runtimeMaterial; }
    RectTransform* trackedRectTransform() const { return _trackedRectTransform.get(); }
    GameObject* trackedWorldObject() const { return _trackedWorldObject.get(); }
    bool isAnimating() const { return _centerTween.IsActive() || _radiusTween.IsActive(); }

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void UpdateTrackedTarget();
    void KillTweens();
    // The map camera (the camera controller's main camera), or null while there is none.
    static Camera* MapCamera();
    static Vector2 ToViewport(Vector3 screenPoint);

    Ref<Image> _image;
    std::shared_ptr<Material> _runtimeMaterial;
    Vector2 _holeCenterViewport{0.5f, 0.5f};
    float _holeRadius = FullscreenRadius;
    Tween _centerTween, _radiusTween;
    Ref<RectTransform> _trackedRectTransform;
    Ref<GameObject> _trackedWorldObject;  // the followed map object (its transform)
    float _trackedPaddingPixels = 0;
    float _trackedWorldRadius = 0;
};

}  // namespace vask
