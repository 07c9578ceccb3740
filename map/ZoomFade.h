// Fades a map object's renderer out as the view zooms out, and switches it off once invisible.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Camera;
class Renderer;
class SpriteRenderer;

class ZoomFade : public Component {
public:
    struct MaterialColorSlot {
        int materialIndex = 0;
        int colorPropertyId = -1;
        Color baseColor;
    };
    static int BaseColorId();
    static int ColorId();

    Ref<Camera> targetCamera;      // the main camera when unset at creation
    Ref<Renderer> targetRenderer;  // the renderer on this object when unset at creation
    float fadeStartZoom = 14;
    float fadeRange = 4;
    float disableAlphaThreshold = 0.001f;

    void Refresh();
    void Refresh(float zoom);
    void CacheRendererData();
    void ApplyAlpha(float alpha);
    float lastZoom() const { return _lastZoom; }

    void Awake() override;
    void LateUpdate() override;

private:
    float _lastZoom = std::numeric_limits<float>::quiet_NaN();
    Ref<SpriteRenderer> _spriteRenderer;
    std::vector<MaterialColorSlot> _materialColorSlots;
    MaterialPropertyBlock _propertyBlock;
    bool _hasAlphaSupport = false;
    bool _initialRendererEnabled = true;
    float _lastAppliedSpriteAlphaMultiplier = 1;
    float _lastKnownSpriteBaseAlpha = 1;
};

}  // namespace vask
