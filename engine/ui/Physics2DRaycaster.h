// Lets the event system reach world objects: a tap or click on an object with a 2D collider goes to
// its pointer handlers (or its parents'), as a UI element's would. Put it on the camera that shows
// the objects (or anywhere, with eventCamera set; else the main camera answers).
//
// It ranks behind every canvas, so a panel over an object takes the tap first, and its hits never
// count as over the UI (EventSystem::IsPointerOverUI and RaycastInterface skip it). Among the
// colliders under the point, the one whose renderer draws in front comes first (sorting layer, then
// order), then the newest. Queries see colliders where the last physics step left them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics/Layers.h"
#include "engine/ui/GraphicRaycaster.h"

namespace vask {

class Camera;
class Collider2D;

class Physics2DRaycaster : public BaseRaycaster {
public:
    // The camera the screen point is read through; null takes the camera on this object, else the main camera.
    Camera* eventCamera = nullptr;
    // Layers whose colliders take pointer events (also limited by the camera's culling mask).
    int32_t eventMask = LayerMask::Everything;

    Camera* camera() const;
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) override;
    // Raycasters of deeper cameras answer first among world raycasters.
    int sortingOrder() const override;
    bool isInterface() const override { return false; }

private:
    std::vector<Collider2D*> _found;  // reused by every query
    size_t _firstResult = 0;
};

}  // namespace vask
