// Hit tests of a canvas's graphics, walking its tree in draw order.
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RaycastFilter.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace vask {

namespace {
// The list is built on first use, so it exists whenever the first raycaster registers.
std::vector<BaseRaycaster*>& Registry() {
    static std::vector<BaseRaycaster*> list;
    return list;
}

// Every enabled hit filter on the object agrees the point hits it.
bool FiltersAccept(const GameObject& go, Vector2 point, const Camera* camera) {
    for (const auto& c : go.components())
        if (const auto* filter = dynamic_cast<const IRaycastFilter*>(c.get()))
            if (c->isActiveAndEnabled() && !filter->IsRaycastLocationValid(point, camera)) return false;
    return true;
}

struct Walk {
    Vector2 point;
    const Camera* camera;
    BaseRaycaster* module;
    int sortingOrder;
    int depth = 0;
    std::vector<RaycastResult>* out;

    // Visits parents before children and siblings in order, so hits are appended back to front.
    // The blocks flag is passed by value, so a group affects its own subtree and not its siblings.
    void Visit(RectTransform& rt, bool blocks) {
        GameObject* go = rt.gameObject();
        // Returning here, or at the mask test below, drops the whole subtree.
        if (!go->activeInHierarchy() || !rt.isActiveAndEnabled()) return;
        if (CanvasGroup* g = rt.canvasGroup(); g && g->isActiveAndEnabled())
            blocks = g->ignoreParentGroups() ? g->blocksRaycasts() : (blocks && g->blocksRaycasts());
        if (RectMask2D* m = rt.rectMask(); m && m->isActiveAndEnabled() && !m->IsRaycastLocationValid(point)) return;
        if (Graphic* gr = rt.graphic(); gr && gr->isActiveAndEnabled()) {
            // Counts every enabled graphic reached, hit or not. If the first and third of three
            // graphics are hit, their depths are 0 and 2.
            int d = depth++;
            // The filters and the graphic's own test run last, once the point is known to lie
            // inside the rectangle.
            if (blocks && gr->raycastTarget && rt.ContainsScreenPoint(point) && gr->IsRaycastLocationValid(point) &&
                FiltersAccept(*go, point, camera)) {
                RaycastResult r;
                r.gameObject = go;
                r.graphic = gr;
                r.module = module;
                r.sortingOrder = sortingOrder;
                r.depth = d;
                r.screenPosition = point;
                out->push_back(r);
            }
        }
        // Children are visited even when the point misses this object's rectangle, since they may
        // extend beyond it. A child without a RectTransform ends the walk on its branch.
        for (Transform* child : go->transform().children())
            if (RectTransform* c = child->gameObject()->GetComponent<RectTransform>()) Visit(*c, blocks);
    }
};
}  // namespace

const std::vector<BaseRaycaster*>& BaseRaycaster::All() { return Registry(); }

void BaseRaycaster::OnEnable() {
    auto& list = Registry();
    // Registering twice would make the raycaster report its hits twice.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void BaseRaycaster::OnDisable() { std::erase(Registry(), this); }

Canvas* GraphicRaycaster::canvas() const { return gameObject()->GetComponent<Canvas>(); }

int GraphicRaycaster::sortingOrder() const {
    Canvas* c = canvas();
    return c ? c->sortingOrder : 0;
}

void GraphicRaycaster::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled()) return;
    RectTransform* root = c->rectTransform();
    if (!root) return;
    // The caller's list may already hold hits from other raycasters, so only the entries added
    // from this index on are reversed.
    size_t first = results.size();
    Walk walk{screenPoint, c->eventCamera(), this, c->sortingOrder, 0, &results};
    walk.Visit(*root, true);
    // Front-most first: later in draw order means in front.
    std::reverse(results.begin() + static_cast<long>(first), results.end());
}

}  // namespace vask
