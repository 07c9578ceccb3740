// Anchored rectangles: placement from anchors, pivot and offsets, canvas scaling, point conversion
// and size-change callbacks.
#include "UiTestSupport.h"
#include "engine/ui/UiTweens.h"

namespace vask::test {

// Checks where anchored rectangles land and how they react to change, against numbers worked out
// by hand. Most of them hang under the fixture's canvas, where one unit is one pixel and the
// origin is the lower-left corner, so anchor arithmetic gives screen pixels directly. Placement is
// read straight after the setters, while size callbacks and tweens show only once frames have been
// stepped.
class RectTransformTest : public UiTest {};

TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangle) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect screen;  // the world (screen) box of the corners
    };
    // In the stretched case the anchors span 1280 x 720 and the negative size delta trims that to
    // 1240 x 660. The centre pivot moves from (640, 360) to (630, 350), and taking off half the
    // size gives the corner (10, 20).
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {540, 310, 200, 100}},
        {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1170, 650, 100, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {-40, -60}, {10, 20, 1240, 660}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 15}, {-100, 80}, {50, 15, 1180, 80}},
        {"left column, pivot left", {0, 0}, {0, 1}, {0, 0.5f}, {30, 0}, {120, -200}, {30, 100, 120, 520}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = UiFactory::CreateRect(c.name, root());
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetAnchoredPosition(c.position);
        rt->SetSizeDelta(c.size);
        EXPECT_TRUE(RectNear(rt->WorldRect(), c.screen));
        EXPECT_NEAR(rt->rect().width, c.screen.width, 1e-3f);
        // With the pivot on the right edge, as in the top right case, local x starts at -100 and
        // ends at 0.
        EXPECT_NEAR(rt->rect().x, -c.pivot.x * c.screen.width, 1e-3f) << "local rect is relative to the pivot";
    }
}

TEST_F(RectTransformTest, OffsetsAndSizeDeltaDescribeTheSameRectangle) {
    RectTransform* rt = UiFactory::CreateRect("panel", root());
    rt->SetAnchors({0.2f, 0.1f}, {0.8f, 0.9f});
    // An off-centre pivot, so that an offset calculation which assumed the middle would give wrong
    // numbers below.
    rt->SetPivot({0.25f, 0.75f});
    rt->SetOffsetMin({12, -7});
    rt->SetOffsetMax({-30, 18});
    EXPECT_EQ(rt->offsetMin(), (Vector2{12, -7}));
    EXPECT_EQ(rt->offsetMax(), (Vector2{-30, 18}));
    // Size delta is offsetMax minus offsetMin: -30 - 12 = -42 and 18 - (-7) = 25.
    EXPECT_EQ(rt->sizeDelta(), (Vector2{-42, 25}));
    // Corners sit at the anchors plus the offsets.
    auto c = rt->GetWorldCorners();
    EXPECT_NEAR(c[0].x, 0.2f * 1280 + 12, 1e-3f);
    EXPECT_NEAR(c[0].y, 0.1f * 720 - 7, 1e-3f);
    EXPECT_NEAR(c[2].x, 0.8f * 1280 - 30, 1e-3f);
    EXPECT_NEAR(c[2].y, 0.9f * 720 + 18, 1e-3f);
    // Corner order: bottom-left, top-left, top-right, bottom-right.
    EXPECT_EQ(c[1].x, c[0].x);
    EXPECT_EQ(c[3].y, c[0].y);

    // The right edge lands 20 inside the 1280 wide parent, at 1260, whatever anchors and offsets
    // were set before.
    rt->SetInsetAndSizeFromParentEdge(RectEdge::Right, 20, 300);
    EXPECT_NEAR(rt->WorldRect().xMax(), 1260, 1e-3f);
    EXPECT_NEAR(rt->WorldRect().width, 300, 1e-3f);
}

TEST_F(RectTransformTest, ChildrenFollowParentsThroughScaleAndRotation) {
    RectTransform* parent = UiFactory::CreateRect("parent", root(), {400, 200}, {100, 50});
    RectTransform* child = UiFactory::CreateRect("child", parent, {50, 0});
    // Pinned to the parent's left edge over its full height: the size delta of 0 adds nothing to
    // the parent's 200, and x starts at 740 - 200 = 540.
    child->SetAnchors({0, 0}, {0, 1});
    child->SetPivot({0, 0.5f});
    EXPECT_TRUE(RectNear(child->WorldRect(), {540, 310, 50, 200}));

    // Scaling works about the parent's pivot (740, 410), so the left edge moves from 200 to 400
    // units away, to 340, and the child's own size doubles.
    parent->transform().SetLocalScale({2, 2, 1});
    EXPECT_TRUE(RectNear(child->WorldRect(), {340, 210, 100, 400}));

    // The scale goes back to 1 first, otherwise the turned box would be twice as large.
    parent->transform().SetLocalScale({1, 1, 1});
    parent->transform().SetLocalRotation(90);
    // Turned a quarter anticlockwise about the parent's pivot at (740, 410).
    Rect r = child->WorldRect();
    EXPECT_TRUE(RectNear(r, {640, 210, 200, 50}, 1e-2f));
    Vector2 local;
    // The point is 180 below the parent's pivot, which is -180 along the parent's turned x axis.
    // The child's pivot sits at -200 on that axis, leaving a local x of 20.
    ASSERT_TRUE(child->ScreenPointToLocalPoint({740, 230}, local));
    EXPECT_NEAR(local.x, 20, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
    EXPECT_TRUE(child->ContainsScreenPoint({740, 230}));
    // This point lay on the child's left edge before the turn, so a test against the unrotated box
    // would be wrong.
    EXPECT_FALSE(child->ContainsScreenPoint({540, 330}));
}

TEST_F(RectTransformTest, CanvasScalesFromItsReferenceResolution) {
    struct Case {
        const char* name;
        int w, h;
        float match, scale;
    };
    // At 1600 x 720 the width ratio is 0.833 and the height ratio 0.667. A match of 0 takes the
    // first, 1 the second, and 0.5 their geometric mean, about 0.745.
    const Case cases[] = {
        {"same aspect", 1280, 720, 0.5f, 1280.0f / 1920},
        {"wide, fit width", 1600, 720, 0, 1600.0f / 1920},
        {"wide, fit height", 1600, 720, 1, 720.0f / 1080},
        {"wide, blend", 1600, 720, 0.5f, std::sqrt(1600.0f / 1920 * 720.0f / 1080)},
    };
    Canvas* big = UiFactory::CreateCanvas("ref canvas", {1920, 1080});
    RectTransform* half = UiFactory::CreateRect("half", big->rectTransform(), {960, 540});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen::SetSize(c.w, c.h);
        big->matchWidthOrHeight = c.match;
        // No frame is stepped after the change, so the scale must already follow the new screen
        // size and match value.
        EXPECT_NEAR(big->scale(), c.scale, 1e-4f);
        Rect r = half->WorldRect();
        EXPECT_NEAR(r.width, 960 * c.scale, 1e-2f);
        EXPECT_NEAR(r.center().x, c.w / 2.0f, 1e-2f);
        EXPECT_NEAR(r.center().y, c.h / 2.0f, 1e-2f);
        EXPECT_NEAR(big->canvasSize().x, c.w / c.scale, 1e-2f);
    }
}

TEST_F(RectTransformTest, MovesThroughTheTransformBecomeTheAnchoredPosition) {
    RectTransform* rt = UiFactory::CreateRect("moved", root(), {100, 100});
    rt->SetAnchors({1, 0}, {1, 0});
    rt->SetAnchoredPosition({-100, 100});
    rt->transform().SetPosition({1000, 300, 0});  // world = screen pixels
    // The anchor is the canvas's lower-right corner (1280, 0), so x becomes 1000 - 1280 = -280 and
    // y stays 300.
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{-280, 300}));
    Frames(1);
    EXPECT_EQ(rt->transform().position().x, 1000) << "the UI pass keeps the moved position";
    rt->SetAnchoredPosition({-50, 50});
    EXPECT_EQ(rt->transform().position(), (Vector3{1230, 50, 0}));
}

TEST_F(RectTransformTest, SizeChangedFiresOncePerChange) {
    RectTransform* stretched = UiFactory::CreateRect("stretched", root());
    stretched->StretchToParent();
    RectTransform* fixed = UiFactory::CreateRect("fixed", root(), {100, 100});
    int stretchedCalls = 0, fixedCalls = 0;
    stretched->onSizeChanged.AddListener([&] { ++stretchedCalls; });
    fixed->onSizeChanged.AddListener([&] { ++fixedCalls; });
    Frames(3);
    EXPECT_EQ(stretchedCalls, 0);

    Screen::SetSize(1000, 720);  // the canvas narrows; the stretched child follows
    Frames(3);
    EXPECT_EQ(stretchedCalls, 1);
    // Compared with the canvas and not with 1000, because the canvas scale changes along with the
    // screen width.
    EXPECT_NEAR(stretched->rect().width, canvas->canvasSize().x, 1e-3f);
    EXPECT_EQ(fixedCalls, 0);

    fixed->SetSizeDelta({120, 100});
    fixed->SetSizeDelta({130, 100});
    Frames(2);
    EXPECT_EQ(fixedCalls, 1) << "two changes in one frame are reported once";
}

TEST_F(RectTransformTest, UiTweensMoveRectanglesAndFadeGroupsUntilKilled) {
    Image* panel = Box("panel", {0, -400}, {200, 100});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    // The three tweens have different targets: the rectangle, the group and the image. That is
    // what lets the kill below stop one and leave two running.
    UiTweens::AnchorPos(*panel->rectTransform(), {0, 0}, 0.5f).SetEase(Ease::Linear);
    UiTweens::Fade(*group, 0.0f, 0.5f).SetEase(Ease::Linear);
    UiTweens::ColorTo(*panel, Color::Red(), 0.5f);
    Frames(16);  // the tweens start on the frame after they are made: 0.25 s in
    // Halfway from -400 to 0. One frame moves about 13 units, so the tolerance forgives a start
    // one frame early or late.
    EXPECT_NEAR(panel->rectTransform()->anchoredPosition().y, -200, 15);
    EXPECT_NEAR(group->alpha(), 0.5f, 0.04f);
    EXPECT_EQ(Tweens::Kill(panel->rectTransform()), 1);
    float stopped = panel->rectTransform()->anchoredPosition().y;
    // Thirty frames are half a second, longer than the quarter second the remaining tweens still
    // need.
    Frames(30);
    EXPECT_EQ(panel->rectTransform()->anchoredPosition().y, stopped);
    EXPECT_EQ(group->alpha(), 0) << "the fade ran on";
    EXPECT_EQ(panel->color, Color::Red());
}

}  // namespace vask::test
