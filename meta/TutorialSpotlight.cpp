// The tutorial's dimming overlay: placing the hole, following targets, the hit filter.
#include "meta/TutorialSpotlight.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/SingletonService.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "map/CameraController.h"

namespace vask {

namespace {
// The overlay shader's parameters, looked up once per run.
struct PropertyIds {
    int color, holeCenter, radius, softness, aspect;
};
const PropertyIds& Ids() {
    // The static is set on the first call, so the shader names are looked up when a material is
    // first written and not while the program's globals are being set up.
    static const PropertyIds ids{Shader::PropertyToID("_Color"), Shader::PropertyToID("_HoleCenter"),
                                 Shader::PropertyToID("_Radius"), Shader::PropertyToID("_Softness"),
                                 Shader::PropertyToID("_Aspect")};
    return ids;
}

// Read anew on every call, so a resized window is picked up. The cast to float matters for the
// divisions below: as whole numbers, 960 / 1920 would give 0 instead of 0.5.
float ScreenWidth() { return static_cast<float>(Screen::width()); }
float ScreenHeight() { return static_cast<float>(Screen::height()); }
}  // namespace

// The overlay material goes onto the image before the component is added, because Awake copies
// whatever material it finds there.
TutorialSpotlight* TutorialSpotlight::Create(const std::string& name, RectTransform* parent) {
    Image* overlay = UiFactory::CreateImage(name, parent);
    overlay->rectTransform()->StretchToParent();
    overlay->material = Material::Create(ShaderName, name);
    return overlay->gameObject()->AddComponent<TutorialSpotlight>();
}

void TutorialSpotlight::Awake() {
    _image = GetComponent<Image>();
    Image* img = _image.get();
    // Without an image there is no material copy either. Apply then returns early, while the
    // hole's position and radius are still kept up to date.
    if (!img) {
        Log::Warning("TutorialSpotlight on {}: no overlay image on its object; nothing is dimmed.", gameObject()->name);
        return;
    }
    // An image without a material of its own would copy the plain sprite material, which draws no
    // hole: the overlay shader stands in for it.
    std::shared_ptr<Material> source = img->material;
    if (!source) source = Material::Create(ShaderName);
    if (!source) source = Material::DefaultSprite();
    // Apply writes the hole into this copy, so anything else drawn with the source material is
    // left unchanged.
    _runtimeMaterial = std::make_shared<Material>(*source);
    _runtimeMaterial->name = source->name + " (Instance)";
    img->material = _runtimeMaterial;
    // Writes the starting hole now, so the copy does not wait for the first LateUpdate with the
    // source's values.
    Apply();
}

void TutorialSpotlight::OnDestroy() {
    // The tweens' callbacks hold this component's pointer and must not run after it is gone.
    KillTweens();
    _runtimeMaterial.reset();  // the image, while it lives, keeps drawing with its copy
}

// Runs every frame from LateUpdate, so a change to dimColor or softness shows without any further
// call. Without a material copy it does nothing.
void TutorialSpotlight::Apply() {
    Material* m = _runtimeMaterial.get();
    if (!m) return;
    const PropertyIds& id = Ids();
    m->SetColor(id.color, dimColor);
    m->SetVector(id.holeCenter, {_holeCenterViewport.x, _holeCenterViewport.y, 0, 0});
    m->SetFloat(id.radius, _holeRadius);
    m->SetFloat(id.softness, softness);
    // Width over height, about 1.78 at 1920x1080. IsRaycastLocationValid scales its horizontal
    // distance by the same ratio, and the two must agree for the drawn hole to match the one taps
    // pass through.
    m->SetFloat(id.aspect, ScreenWidth() / ScreenHeight());
}

void TutorialSpotlight::LateUpdate() {
    // The target is read before the material is written; the other way round, the hole would trail
    // a moving target by one frame.
    UpdateTrackedTarget();
    Apply();
}

// ---- placing the hole -------------------------------------------------------------------------

void TutorialSpotlight::FocusRectTransform(RectTransform* target, float paddingPixels, float actionTime) {
    // A target still followed would overwrite the move in the next LateUpdate, so following ends
    // first. With a null target that is all that happens: the hole stays and a running move goes
    // on. The element is measured once, so later movement of it is not picked up.
    ClearTrackedTarget();
    if (!target) return;
    SpotlightPlacement p = GetRectTransformSpotlight(target, paddingPixels);
    AnimateHoleTo(p.centerViewport, p.radius, actionTime);
}

void TutorialSpotlight::AnimateFocusRectTransform(RectTransform* target, float actionTime, float paddingPixels,
                                                  bool startFromFullscreen) {
    ClearTrackedTarget();
    if (startFromFullscreen) {
        // A tween still running would write over the two fields set next.
        KillTweens();
        _holeCenterViewport = {0.5f, 0.5f};
        _holeRadius = FullscreenRadius;
        Apply();
    }
    // The jump to the full screen has already happened here, so a null target with
    // startFromFullscreen leaves the whole screen undimmed.
    if (!target) return;
    SpotlightPlacement p = GetRectTransformSpotlight(target, paddingPixels);
    AnimateHoleTo(p.centerViewport, p.radius, actionTime);
}

void TutorialSpotlight::FocusWorldPoint(Vector3 worldPoint, float radius, float actionTime) {
    ClearTrackedTarget();
    Camera* camera = MapCamera();
    if (!camera) return;
    AnimateHoleTo(ToViewport(camera->WorldToScreenPoint(worldPoint)), radius, actionTime);
}

void TutorialSpotlight::TrackRectTransform(RectTransform* target, float paddingPixels, float actionTime,
                                           bool snapImmediately) {
    // Only one kind of target is followed at a time, so setting one clears the other.
    _trackedWorldObject.Reset();
    _trackedRectTransform = target;
    _trackedPaddingPixels = paddingPixels;
    if (snapImmediately) {
        // With tweens stopped, UpdateTrackedTarget alone decides where the hole lies. For a null
        // target it changes nothing and the hole stays where it was.
        KillTweens();
        UpdateTrackedTarget();
        Apply();
        return;
    }
    if (!target) return;
    SpotlightPlacement p = GetRectTransformSpotlight(target, paddingPixels);
    AnimateHoleTo(p.centerViewport, p.radius, actionTime);
}

void TutorialSpotlight::TrackWorldTransform(Transform* target, float radiusInScreenHeightUnits, float actionTime,
                                            bool snapImmediately) {
    // This reset is required, not just tidy: UpdateTrackedTarget looks at the UI element first and
    // would never reach the map object.
    _trackedRectTransform.Reset();
    _trackedWorldObject = target ? target->gameObject() : nullptr;
    _trackedWorldRadius = radiusInScreenHeightUnits;
    if (snapImmediately) {
        KillTweens();
        UpdateTrackedTarget();
        Apply();
        return;
    }
    Camera* camera = MapCamera();
    // The target is already stored, so if only the camera is missing, following begins in the
    // first LateUpdate that finds one.
    if (!target || !camera) return;
    AnimateHoleTo(ToViewport(camera->WorldToScreenPoint(target->position())), radiusInScreenHeightUnits, actionTime);
}

void TutorialSpotlight::SetHole(Vector2 viewportCenter, float radiusInScreenHeightUnits, float actionTime) {
    ClearTrackedTarget();
    AnimateHoleTo(viewportCenter, radiusInScreenHeightUnits, actionTime);
}

void TutorialSpotlight::ClearTrackedTarget() {
    _trackedRectTransform.Reset();
    _trackedWorldObject.Reset();
}

void TutorialSpotlight::AnimateHoleTo(Vector2 targetCenter, float targetRadius, float actionTime) {
    // The old pair is stopped before the new one starts. The new tweens read their start from the
    // current fields, so a move interrupted halfway carries on from there without a jump.
    KillTweens();
    if (actionTime <= 0) {
        _holeCenterViewport = targetCenter;
        _holeRadius = targetRadius;
        Apply();
        return;
    }
    // The tweens only write the fields; the material is written after the frame.
    _centerTween = Tweens::To<Vector2>([this] { return _holeCenterViewport; },
                                       [this](Vector2 v) { _holeCenterViewport = v; }, targetCenter, actionTime)
                       .SetEase(Ease::InOutSine)
                       .SetUnscaledTime()
                       .SetLink(gameObject());
    // Same duration, ease and time source as the centre's tween, so position and size arrive
    // together.
    _radiusTween = Tweens::To<float>([this] { return _holeRadius; }, [this](float r) { _holeRadius = r; },
                                     targetRadius, actionTime)
                       .SetEase(Ease::InOutSine)
                       .SetUnscaledTime()
                       .SetLink(gameObject());
}

void TutorialSpotlight::KillTweens() {
    _centerTween.Kill(false);
    _radiusTween.Kill(false);
    _centerTween.Reset();
    _radiusTween.Reset();
}

// Overwrites whatever a tween wrote this frame while a target is followed. With no target, or a
// map object but no map camera, the fields keep their last values.
void TutorialSpotlight::UpdateTrackedTarget() {
    if (RectTransform* rect = _trackedRectTransform.get()) {
        SpotlightPlacement p = GetRectTransformSpotlight(rect, _trackedPaddingPixels);
        _holeCenterViewport = p.centerViewport;
        _holeRadius = p.radius;
        return;
    }
    GameObject* followed = _trackedWorldObject.get();
    if (!followed) return;
    Camera* camera = MapCamera();
    if (!camera) return;
    _holeCenterViewport = ToViewport(camera->WorldToScreenPoint(followed->transform().position()));
    // The radius stays as given; the camera's zoom or distance does not change it.
    _holeRadius = _trackedWorldRadius;
}

// ---- geometry ---------------------------------------------------------------------------------

Camera* TutorialSpotlight::MapCamera() {
    auto* controller = SingletonService::TryGet<CameraController>();
    return controller ? controller->mainCamera.get() : nullptr;
}

Vector2 TutorialSpotlight::ToViewport(Vector3 screenPoint) {
    // Drops the depth. On a 1920x1080 screen the point (960, 270) becomes (0.5, 0.25).
    return {screenPoint.x / ScreenWidth(), screenPoint.y / ScreenHeight()};
}

Camera* TutorialSpotlight::GetCanvasCamera(RectTransform* target) {
    if (!target) return Camera::main();
    Canvas* canvas = target->gameObject()->GetComponentInParent<Canvas>();
    if (!canvas) return Camera::main();
    // The root canvas decides how the element is drawn, so a nested canvas's own settings are not
    // consulted.
    Canvas* root = canvas->rootCanvas();
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (Camera* own = root->worldCamera()) return own;
    return Camera::main();
}

SpotlightPlacement TutorialSpotlight::GetRectTransformSpotlight(RectTransform* target, float paddingPixels) {
    SpotlightPlacement p;
    // A null target yields the default placement, the screen's middle with radius 2, which is the
    // same as a fully open hole.
    if (!target) return p;
    // Under a canvas, world space is screen pixels in both render modes, so the canvas's camera
    // changes nothing; an element outside any canvas stands in the world and goes through the camera.
    bool onCanvas = target->rootCanvas() != nullptr;
    Camera* camera = onCanvas ? nullptr : GetCanvasCamera(target);
    std::array<Vector3, 4> corners = target->GetWorldCorners();
    std::array<Vector2, 4> screen;
    Vector2 centre{0, 0};
    for (size_t i = 0; i < corners.size(); ++i) {
        Vector3 s = camera ? camera->WorldToScreenPoint(corners[i]) : corners[i];
        screen[i] = {s.x, s.y};
        centre = centre + screen[i];
    }
    centre = centre * 0.25f;
    float radiusPixels = 0;
    // The farthest corner counts, since corners seen through a camera need not be equally far from
    // their mean. An upright 300x400 pixel element has its corners 250 pixels out; with 20 pixels
    // of padding on a 1080 pixel high screen the radius is 270 / 1080 = 0.25.
    for (Vector2 s : screen) radiusPixels = std::max(radiusPixels, Vector2::Distance(s, centre));
    p.centerViewport = {centre.x / ScreenWidth(), centre.y / ScreenHeight()};
    p.radius = (radiusPixels + paddingPixels) / ScreenHeight();
    return p;
}

bool TutorialSpotlight::IsRaycastLocationValid(Vector2 screenPoint, const Camera*) const {
    float w = ScreenWidth(), h = ScreenHeight();
    float dx = (screenPoint.x / w - _holeCenterViewport.x) * (w / h);
    float dy = screenPoint.y / h - _holeCenterViewport.y;
    // True means the overlay takes the tap. At 1920x1080 with a centred hole of radius 0.25, a tap
    // 135 pixels right of the middle is 0.125 away and passes through; one 540 pixels right is 0.5
    // away and is caught.
    return std::sqrt(dx * dx + dy * dy) > _holeRadius;
}

}  // namespace vask
