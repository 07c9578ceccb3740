// Layout groups place and size their children: in a row, in a column or in a grid, inside padding,
// with spacing and an alignment for the space left over. They also report their own minimum,
// preferred and flexible sizes, so groups nest. Changing a setting marks the layout for the UI's
// once-per-frame rebuild; LayoutRebuilder::ForceRebuildLayoutImmediate applies it at once.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/LayoutElement.h"

namespace vask {

// Declares the row, column and grid groups, and a fitter that sizes its own rectangle. A layout
// pass takes one axis at a time: the CalculateLayoutInput methods come first and the SetLayout
// methods follow, with axis 0 for horizontal and 1 for vertical throughout. The groups share their
// child list, padding, alignment and stored size totals through one base class, whose size getters
// hand those totals to an enclosing group. Setters of the groups go through Set, so a value that
// does not change causes no layout work.
class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    // Set compares old and new values with ==, so this operator is what lets SetPadding ignore a
    // padding whose four edges are all unchanged.
    bool operator==(const RectOffset&) const = default;
};

// The values run row by row, so value % 3 is the column and value / 3 the row: MiddleRight is 5,
// which gives column 2 (right) and row 1 (middle). Reordering them breaks that relation.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
public:
    // Returns a copy, so editing the result leaves the group alone; pass the edited value back
    // through SetPadding.
    RectOffset padding() const { return _padding; }
    void SetPadding(RectOffset p) { Set(_padding, p); }
    TextAnchor childAlignment() const { return _childAlignment; }
    void SetChildAlignment(TextAnchor a) { Set(_childAlignment, a); }

    // Children taking part: active, with a rectangle, not ignoring layout; in sibling order.
    const std::vector<RectTransform*>& rectChildren() const { return _rectChildren; }
    RectTransform* rectTransform() const;

    void CalculateLayoutInputHorizontal() override;
    // The six size getters compute nothing: they return totals already stored, x for widths and y
    // for heights, so they must be read after the calculation for that axis.
    float minWidth() const override { return _totalMin.x; }
    float preferredWidth() const override { return _totalPreferred.x; }
    float flexibleWidth() const override { return _totalFlexible.x; }
    float minHeight() const override { return _totalMin.y; }
    float preferredHeight() const override { return _totalPreferred.y; }
    float flexibleHeight() const override { return _totalFlexible.y; }

    // Queues this group's layout for the next UI pass.
    void SetDirty();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // Stores the value before calling SetDirty and skips both when nothing changed. T needs == and
    // assignment. A NaN float never equals itself, so setting it again marks the layout each time.
    template <class T>
    void Set(T& field, T v) {
        if (field == v) return;
        field = v;
        SetDirty();
    }
    float GetAlignmentOnAxis(int axis) const;
    // Where content of that size starts along the axis (from the left or the top edge).
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    // Axis 0 selects x; any other number selects y, without a range check.
    float GetTotalMinSize(int axis) const { return axis == 0 ? _totalMin.x : _totalMin.y; }
    float GetTotalPreferredSize(int axis) const { return axis == 0 ? _totalPreferred.x : _totalPreferred.y; }
    float GetTotalFlexibleSize(int axis) const { return axis == 0 ? _totalFlexible.x : _totalFlexible.y; }
    // Anchors the child to the top-left and places it pos from the left (axis 0) or top (axis 1).
    void SetChildAlongAxis(RectTransform* child, int axis, float pos, float scaleFactor = 1);
    // Unlike the overload above, this one also takes a size, and its scaleFactor has no default. A
    // call with four arguments therefore picks the other overload: in SetChildAlongAxis(c, 0, 10,
    // 50) the 50 is a scale factor, not a size. Pass all five arguments to set a size.
    void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, float scaleFactor);

    // Plain pointers: the list does not own the children and cannot notice when one is destroyed.
    std::vector<RectTransform*> _rectChildren;

private:
    RectOffset _padding;
    TextAnchor _childAlignment = TextAnchor::UpperLeft;
    Vector2 _totalMin, _totalPreferred, _totalFlexible;
};

// The direction is not stored here. The two protected helpers receive it as isVertical beside the
// axis, so they can tell the axis along the children from the one across them: axis 1 runs along a
// column but across a row.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return _spacing; }
    void SetSpacing(float s) { Set(_spacing, s); }
    bool childForceExpandWidth() const { return _forceExpand[0]; }
    bool childForceExpandHeight() const { return _forceExpand[1]; }
    void SetChildForceExpandWidth(bool v) { Set(_forceExpand[0], v); }
    void SetChildForceExpandHeight(bool v) { Set(_forceExpand[1], v); }
    bool childControlWidth() const { return _control[0]; }
    bool childControlHeight() const { return _control[1]; }
    void SetChildControlWidth(bool v) { Set(_control[0], v); }
    void SetChildControlHeight(bool v) { Set(_control[1], v); }
    bool childScaleWidth() const { return _scale[0]; }
    bool childScaleHeight() const { return _scale[1]; }
    void SetChildScaleWidth(bool v) { Set(_scale[0], v); }
    void SetChildScaleHeight(bool v) { Set(_scale[1], v); }
    bool reverseArrangement() const { return _reverse; }
    void SetReverseArrangement(bool v) { Set(_reverse, v); }

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(RectTransform* child, int axis, float& min, float& preferred, float& flexible) const;
    float _spacing = 0;
    // In these three arrays index 0 is width and index 1 is height, matching the axis numbers, so
    // code for either axis can index them directly.
    bool _forceExpand[2] = {true, true};
    bool _control[2] = {true, true};
    bool _scale[2] = {false, false};
    bool _reverse = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class GridLayoutGroup : public LayoutGroup {
public:
    // The low bit gives the side and the next bit the row: LowerLeft is 2, so value % 2 is 0
    // (left) and value / 2 is 1 (lower).
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vector2 cellSize() const { return _cellSize; }
    void SetCellSize(Vector2 v) { Set(_cellSize, v); }
    Vector2 spacing() const { return _spacing; }
    void SetSpacing(Vector2 v) { Set(_spacing, v); }
    Corner startCorner() const { return _startCorner; }
    void SetStartCorner(Corner c) { Set(_startCorner, c); }
    Axis startAxis() const { return _startAxis; }
    void SetStartAxis(Axis a) { Set(_startAxis, a); }
    Constraint constraint() const { return _constraint; }
    void SetConstraint(Constraint c) { Set(_constraint, c); }
    int constraintCount() const { return _constraintCount; }
    // The clamp comes before the comparison in Set, so the stored count is at least 1 and can be
    // divided by. Passing 0 or -3 while the count is 1 changes nothing and marks no rebuild.
    void SetConstraintCount(int n) { Set(_constraintCount, n < 1 ? 1 : n); }

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    void SetCellsAlongAxis(int axis);
    Vector2 _cellSize{100, 100};
    Vector2 _spacing{0, 0};
    Corner _startCorner = Corner::UpperLeft;
    Axis _startAxis = Axis::Horizontal;
    Constraint _constraint = Constraint::Flexible;
    int _constraintCount = 2;
};

// Sizes its own rectangle to its content's minimum or preferred size.
class ContentSizeFitter : public Component, public ILayoutController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit() const { return _fit[0]; }
    FitMode verticalFit() const { return _fit[1]; }
    void SetHorizontalFit(FitMode m);
    void SetVerticalFit(FitMode m);

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    // Makes ApplyLayout run the fitter in its first pass, ahead of a layout group on the same
    // object, so the group arranges its children in the rectangle already fitted.
    bool isSelfController() const override { return true; }

    void Awake() override;
    void OnEnable() override;

private:
    void Fit(int axis);
    FitMode _fit[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

}  // namespace vask
