// The rectangular mask's clip area.
#include "engine/ui/RectMask2D.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace vask {

// Computes a mask's clip box by shrinking the local rectangle, transforming its four corners and
// taking their bounds, and tests points against that box. The mask registers itself in its
// object's RectTransform on waking and leaves that slot when destroyed.
Rect RectMask2D::ScreenClipRect() const {
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return {};
    rt->SyncTransform();
    Rect r = rt->rect();
    float x0 = r.xMin() + _padding.x, y0 = r.yMin() + _padding.y;
    float x1 = r.xMax() - _padding.z, y1 = r.yMax() - _padding.w;
    // Too much padding collapses the area onto its left or bottom edge: -50 to 50 with 80 left and
    // 40 right gives 30 and 10, so both become 30.
    if (x1 < x0) x1 = x0;
    if (y1 < y0) y1 = y0;
    const Transform& t = transform();
    Vector3 c[4] = {t.TransformPoint({x0, y0, 0}), t.TransformPoint({x0, y1, 0}), t.TransformPoint({x1, y1, 0}),
                    t.TransformPoint({x1, y0, 0})};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const Vector3& p : c) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool RectMask2D::IsRaycastLocationValid(Vector2 p) const {
    Rect r = ScreenClipRect();
    return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

void RectMask2D::Awake() {
    RectTransform* rt = RectTransform::Ensure(gameObject());
    // The first mask on an object keeps the slot.
    if (!rt->_mask) rt->_mask = this;
}

void RectMask2D::OnDestroy() {
    // A mask that never held the slot must not empty it.
    if (auto* rt = gameObject()->GetComponent<RectTransform>(); rt && rt->_mask.get() == this) rt->_mask.Reset();
}

}  // namespace vask
