// A hit filter: a component on a graphic's object that implements this is asked, while it is
// enabled, whether a pointer at a screen point (pixels, origin bottom left) really hits that
// graphic. A refusal makes the graphic no hit there, so the tap goes on to whatever lies below.
#pragma once

#include "engine/math/Math.h"

namespace vask {

class Camera;

class IRaycastFilter {
public:
    virtual ~IRaycastFilter() = default;
    // eventCamera is the canvas's event camera (null for an overlay canvas).
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

}  // namespace vask
