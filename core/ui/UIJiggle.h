// A short elastic jiggle of a UI element when the pointer enters or leaves it; a jiggle that is
// still playing is never restarted.
#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventData.h"

namespace vask {

class RectTransform;

class UIJiggle : public Component, public IPointerEnterHandler, public IPointerExitHandler {
public:
    Ref<RectTransform> rt;  // the rectangle to jiggle
    bool isJiggleRelative = true;
    float jiggleRelative = 1.1f;   // peak scale in relative mode
    float jiggleAdditional = 10;   // otherwise: units added to the height at the peak
    float jiggleTime = 0.4f;

    float jiggleScale = 1.1f;  // the peak scale of the latest jiggle
    Vector3 originalScale{1, 1, 1};
    Tween tween;

    void Giggle();

    void Awake() override;
    void OnDestroy() override;
    void OnPointerEnter(PointerEventData& e) override { Giggle(); }
    void OnPointerExit(PointerEventData& e) override { Giggle(); }
};

}  // namespace vask
