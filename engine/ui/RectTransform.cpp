// Anchored rectangles: their size from the parent's, and the transform's local position from both.
#include "engine/ui/RectTransform.h"

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"

namespace vask {

namespace {
// Turns anchors, pivot, size delta and anchored position into a local rectangle, and writes the
// pivot's place into the object's Transform. Sizes come down from the parents through recursion in
// rect(), while SyncSelf does the writing and remembers what it wrote, so a later move made
// through the Transform can be taken over as the new anchored position. Setters sync, change their
// fields, then call Changed, which syncs again and may mark a parent's layout. A root canvas is
// the exception: it takes its size from the canvas and its place from the screen.
constexpr Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
}  // namespace

RectTransform* RectTransform::Ensure(GameObject* go) {
    if (!go) return nullptr;
    if (auto* r = go->GetComponent<RectTransform>()) return r;
    return go->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::rootCanvas() const {
    // Each canvas found further up replaces the last, so the outermost one wins. The climb ends at
    // the first parent without a RectTransform.
    Canvas* found = _canvas.get();
    for (RectTransform* p = parentRect(); p; p = p->parentRect())
        if (p->_canvas) found = p->_canvas.get();
    return found;
}

// ---- geometry ---------------------------------------------------------------------------------

Rect RectTransform::ComputeRect(const Rect* parentRect) const {
    if (Canvas* c = _canvas.get(); c && c->isRootCanvas()) {
        Vector2 s = c->canvasSize();
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    // The size delta is added to the span between the anchors: with a parent 800 wide, anchors at
    // 0.25 and 0.75 and a delta of 20, the width is 400 + 20 = 420. A pivot of 0.5 then puts the
    // left edge at -210.
    Vector2 size = _sizeDelta;
    if (parentRect) size += Mul(parentRect->size(), _anchorMax - _anchorMin);
    return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
    // The pivot picks the point between the anchors that the anchored position is measured from.
    // Nothing is clamped, so a pivot outside 0 to 1 lands beyond the anchors.
    Vector2 anchor = LerpUnclamped(_anchorMin, _anchorMax, _pivot);
    return Vector2{parentRect.x, parentRect.y} + Mul(parentRect.size(), anchor);
}

Rect RectTransform::ParentRectNow() const {
    RectTransform* p = parentRect();
    // Without a parent rectangle the result is all zero, so anchors add nothing and the anchored
    // position becomes the local position.
    return p ? p->rect() : Rect{};
}

// Nothing is cached: each call recurses to the top of the chain, so the cost grows with depth but
// the result reflects the current parents.
Rect RectTransform::rect() const {
    RectTransform* p = parentRect();
    if (!p) return ComputeRect(nullptr);
    Rect pr = p->rect();
    return ComputeRect(&pr);
}

void RectTransform::SyncSelf(const Rect& parentRect) const {
    Transform& t = transform();
    if (Canvas* c = _canvas.get(); c && c->isRootCanvas()) {
        float s = c->scale();
        t.SetLocalPosition({Screen::width() * 0.5f, Screen::height() * 0.5f, t.localPosition().z});
        t.SetLocalScale({s, s, s});
        return;
    }
    // A move is measured against the reference of the last write, not the current one. Written at
    // 100 with reference 40 and found at 130, the anchored position becomes 90; if the reference
    // is now 60, the object goes to 150.
    Vector3 lp = t.localPosition();
    // Someone moved the object through its Transform: that is the new anchored position.
    if (_written && (lp.x != _writtenLocal.x || lp.y != _writtenLocal.y))
        _anchoredPosition = Vector2{lp.x, lp.y} - _writtenReference;
    Vector2 ref = AnchorReference(parentRect);
    Vector2 p = ref + _anchoredPosition;
    t.SetLocalPosition({p.x, p.y, lp.z});
    _writtenLocal = p;
    _writtenReference = ref;
    // Before the first write, x and y already in the Transform are not taken over but replaced.
    _written = true;
}

void RectTransform::SyncTransform() const {
    // Parents first, so that every local position in the chain is current.
    RectTransform* p = parentRect();
    if (p) p->SyncTransform();
    SyncSelf(ParentRectNow());
}

// Repeats the move check of SyncSelf without writing, so a move through the Transform shows up
// here before the next sync.
Vector2 RectTransform::anchoredPosition() const {
    Vector3 lp = transform().localPosition();
    if (_written && (lp.x != _writtenLocal.x || lp.y != _writtenLocal.y))
        return Vector2{lp.x, lp.y} - _writtenReference;
    return _anchoredPosition;
}

void RectTransform::Changed(bool sizeMayChange) {
    SyncSelf(ParentRectNow());
    if (!sizeMayChange) return;
    // A parent that lays out its children must hear about a child whose own size it uses.
    if (RectTransform* p = parentRect(); p && p->_layoutGroup) LayoutRebuilder::MarkLayoutForRebuild(p);
}

void RectTransform::SetAnchorMin(Vector2 v) {
    SyncSelf(ParentRectNow());
    _anchorMin = v;
    Changed(true);
}
void RectTransform::SetAnchorMax(Vector2 v) {
    SyncSelf(ParentRectNow());
    _anchorMax = v;
    Changed(true);
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    SyncSelf(ParentRectNow());
    _anchorMin = min;
    _anchorMax = max;
    Changed(true);
}
void RectTransform::SetPivot(Vector2 v) {
    SyncSelf(ParentRectNow());
    _pivot = v;
    Changed(false);
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    // Without this sync, a move made through the Transform would first be noticed by the sync in
    // Changed, which would then overwrite v.
    SyncSelf(ParentRectNow());
    _anchoredPosition = v;
    Changed(false);
}
void RectTransform::SetSizeDelta(Vector2 v) {
    // An unchanged size returns early, so it does not mark the parent's layout.
    if (v == _sizeDelta) return;
    SyncSelf(ParentRectNow());
    _sizeDelta = v;
    Changed(true);
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Mul(_sizeDelta, _pivot); }
Vector2 RectTransform::offsetMax() const { return anchoredPosition() + Mul(_sizeDelta, Vector2{1, 1} - _pivot); }

// Moves the lower-left corner and keeps the upper-right one. With position 10, size 100 and pivot
// 0.5 the offsets are -40 and 60; setting the minimum to -20 gives size 80 and position 20, and
// the maximum stays 60.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    SyncSelf(ParentRectNow());
    _sizeDelta -= offset;
    _anchoredPosition += Mul(offset, Vector2{1, 1} - _pivot);
    Changed(true);
}
void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    SyncSelf(ParentRectNow());
    _sizeDelta += offset;
    _anchoredPosition += Mul(offset, _pivot);
    Changed(true);
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    int i = static_cast<int>(axis);
    Vector2 parentSize = ParentRectNow().size();
    Vector2 sd = _sizeDelta;
    // The part of the size that comes from the anchors is taken off: for 300 wide in a parent of
    // 800 with anchors 0.25 and 0.75, the delta is 300 - 400 = -100.
    float along = i == 0 ? parentSize.x * (_anchorMax.x - _anchorMin.x) : parentSize.y * (_anchorMax.y - _anchorMin.y);
    (i == 0 ? sd.x : sd.y) = size - along;
    SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    bool vertical = edge == RectEdge::Top || edge == RectEdge::Bottom;
    bool fromEnd = edge == RectEdge::Top || edge == RectEdge::Right;
    float anchor = fromEnd ? 1.0f : 0.0f;
    SyncSelf(ParentRectNow());
    Vector2 amin = _anchorMin, amax = _anchorMax, sd = _sizeDelta, ap = anchoredPosition();
    if (vertical) {
        // With both anchors on one edge the parent's size drops out, so the size delta is the size
        // itself. The other axis keeps its values.
        amin.y = amax.y = anchor;
        sd.y = size;
        // For the top edge with inset 10, size 50 and pivot 0.5, y is -10 - 25 = -35, which puts
        // the rectangle's top at -10. From the bottom it is 35.
        ap.y = fromEnd ? -inset - size * (1 - _pivot.y) : inset + size * _pivot.y;
    } else {
        amin.x = amax.x = anchor;
        sd.x = size;
        ap.x = fromEnd ? -inset - size * (1 - _pivot.x) : inset + size * _pivot.x;
    }
    _anchorMin = amin;
    _anchorMax = amax;
    _sizeDelta = sd;
    _anchoredPosition = ap;
    Changed(true);
}

// Offsets point right and up, so a corner of {1, 1} needs negative ones to move inward: {-10, -10}
// leaves 10 units to the parent's top and right edges.
void RectTransform::PinTo(Vector2 corner, Vector2 offset) {
    SetAnchors(corner, corner);
    SetPivot(corner);
    SetAnchoredPosition(offset);
}

void RectTransform::StretchToParent() {
    SyncSelf(ParentRectNow());
    _anchorMin = {0, 0};
    _anchorMax = {1, 1};
    _sizeDelta = {0, 0};
    _anchoredPosition = Mul(Vector2{0, 0}, _pivot);
    Changed(true);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    SyncTransform();
    auto c = GetLocalCorners();
    for (Vector3& p : c) p = transform().TransformPoint(p);
    return c;
}

Rect RectTransform::WorldRect() const {
    auto c = GetWorldCorners();
    // Starting from a real corner rather than zero keeps the origin out of the box when the
    // rectangle lies away from it.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vector3& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// On false, localPoint is left as it was, so check the result before using it.
bool RectTransform::ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& localPoint) const {
    SyncTransform();
    Vector3 s = transform().lossyScale();
    if (std::abs(s.x) < 1e-12f || std::abs(s.y) < 1e-12f) return false;  // collapsed: no inverse
    Vector3 local = transform().InverseTransformPoint({screenPoint.x, screenPoint.y, 0});
    localPoint = {local.x, local.y};
    return true;
}

// Tests in local space, so a rotated rectangle is matched by its true shape, not by the larger box
// of WorldRect. Edges count as inside.
bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    Vector2 local;
    if (!ScreenPointToLocalPoint(screenPoint, local)) return false;
    Rect r = rect();
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

// ---- lifecycle ----------------------------------------------------------------------------------

void RectTransform::Awake() { SyncSelf(ParentRectNow()); }

void RectTransform::OnEnable() {
    // Enabling this rectangle may change which children the parent's group arranges.
    if (RectTransform* p = parentRect(); p && p->_layoutGroup) LayoutRebuilder::MarkLayoutForRebuild(p);
}

void RectTransform::OnDisable() {
    if (RectTransform* p = parentRect(); p && p->_layoutGroup && !p->isDestroying())
        LayoutRebuilder::MarkLayoutForRebuild(p);
}

void RectTransform::OnDestroy() {}

}  // namespace vask
