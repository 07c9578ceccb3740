// Row, column and grid layouts, and the content size fitter.
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace vask {

namespace {
// Measures and places child rectangles in rows, columns or grids, and resizes an object to its own
// content. The horizontal calculation pass comes first, because it gathers the child list that the
// later passes read. Each axis is then measured into minimum, preferred and flexible totals, which
// the SetLayout passes of rows and columns use to share out the space. Placement goes through
// SetChildAlongAxis, one axis at a time.
float Axis(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
void SetAxis(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
float ScaleOn(const RectTransform* child, int axis) {
    Vector3 s = child->transform().localScale();
    return axis == 0 ? s.x : s.y;
}
}  // namespace

// ---- the base -------------------------------------------------------------------------------------

RectTransform* LayoutGroup::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

void LayoutGroup::Awake() {
    RectTransform* rt = RectTransform::Ensure(gameObject());
    // The first group to wake on an object keeps the link; a later one leaves it alone.
    if (!rt->_layoutGroup) rt->_layoutGroup = this;
}

void LayoutGroup::OnEnable() { SetDirty(); }

void LayoutGroup::OnDisable() {
    // The parent's layout may have used this group's sizes.
    if (RectTransform* rt = rectTransform()) {
        if (RectTransform* p = rt->parentRect(); p && !p->isDestroying()) LayoutRebuilder::MarkLayoutForRebuild(p);
    }
}

void LayoutGroup::OnDestroy() {
    // Only the group that holds the link clears it, so destroying another group on the same object
    // does no harm to it.
    if (auto* rt = gameObject()->GetComponent<RectTransform>(); rt && rt->_layoutGroup.get() == this)
        rt->_layoutGroup.Reset();
}

void LayoutGroup::SetDirty() {
    if (!gameObject()) return;
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

// Rebuilds the list from scratch in sibling order, leaving out inactive, dying and opted-out
// children. Subclasses call this before measuring, or they would work on the previous list.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    _rectChildren.clear();
    for (Transform* t : transform().children()) {
        GameObject* go = t->gameObject();
        if (!go->activeInHierarchy() || go->isDestroying()) continue;
        RectTransform* rt = go->GetComponent<RectTransform>();
        if (!rt || LayoutUtility::IgnoresLayout(*rt)) continue;
        _rectChildren.push_back(rt);
    }
}

// Reads the alignment as a cell of a 3 by 3 table, numbered row by row. Value 5 gives 5 % 3 = 2,
// so 1.0 across, and 5 / 3 = 1, so 0.5 down.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    int a = static_cast<int>(_childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Finds where content starts from the leading edge. With a width of 200, padding of 10 on each
// side, content of 120 and alignment 0.5, the surplus is 60 and the start is 10 + 30 = 40. Content
// that is too large makes the surplus negative, so centred content spills over both ends.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required = requiredSpaceWithoutPadding + (axis == 0 ? _padding.horizontal() : _padding.vertical());
    RectTransform* rt = rectTransform();
    float available = rt ? Axis(rt->rect().size(), axis) : 0;
    float surplus = available - required;
    return (axis == 0 ? _padding.left : _padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    SetAxis(_totalMin, axis, totalMin);
    SetAxis(_totalPreferred, axis, totalPreferred);
    SetAxis(_totalFlexible, axis, totalFlexible);
}

// For children whose size the group does not control: the present size is passed back in, so only
// the position changes.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float scaleFactor) {
    if (!child) return;
    float size = Axis(child->rect().size(), axis);
    SetChildAlongAxis(child, axis, pos, size, scaleFactor);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, float scaleFactor) {
    if (!child) return;
    // Top-left anchoring: x grows to the right of the left edge, y downwards from the top edge.
    Vector2 amin = child->anchorMin(), amax = child->anchorMax();
    // Both anchors take the same value on this axis, and the other axis keeps its own. They are
    // set before the size and position, which are expressed relative to them.
    SetAxis(amin, axis, axis == 0 ? 0.0f : 1.0f);
    SetAxis(amax, axis, axis == 0 ? 0.0f : 1.0f);
    child->SetAnchors(amin, amax);
    Vector2 sd = child->sizeDelta();
    SetAxis(sd, axis, size);
    child->SetSizeDelta(sd);
    Vector2 ap = child->anchoredPosition();
    Vector2 pivot = child->pivot();
    // The position refers to the pivot, so the edge offset is moved by the pivot's share of the
    // scaled size. With pos 10, size 100, scale 1 and pivot (0.5, 0.25), x becomes 60 and y
    // becomes -10 - 75 = -85.
    SetAxis(ap, axis,
            axis == 0 ? pos + size * pivot.x * scaleFactor : -pos - size * (1 - pivot.y) * scaleFactor);
    child->SetAnchoredPosition(ap);
}

// ---- rows and columns -------------------------------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, float& min, float& preferred,
                                                    float& flexible) const {
    // An uncontrolled child reports its present size as both minimum and preferred, so later
    // interpolation between the two leaves it unchanged.
    if (!_control[axis]) {
        min = Axis(child->rect().size(), axis);
        preferred = min;
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(*child, axis);
        preferred = LayoutUtility::GetPreferredSize(*child, axis);
        flexible = LayoutUtility::GetFlexibleSize(*child, axis);
    }
    // Forced expansion gives even an uncontrolled child a share of spare space. Its cell grows,
    // and the child is aligned inside that cell.
    if (_forceExpand[axis]) flexible = std::max(flexible, 1.0f);
}

// Adds up the children's sizes along the run and takes the largest across it. Padding is included
// in the minimum and preferred totals but not in the flexible one.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float padding = static_cast<float>(axis == 0 ? this->padding().horizontal() : this->padding().vertical());
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    bool across = isVertical ^ (axis == 1);  // the axis across the row (or column)
    const auto& children = rectChildren();
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, min, preferred, flexible);
        float scale = _scale[axis] ? ScaleOn(child, axis) : 1;
        if (across) {
            totalMin = std::max(min * scale + padding, totalMin);
            totalPreferred = std::max(preferred * scale + padding, totalPreferred);
            totalFlexible = std::max(flexible * scale, totalFlexible);
        } else {
            totalMin += min * scale + _spacing;
            totalPreferred += preferred * scale + _spacing;
            totalFlexible += flexible * scale;
        }
    }
    // The loop adds a gap after each child, so the last one is taken off: three children of 50
    // with spacing 10 give 180 - 10 = 170. With no children there is no gap to remove.
    if (!across && !children.empty()) {
        totalMin -= _spacing;
        totalPreferred -= _spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Uses the totals stored by CalcAlongAxis for the same axis, so that pass must have run first.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    float size = Axis(rt->rect().size(), axis);
    bool across = isVertical ^ (axis == 1);
    float alignment = GetAlignmentOnAxis(axis);
    float paddingOnAxis = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    const auto& children = rectChildren();
    int count = static_cast<int>(children.size());
    // Reversal changes only the order of reading; positions are still handed out from the leading
    // edge.
    auto childAt = [&](int i) { return children[static_cast<size_t>(_reverse ? count - 1 - i : i)]; };

    if (across) {
        float inner = size - paddingOnAxis;
        for (int i = 0; i < count; ++i) {
            RectTransform* child = childAt(i);
            float min, preferred, flexible;
            GetChildSizes(child, axis, min, preferred, flexible);
            float scale = _scale[axis] ? ScaleOn(child, axis) : 1;
            // A flexible child may fill the inner space, others stop at their preferred size. With
            // 180 inside, minimum 40 and preferred 100, the result is 180 or 100. With only 30
            // inside, both stay at 40 and overflow.
            float required = Mathf::Clamp(inner, min, flexible > 0 ? size : preferred);
            float start = GetStartOffset(axis, required * scale);
            if (_control[axis]) {
                SetChildAlongAxis(child, axis, start, required, scale);
            } else {
                float offsetInCell = (required - Axis(child->rect().size(), axis)) * alignment;
                SetChildAlongAxis(child, axis, start + offsetInCell, scale);
            }
        }
        return;
    }

    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float flexibleMultiplier = 0;
    float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // With no flexible child, spare space moves the whole run by the alignment. Padding is
        // subtracted from the total because GetStartOffset adds it again.
        if (GetTotalFlexibleSize(axis) == 0) pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - paddingOnAxis);
        else flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    float minMaxLerp = 0;
    // Says how far between minimum and preferred the children can go: size 150 with totals of 100
    // and 200 gives 0.5. Equal totals are skipped to avoid dividing by zero. Below the minimum it
    // stays 0, and the run overflows.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    for (int i = 0; i < count; ++i) {
        RectTransform* child = childAt(i);
        float min, preferred, flexible;
        GetChildSizes(child, axis, min, preferred, flexible);
        float scale = _scale[axis] ? ScaleOn(child, axis) : 1;
        // With a minimum of 40, a preferred size of 80 and a factor of 0.5, the child gets 60
        // before any flexible share.
        float childSize = Mathf::LerpUnclamped(min, preferred, minMaxLerp) + flexible * flexibleMultiplier;
        if (_control[axis]) {
            SetChildAlongAxis(child, axis, pos, childSize, scale);
        } else {
            // The child keeps its own size and is aligned in its cell: a 40 wide child in a 100
            // wide cell moves by 30 when centred.
            float offsetInCell = (childSize - Axis(child->rect().size(), axis)) * alignment;
            SetChildAlongAxis(child, axis, pos + offsetInCell, scale);
        }
        // The step uses the scaled size, matching how the totals were measured.
        pos += childSize * scale + _spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
// Reuses the child list from the horizontal pass. Axis 1 lies across a row, so the tallest child
// decides the height.
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    // Passing true swaps the roles of the axes: the widest child sets a column's width, and the
    // heights add up.
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

// ---- grids ------------------------------------------------------------------------------------------

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int count = static_cast<int>(rectChildren().size());
    int minColumns = 0, preferredColumns = 0;
    if (_constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = _constraintCount;
    } else if (_constraint == Constraint::FixedRowCount) {
        // Division rounded up, so a partly filled column counts: 7 children in 3 rows need (7 + 2)
        // / 3 = 3 columns.
        minColumns = preferredColumns = (count + _constraintCount - 1) / _constraintCount;
    } else {
        minColumns = 1;
        // Prefers a roughly square grid, while one column is the least it accepts: 7 children have
        // a root of about 2.65, so 3 columns.
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    float pad = static_cast<float>(padding().horizontal());
    // Each column brings a gap and the last is taken off: padding 20, cells of 100, spacing 10 and
    // 3 columns give 20 + 330 - 10 = 340. The -1 reports no flexible size.
    SetLayoutInputForAxis(pad + (_cellSize.x + _spacing.x) * minColumns - _spacing.x,
                          pad + (_cellSize.x + _spacing.x) * preferredColumns - _spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    int count = static_cast<int>(rectChildren().size());
    int minRows = 0;
    if (_constraint == Constraint::FixedColumnCount) {
        minRows = (count + _constraintCount - 1) / _constraintCount;
    } else if (_constraint == Constraint::FixedRowCount) {
        minRows = _constraintCount;
    } else {
        RectTransform* rt = rectTransform();
        // The row count follows from the present width, so the width has to be settled before this
        // pass for the height to match.
        float width = rt ? rt->rect().width : 0;
        // Adding one spacing makes up for the missing gap after the last column, and 0.001 keeps
        // rounding from losing a column that just fits. Width 310, padding 20, cells of 90 and
        // spacing 10 give 300.001 / 100, so 3. At least 1 is needed because the next line divides
        // by it.
        int cellCountX = std::max(1, static_cast<int>(std::floor((width - padding().horizontal() + _spacing.x + 0.001f) /
                                                                 (_cellSize.x + _spacing.x))));
        minRows = (count + cellCountX - 1) / cellCountX;
    }
    float space = padding().vertical() + (_cellSize.y + _spacing.y) * minRows - _spacing.y;
    SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& children = rectChildren();
    int count = static_cast<int>(children.size());
    if (axis == 0) {
        // Sizes first; the vertical pass places the cells once both sizes are known.
        for (RectTransform* child : children) {
            child->SetAnchors({0, 1}, {0, 1});
            child->SetSizeDelta(_cellSize);
        }
        return;
    }
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Vector2 size = rt->rect().size();
    int cellCountX = 1, cellCountY = 1;
    if (_constraint == Constraint::FixedColumnCount) {
        cellCountX = _constraintCount;
        if (count > cellCountX) cellCountY = (count + cellCountX - 1) / cellCountX;
    } else if (_constraint == Constraint::FixedRowCount) {
        cellCountY = _constraintCount;
        if (count > cellCountY) cellCountX = (count + cellCountY - 1) / cellCountY;
    } else {
        // A cell step of zero or less would break the division, so the number of columns is left
        // unbounded here and cut to the child count below.
        cellCountX = _cellSize.x + _spacing.x <= 0
                         ? INT_MAX
                         : std::max(1, static_cast<int>(std::floor((size.x - padding().horizontal() + _spacing.x + 0.001f) /
                                                                   (_cellSize.x + _spacing.x))));
        cellCountY = _cellSize.y + _spacing.y <= 0
                         ? INT_MAX
                         : std::max(1, static_cast<int>(std::floor((size.y - padding().vertical() + _spacing.y + 0.001f) /
                                                                   (_cellSize.y + _spacing.y))));
    }
    // Splits the corner into two flags: values 1 and 3 mirror x, values 2 and 3 mirror y.
    int cornerX = static_cast<int>(_startCorner) % 2;
    int cornerY = static_cast<int>(_startCorner) / 2;
    int perMainAxis, actualX, actualY;
    // Must come before the clamps, whose upper bound would be 0 with a lower bound of 1, which
    // std::clamp does not allow.
    if (count == 0) return;
    if (_startAxis == Axis::Horizontal) {
        perMainAxis = cellCountX;
        // Only cells in use count towards the block: 2 children in a grid with room for 5 columns
        // make it 2 wide, so alignment centres what is visible.
        actualX = std::clamp(cellCountX, 1, count);
        actualY = std::clamp(cellCountY, 1, (count + perMainAxis - 1) / perMainAxis);
    } else {
        perMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, count);
        actualX = std::clamp(cellCountX, 1, (count + perMainAxis - 1) / perMainAxis);
    }
    // n cells have n - 1 gaps between them: 3 cells of 100 with spacing 10 take 320.
    Vector2 required{actualX * _cellSize.x + (actualX - 1) * _spacing.x, actualY * _cellSize.y + (actualY - 1) * _spacing.y};
    Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
    for (int i = 0; i < count; ++i) {
        int px, py;
        // The start axis decides which index runs fastest. With 3 per line, child 5 lands in
        // column 2, row 1 when filling rows, and in column 1, row 2 when filling columns.
        if (_startAxis == Axis::Horizontal) {
            px = i % perMainAxis;
            py = i / perMainAxis;
        } else {
            px = i / perMainAxis;
            py = i % perMainAxis;
        }
        // Mirrors within the used cells, so in a block 3 wide the first child goes to column 2.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        RectTransform* child = children[static_cast<size_t>(i)];
        SetChildAlongAxis(child, 0, start.x + (_cellSize.x + _spacing.x) * px, _cellSize.x, 1);
        SetChildAlongAxis(child, 1, start.y + (_cellSize.y + _spacing.y) * py, _cellSize.y, 1);
    }
}

// ---- content size fitter ------------------------------------------------------------------------------

void ContentSizeFitter::Awake() { RectTransform::Ensure(gameObject()); }

void ContentSizeFitter::OnEnable() {
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    _fit[0] = m;
    // OnEnable is called for its effect of marking the rectangle for a rebuild; the new mode is
    // stored first.
    OnEnable();
}
void ContentSizeFitter::SetVerticalFit(FitMode m) {
    _fit[1] = m;
    OnEnable();
}

// Resizes one axis of the object's own rectangle to what its components report, so those must have
// been measured on that axis beforehand. Unconstrained leaves the size as it is. Any mode other
// than MinSize takes the preferred size.
void ContentSizeFitter::Fit(int axis) {
    if (_fit[axis] == FitMode::Unconstrained) return;
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    float size = _fit[axis] == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
    rt->SetSizeWithCurrentAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, size);
}

}  // namespace vask
