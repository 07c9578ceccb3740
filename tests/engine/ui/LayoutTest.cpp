// Layout groups: rows, columns and grids with padding, spacing, alignment and layout elements; nested
// layouts and content fitting; rebuilds only when something changed.
#include "UiTestSupport.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"

namespace vask::test {

// Builds layout groups under the canvas root, lets them run through frames or a forced rebuild,
// and compares the children's places and sizes with numbers worked out by hand. Children get their
// wishes through layout elements, and positions are measured from the parent's top-left corner, so
// expected values can be added up from padding, sizes and spacing. The last test counts rebuilds
// instead, checking that settled layouts cost nothing and that changes made together share one
// rebuild.
class LayoutTest : public UiTest {
protected:
    // A parent at the canvas centre with children of the given preferred widths (and min / flexible).
    struct Child {
        // With flexible at -1 a child takes no share of spare room and keeps its preferred size;
        // positive values share the room in proportion.
        float min = 0, preferred = 100, flexible = -1;
    };
    RectTransform* MakeParent(Vector2 size) { return UiFactory::CreateRect("group", root(), size); }
    // Sets the wishes for one axis only, the one the group stacks along. Children are returned in
    // the order they were created, which is also their order in the layout.
    std::vector<RectTransform*> AddChildren(RectTransform* parent, const std::vector<Child>& kids, bool vertical) {
        std::vector<RectTransform*> out;
        for (size_t i = 0; i < kids.size(); ++i) {
            RectTransform* c = UiFactory::CreateRect("child" + std::to_string(i), parent, {30, 30});
            auto* e = c->gameObject()->AddComponent<LayoutElement>();
            if (vertical) {
                e->SetMinHeight(kids[i].min);
                e->SetPreferredHeight(kids[i].preferred);
                e->SetFlexibleHeight(kids[i].flexible);
            } else {
                e->SetMinWidth(kids[i].min);
                e->SetPreferredWidth(kids[i].preferred);
                e->SetFlexibleWidth(kids[i].flexible);
            }
            out.push_back(c);
        }
        return out;
    }
    // Position of a child's top-left corner from the parent's top-left corner (x right, y down).
    static Vector2 FromTopLeft(RectTransform* parent, RectTransform* child) {
        // World y grows upwards, so the vertical distance is the parent's top minus the child's
        // top. With tops at 400 and 392 the child lies 8 down.
        Rect p = parent->WorldRect(), c = child->WorldRect();
        return {c.xMin() - p.xMin(), p.yMax() - c.yMax()};
    }
};

TEST_F(LayoutTest, HorizontalGroupDistributesWidth) {
    struct Case {
        const char* name;
        float width;
        std::vector<Child> kids;
        TextAnchor alignment;
        bool reverse;
        std::vector<float> xs, widths;
    };
    // At width 500, padding and spacing leave 460, and the preferred widths use 230 of it.
    // Centring moves the row by half the remaining 230, so it starts at 10 + 115 = 125; the
    // flexible child instead grows to 50 + 230 = 280. At width 150 only 110 is left, between the
    // 60 of the minimums and the 300 preferred, so each child gets 20 + 80 * 50 / 240 = 36.6667.
    // Reversed, the last child comes first: 10, then 100, then 160.
    const Case cases[] = {
        {"preferred sizes, left aligned", 500, {{0, 100}, {0, 50}, {0, 80}}, TextAnchor::UpperLeft, false,
         {10, 120, 180}, {100, 50, 80}},
        {"centred leftover", 500, {{0, 100}, {0, 50}, {0, 80}}, TextAnchor::MiddleCenter, false,
         {125, 235, 295}, {100, 50, 80}},
        {"flexible child takes the rest", 500, {{0, 100}, {0, 50, 1}, {0, 80}}, TextAnchor::UpperLeft, false,
         {10, 120, 410}, {100, 280, 80}},
        {"too narrow: between min and preferred", 150, {{20, 100}, {20, 100}, {20, 100}}, TextAnchor::UpperLeft,
         false, {10, 56.6667f, 103.3333f}, {36.6667f, 36.6667f, 36.6667f}},
        {"reversed", 500, {{0, 100}, {0, 50}, {0, 80}}, TextAnchor::UpperLeft, true, {160, 100, 10}, {100, 50, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* parent = MakeParent({c.width, 100});
        auto* group = parent->gameObject()->AddComponent<HorizontalLayoutGroup>();
        group->SetPadding({10, 10, 5, 5});
        group->SetSpacing(10);
        group->SetChildForceExpandWidth(false);
        group->SetChildAlignment(c.alignment);
        group->SetReverseArrangement(c.reverse);
        auto kids = AddChildren(parent, c.kids, false);
        Frames(1);
        for (size_t i = 0; i < kids.size(); ++i) {
            Vector2 at = FromTopLeft(parent, kids[i]);
            EXPECT_NEAR(at.x, c.xs[i], 1e-3f) << "child " << i;
            EXPECT_NEAR(kids[i]->rect().width, c.widths[i], 1e-3f) << "child " << i;
            // Heights are controlled and expanded: the full inner height below the top padding.
            EXPECT_NEAR(at.y, 5, 1e-3f);
            EXPECT_NEAR(kids[i]->rect().height, 90, 1e-3f);
        }
        Object::Destroy(parent->gameObject());
        // The frame lets the destruction take effect before the next case builds its own group.
        Frames(1);
    }
}

TEST_F(LayoutTest, VerticalGroupStacksFromTheTop) {
    RectTransform* parent = MakeParent({300, 400});
    auto* group = parent->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the top 8 is the first child's y, and the right 6
    // enters the x checked at the end.
    group->SetPadding({4, 6, 8, 12});
    group->SetSpacing(5);
    group->SetChildControlWidth(false);  // widths stay the children's own
    group->SetChildForceExpandHeight(false);
    group->SetChildAlignment(TextAnchor::UpperRight);
    auto kids = AddChildren(parent, {{0, 60}, {0, 40, 2}, {0, 20, 1}}, true);
    // The width of 100 stays because the group does not control widths, while the height of 30
    // gives way to the preferred 60.
    kids[0]->SetSizeDelta({100, 30});
    Frames(1);
    // Space left: 400 - 20 padding - 10 spacing - 120 preferred = 250, split 2:1.
    const float ys[] = {8, 73, 284.6667f}, hs[] = {60, 206.6667f, 103.3333f};
    // The heights are 60, then 40 + 250 * 2 / 3 = 206.6667, then 20 + 250 / 3 = 103.3333. With
    // gaps of 5 the tops are 8, 8 + 60 + 5 = 73 and 73 + 206.6667 + 5 = 284.6667.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Vector2 at = FromTopLeft(parent, kids[static_cast<size_t>(i)]);
        EXPECT_NEAR(at.y, ys[i], 1e-3f);
        EXPECT_NEAR(kids[static_cast<size_t>(i)]->rect().height, hs[i], 1e-3f);
    }
    // Uncontrolled widths are aligned right inside the padding.
    EXPECT_NEAR(kids[0]->rect().width, 100, 1e-3f);
    EXPECT_NEAR(FromTopLeft(parent, kids[0]).x, 300 - 6 - 100, 1e-3f);
    // The preferred height adds up what the children ask for, not what they were given, so it is
    // 150 although they fill the 400.
    EXPECT_NEAR(group->preferredHeight(), 20 + 10 + 120, 1e-3f);
}

TEST_F(LayoutTest, GridFillsRowsOrColumnsFromAnyCorner) {
    struct Case {
        const char* name;
        GridLayoutGroup::Constraint constraint;
        int count;
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        std::vector<Vector2> cells;  // top-left of each cell from the grid's top-left
    };
    // Flexible ignores the count of 2 and fits as many as it can: three cells and two gaps take
    // 320 of the 340, and a fourth would not fit. Five cells in two columns need three rows, so
    // going down first fills three before moving on. From the lower right the first cell is in
    // column 1 and row 2, at (110, 110): the corner belongs to the block of cells, not to the
    // parent, which is 300 high.
    const Case cases[] = {
        {"flexible: three fit across", GridLayoutGroup::Constraint::Flexible, 2, GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal, {{0, 0}, {110, 0}, {220, 0}, {0, 55}, {110, 55}}},
        {"two columns, down first", GridLayoutGroup::Constraint::FixedColumnCount, 2,
         GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Vertical, {{0, 0}, {0, 55}, {0, 110}, {110, 0}, {110, 55}}},
        {"two columns from the lower right", GridLayoutGroup::Constraint::FixedColumnCount, 2,
         GridLayoutGroup::Corner::LowerRight, GridLayoutGroup::Axis::Horizontal,
         {{110, 110}, {0, 110}, {110, 55}, {0, 55}, {110, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* parent = MakeParent({340, 300});
        auto* grid = parent->gameObject()->AddComponent<GridLayoutGroup>();
        grid->SetCellSize({100, 50});
        grid->SetSpacing({10, 5});
        grid->SetConstraint(c.constraint);
        grid->SetConstraintCount(c.count);
        grid->SetStartCorner(c.corner);
        grid->SetStartAxis(c.axis);
        std::vector<RectTransform*> kids;
        // No size is given to the cells, because the grid sets it from its cell size.
        for (int i = 0; i < 5; ++i) kids.push_back(UiFactory::CreateRect("cell" + std::to_string(i), parent));
        LayoutRebuilder::ForceRebuildLayoutImmediate(parent);  // no frame needed
        for (size_t i = 0; i < kids.size(); ++i) {
            Vector2 at = FromTopLeft(parent, kids[i]);
            EXPECT_NEAR(at.x, c.cells[i].x, 1e-3f) << "cell " << i;
            EXPECT_NEAR(at.y, c.cells[i].y, 1e-3f) << "cell " << i;
            EXPECT_EQ(kids[i]->rect().size(), (Vector2{100, 50}));
        }
        Object::Destroy(parent->gameObject());
        Frames(1);
    }
}

TEST_F(LayoutTest, NestedGroupsAndFitterSizeToContent) {
    // A column of rows; the column fits its height to the rows, each row to its children.
    RectTransform* column = MakeParent({400, 10});
    auto* v = column->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->SetSpacing(10);
    v->SetChildForceExpandHeight(false);
    auto* fitter = column->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    std::vector<RectTransform*> rows;
    for (int r = 0; r < 3; ++r) {
        RectTransform* row = UiFactory::CreateRect("row" + std::to_string(r), column);
        auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        h->SetPadding({0, 0, 5, 5});
        AddChildren(row, {{0, 50}, {0, 50}}, false);
        // AddChildren has set only widths here, so the heights that decide the row's own height
        // are added separately. The row adds 5 above and 5 below: 40 becomes 50.
        for (Transform* t : row->transform().children())
            t->gameObject()->GetComponent<LayoutElement>()->SetPreferredHeight(40.0f + 10 * r);
        rows.push_back(row);
    }
    Frames(1);
    // Row heights 50, 60, 70 (children plus padding), spacing 10 twice.
    EXPECT_NEAR(column->rect().height, 50 + 60 + 70 + 20, 1e-3f);
    EXPECT_NEAR(FromTopLeft(column, rows[2]).y, 50 + 60 + 20, 1e-3f);
    EXPECT_NEAR(rows[1]->rect().width, 400, 1e-3f) << "rows are expanded to the column's width";

    // A child that ignores layout keeps its own place.
    RectTransform* badge = UiFactory::CreateRect("badge", column, {20, 20}, {150, 0});
    // If the badge were laid out, one more gap of 10 would already push the column past 200.
    badge->gameObject()->AddComponent<LayoutElement>()->SetIgnoreLayout(true);
    Frames(1);
    EXPECT_NEAR(column->rect().height, 200, 1e-3f);
    EXPECT_EQ(badge->anchoredPosition(), (Vector2{150, 0}));

    // Hiding a row shrinks the column on the next pass.
    rows[0]->gameObject()->SetActive(false);
    Frames(1);
    // A hidden row takes one gap with it as well as its height, so two rows and a single gap
    // remain.
    EXPECT_NEAR(column->rect().height, 60 + 70 + 10, 1e-3f);
}

TEST_F(LayoutTest, CleanLayoutsAreNotRebuiltEveryFrame) {
    RectTransform* parent = MakeParent({500, 100});
    auto* group = parent->gameObject()->AddComponent<HorizontalLayoutGroup>();
    auto kids = AddChildren(parent, {{0, 100}, {0, 100}}, false);
    Frames(2);
    // The count keeps growing, so later checks compare against this value, taken once the first
    // layout has settled.
    int settled = LayoutRebuilder::rebuildCount();
    Frames(10);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), settled);

    // Each kind of change costs one rebuild in the next UI pass, however often it is made.
    kids[0]->gameObject()->GetComponent<LayoutElement>()->SetPreferredWidth(150);
    kids[0]->gameObject()->GetComponent<LayoutElement>()->SetPreferredWidth(160);
    group->SetSpacing(4);
    // Three changes on two components share one rebuild, and the extra frames show that none
    // follows it.
    Frames(3);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), settled + 1);

    // The new child has no layout element, yet it still counts as a child of the group and makes
    // the layout dirty.
    UiFactory::CreateRect("late child", parent);
    Frames(3);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), settled + 2);
    EXPECT_EQ(group->rectChildren().size(), 3u);

    // Order alone decides the places in a row, so moving a sibling has to trigger a rebuild even
    // though no size changed.
    kids[1]->transform().SetAsFirstSibling();
    Frames(3);
    EXPECT_EQ(LayoutRebuilder::rebuildCount(), settled + 3);
    EXPECT_LT(kids[1]->WorldRect().x, kids[0]->WorldRect().x);
}

}  // namespace vask::test
