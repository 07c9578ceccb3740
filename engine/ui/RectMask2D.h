// Clips the drawing and the pointer hits of everything below it to its rectangle, shrunk by padding
// (left, bottom, right, top in local units). Animating the padding reveals or hides content.
#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vask {

class RectMask2D : public Component {
public:
    // x left, y bottom, z right, w top.
    Vector4 padding() const { return _padding; }
    void SetPadding(Vector4 p) { _padding = p; }

    // The clip area in screen pixels (an axis-aligned box around the padded rectangle).
    Rect ScreenClipRect() const;
    bool IsRaycastLocationValid(Vector2 screenPoint) const;

    void Awake() override;
    void OnDestroy() override;

private:
    Vector4 _padding{0, 0, 0, 0};
};

}  // namespace vask
