// The rectangle of a UI object, placed inside its parent's rectangle by anchors, pivot, anchored
// position and size delta. The object's Transform carries the result (its local position is the
// pivot's place in the parent's space), so scale and rotation tweens on UI objects just work.
//
// Canvas space is screen pixels divided by the canvas scale; world space under a screen canvas is
// screen pixels, origin bottom-left, y up.
#pragma once

#include <array>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/UiEvent.h"

namespace vask {

class Camera;
class Canvas;
class CanvasGroup;
class Graphic;
class LayoutGroup;
class RectMask2D;

enum class RectAxis { Horizontal = 0, Vertical = 1 };
enum class RectEdge { Left, Right, Top, Bottom };

class RectTransform : public Component {
public:
    Vector2 anchorMin() const { return _anchorMin; }
    Vector2 anchorMax() const { return _anchorMax; }
    Vector2 pivot() const { return _pivot; }
    Vector2 anchoredPosition() const;
    Vector2 sizeDelta() const { return _sizeDelta; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetSizeDelta(Vector2 v);

    // Offsets of the rectangle's lower-left and upper-right corners from their anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    // In local space: x, y is the lower-left corner relative to the pivot.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    // Keeps the anchors and sets the size along one axis (sizeDelta adjusted to match).
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    // Anchors to one parent edge, inset from it, with a fixed size along that axis.
    void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
    // Stretches over the whole parent (anchors 0..1, offsets 0).
    void StretchToParent();
    // Pins the rectangle to one point of its parent (anchors and pivot both there), offset from it.
    void PinTo(Vector2 corner, Vector2 offset);

    // Corners in world space (screen pixels under a screen canvas): bottom-left, top-left,
    // top-right, bottom-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;
    // Screen pixels to this rectangle's local space (relative to the pivot).
    bool ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& localPoint) const;
    // The same through the canvas's event camera (Canvas::eventCamera, null for an overlay). UI
    // space is screen pixels in both render modes, so the camera changes nothing today.
    bool ScreenPointToLocalPoint(Vector2 screenPoint, const Camera* camera, Vector2& localPoint) const {
        (void)camera;
        return ScreenPointToLocalPoint(screenPoint, localPoint);
    }
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // The axis-aligned box of the world corners.
    Rect WorldRect() const;

    // The parent's rectangle component (null under a non-UI parent or at the root).
    RectTransform* parentRect() const;
    // The root canvas this rectangle draws on (null outside any canvas).
    Canvas* rootCanvas() const;

    // Raised (from the UI pass, or a forced layout rebuild) when the rectangle's size has changed.
    UiEvent<> onSizeChanged;

    // Brings the transform's local position in line with the rectangle (done for the chain of
    // parents too). Reading world positions of UI objects after changing their rectangles in the
    // same frame calls this for you through GetWorldCorners; plain Transform reads may need it.
    void SyncTransform() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Components that live on the same object, cached for the per-frame UI walk.
    Graphic* graphic() const { return _graphic.get(); }
    CanvasGroup* canvasGroup() const { return _group.get(); }
    RectMask2D* rectMask() const { return _mask.get(); }
    LayoutGroup* layoutGroup() const { return _layoutGroup.get(); }
    Canvas* canvas() const { return _canvas.get(); }

    // The rectangle of an object, added when missing (UI components make sure they have one).
    static RectTransform* Ensure(GameObject* go);

private:
    friend class Graphic;
    friend class CanvasGroup;
    friend class RectMask2D;
    friend class LayoutGroup;
    friend class Canvas;
    friend class UiSystem;

    Rect ComputeRect(const Rect* parentRect) const;
    Vector2 AnchorReference(const Rect& parentRect) const;
    Rect ParentRectNow() const;
    void SyncSelf(const Rect& parentRect) const;
    void Changed(bool sizeMayChange);

    Vector2 _anchorMin{0.5f, 0.5f}, _anchorMax{0.5f, 0.5f}, _pivot{0.5f, 0.5f};
    mutable Vector2 _anchoredPosition{0, 0};
    Vector2 _sizeDelta{100, 100};
    // What was last written into the transform, to notice moves made through the Transform.
    mutable Vector2 _writtenLocal{0, 0}, _writtenReference{0, 0};
    mutable bool _written = false;
    // Size last reported through onSizeChanged.
    Vector2 _reportedSize{-1, -1};
    uint64_t _childSignature = 0;

    Ref<Graphic> _graphic;
    Ref<CanvasGroup> _group;
    Ref<RectMask2D> _mask;
    Ref<LayoutGroup> _layoutGroup;
    Ref<Canvas> _canvas;
};

}  // namespace vask
