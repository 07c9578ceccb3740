// World hits for the event system: the colliders under a screen point, front-most first.
#include "engine/ui/Physics2DRaycaster.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"

namespace vask {

// Turns a screen point into a list of hit objects by way of a camera and a 2D physics query. The
// camera is chosen anew on each call, and a disabled one is passed over for the next candidate.
// Raycast appends to the caller's list and sorts just the part it added.
Camera* Physics2DRaycaster::camera() const {
    if (eventCamera && eventCamera->isActiveAndEnabled()) return eventCamera;
    if (Camera* own = gameObject()->GetComponent<Camera>(); own && own->isActiveAndEnabled()) return own;
    return Camera::main();
}

int Physics2DRaycaster::sortingOrder() const {
    Camera* cam = camera();
    // Rounding drops fractions, so cameras at depth 0.6 and 1.4 both report 1 and tie.
    return cam ? static_cast<int>(std::lround(cam->depth)) : 0;
}

void Physics2DRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    Camera* cam = camera();
    if (!cam) return;
    Rect view = cam->pixelRect();
    // Points exactly on the view's edges count as inside.
    if (screenPoint.x < view.x || screenPoint.y < view.y || screenPoint.x > view.x + view.width ||
        screenPoint.y > view.y + view.height)
        return;
    Vector3 world = cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
    int32_t mask = eventMask & static_cast<int32_t>(cam->cullingMask);
    Physics2D::OverlapPoint({world.x, world.y}, _found, mask);
    // Marks where this raycaster's hits begin; the sort below never moves results that were in the
    // list before.
    size_t first = results.size();
    for (Collider2D* c : _found) {
        GameObject* go = c->gameObject();
        if (!go || go->isDestroying() || !go->activeInHierarchy()) continue;
        RaycastResult r;
        r.gameObject = go;
        r.collider = c;
        r.module = this;
        r.screenPosition = screenPoint;
        r.worldPosition = {world.x, world.y};
        // Here depth carries the sorting layer's value, not a distance. An object without a
        // renderer keeps the defaults of RaycastResult for both fields and is ranked by them.
        if (Renderer* renderer = go->GetComponent<Renderer>()) {
            r.sortingOrder = renderer->sortingOrder;
            r.depth = SortingLayer::GetLayerValueFromID(renderer->sortingLayerID);
        }
        results.push_back(r);
    }
    // Front-most first: higher sorting layer, then higher order, then the newer collider (the
    // overlap query lists the oldest first). An insertion sort: few hits, and no allocation.
    auto inFront = [](const RaycastResult& a, const RaycastResult& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.collider->instanceId() > b.collider->instanceId();
    };
    for (size_t i = first + 1; i < results.size(); ++i)
        for (size_t j = i; j > first && inFront(results[j], results[j - 1]); --j) std::swap(results[j], results[j - 1]);
}

}  // namespace vask
