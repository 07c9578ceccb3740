// Raycasters find what lies under a screen point. The graphic raycaster on a canvas hits every
// raycast-target graphic whose rectangle holds the point, skipping subtrees whose canvas groups do not
// block raycasts and points outside rectangular masks; hits come out front-most first.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventData.h"

namespace vask {

class Canvas;

class BaseRaycaster : public Component {
public:
    // Appends the hits at the point, front-most first.
    virtual void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) = 0;
    // Raycasters of later-drawn canvases answer first.
    virtual int sortingOrder() const { return 0; }
    // Interface raycasters (canvases) rank before world raycasters, and only they make a point
    // count as over the UI.
    virtual bool isInterface() const { return true; }

    static const std::vector<BaseRaycaster*>& All();
    void OnEnable() override;
    void OnDisable() override;
};

class GraphicRaycaster : public BaseRaycaster {
public:
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) override;
    int sortingOrder() const override;
    Canvas* canvas() const;
};

}  // namespace vask
