// Grows a map object as the view zooms out past a size, so that it keeps its size on screen.
#pragma once

#include <limits>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Camera;

class ZoomScale : public Component {
public:
    Ref<Camera> targetCamera;           // the main camera when unset at creation
    Ref<GameObject> targetTransform;    // this object when unset at creation
    float persistentZoom = 14;
    Vector3 persistentScale{1, 1, 1};

    void Refresh();
    void Refresh(float zoom);
    float lastZoom() const { return _lastZoom; }

    void Awake() override;
    void LateUpdate() override;

private:
    float _lastZoom = std::numeric_limits<float>::quiet_NaN();
};

}  // namespace vask
