// Zoom-driven scaling of map objects.
#include "map/ZoomScale.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "map/CameraController.h"

namespace vask {

namespace {
// The first pass always refreshes (the last size starts as NaN).
bool SizeChanged(const Camera* camera, float last) {
    return std::isnan(last) || !CameraController::ApproximatelyEqual(camera->orthographicSize, last);
}
}  // namespace

void ZoomScale::Awake() {
    if (!targetCamera) targetCamera = Camera::main();
    // Set before Refresh, which does nothing without a target.
    if (!targetTransform) targetTransform = gameObject();
    Refresh();
}

void ZoomScale::Refresh() {
    Camera* camera = targetCamera.get();
    if (!camera || !camera->orthographic || !targetTransform) return;
    Refresh(camera->orthographicSize);
}

void ZoomScale::Refresh(float zoom) {
    _lastZoom = zoom;
    GameObject* target = targetTransform.get();
    if (!target) return;
    // Computed from persistentScale and not from the current scale, so repeated calls do not add
    // up. With persistentZoom at 14, zoom 21 gives 1.5 times the scale, and zoom 14 or less gives
    // the scale unchanged.
    Vector3 scale = zoom <= persistentZoom ? persistentScale : persistentScale * (zoom / persistentZoom);
    target->transform().SetLocalScale(scale);
}

void ZoomScale::LateUpdate() {
    Camera* camera = targetCamera.get();
    if (!camera || !camera->orthographic || !targetTransform) return;
    // Skips frames in which the size has not changed; edits to the scale fields wait for the next
    // refresh.
    if (SizeChanged(camera, _lastZoom)) Refresh(camera->orthographicSize);
}

}  // namespace vask
