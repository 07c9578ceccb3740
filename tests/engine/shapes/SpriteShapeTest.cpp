// Shapes: the triangulator covers exactly the outline, splines tessellate as their tangents say, and
// a shape's fill, edge band and collider follow its spline and profile.
#include <cmath>
#include <random>

#include "TestSupport.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/shapes/Triangulator.h"

namespace vask::test {

namespace {
// Sum of the triangles' areas; every triangle must wind counter-clockwise.
double TriangleArea(std::span<const Vector2> pts, const std::vector<uint32_t>& tris, bool* allCcw = nullptr) {
    double total = 0;
    if (allCcw) *allCcw = true;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vector2 a = pts[tris[i]], b = pts[tris[i + 1]], c = pts[tris[i + 2]];
        // Twice the signed area, positive for counter-clockwise order: (0,0), (1,0), (1,1) gives 1
        // * 1 - 0 * 1 = 1. Widening to double before subtracting keeps thin triangles of large
        // outlines accurate.
        double area2 = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                       (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
        // A triangle of no area fails too, not just a clockwise one.
        if (area2 <= 0 && allCcw) *allCcw = false;
        // The sum keeps its sign, so a flipped triangle lowers the total instead of hiding in it.
        total += area2 / 2;
    }
    return total;
}

// Adds up absolute areas and drops z, so winding does not matter here. Where triangles overlap,
// the shared part is counted once for each of them, which the square-cut corner check below relies
// on.
double MeshArea(const Mesh& m) {
    std::vector<Vector2> pts;
    for (const Vector3& v : m.vertices) pts.push_back(v);
    double total = 0;
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        Vector2 a = pts[m.triangles[i]], b = pts[m.triangles[i + 1]], c = pts[m.triangles[i + 2]];
        total += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
    }
    return total;
}

std::vector<Vector2> Reversed(std::vector<Vector2> v) {
    std::reverse(v.begin(), v.end());
    return v;
}
}  // namespace

TEST(Triangulator, TrianglesCoverExactlyTheOutline) {
    struct Case {
        const char* name;
        std::vector<Vector2> outline;
        size_t triangles;  // expected count; 0 = do not check
    };
    // A simple outline of n corners splits into n - 2 triangles: the L's six give 4 and the
    // octalinear coast's eight give 6. The repeated points reduce to four distinct corners and so
    // give 2.
    const std::vector<Case> cases = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2},
        {"concave L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4},
        {"clockwise L", Reversed({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}), 4},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 0},
        {"points on straight edges", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, 0},
        {"repeated points", {{0, 0}, {0, 0}, {3, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}, 2},
        {"octalinear coast", {{0, 0}, {4, 0}, {6, 2}, {6, 3}, {3, 6}, {1, 6}, {1, 3}, {0, 2}}, 6},
        // Two rooms touching at one vertex, as a traced outline can.
        {"pinched", {{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}, {0, 2}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> tris;
        EXPECT_TRUE(TriangulatePolygon(c.outline, tris)) << c.name;
        bool ccw = false;
        double area = TriangleArea(c.outline, tris, &ccw);
        // PolygonArea2 is twice the area with a sign. The absolute value lets the clockwise L
        // share this check, as its triangles must still come out counter-clockwise.
        EXPECT_NEAR(area, std::fabs(PolygonArea2(c.outline)) / 2, 1e-6) << c.name;
        EXPECT_TRUE(ccw) << c.name;
        if (c.triangles) {
            EXPECT_EQ(tris.size() / 3, c.triangles) << c.name;
        }
    }
}

TEST(Triangulator, NoAreaGivesNoTriangles) {
    // No points, two points, three on one line, and one point three times: each must return false
    // and leave the index list empty.
    const std::vector<std::vector<Vector2>> flat = {{}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 0}, {2, 0}}, {{1, 1}, {1, 1}, {1, 1}}};
    for (const auto& outline : flat) {
        std::vector<uint32_t> tris;
        EXPECT_FALSE(TriangulatePolygon(outline, tris));
        EXPECT_TRUE(tris.empty());
    }
}

TEST(Triangulator, LargeJaggedOutlinesAreCoveredExactly) {
    // Star-shaped outlines of random radii: deeply concave, thousands of points.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> radius(2, 40);
    for (int n : {17, 400, 5000}) {
        std::vector<Vector2> outline;
        for (int i = 0; i < n; ++i) {
            // The angles rise evenly round the origin, so however the radius jumps the outline
            // never crosses itself and runs counter-clockwise. That is why the expected area below
            // needs no absolute value.
            float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n), r = radius(rng);
            outline.push_back({std::cos(a) * r, std::sin(a) * r});
        }
        std::vector<uint32_t> tris;
        EXPECT_TRUE(TriangulatePolygon(outline, tris)) << n;
        bool ccw = false;
        // The tolerance grows with the number of points, because rounding adds up over more
        // triangles: 0.017 for 17 points, 5 for 5000.
        EXPECT_NEAR(TriangleArea(outline, tris, &ccw), PolygonArea2(outline) / 2, 1e-3 * n) << n;
        EXPECT_TRUE(ccw) << n;
    }
}

TEST(Triangulator, CrossingOutlineStillFinishesAndSaysSo) {
    const std::vector<Vector2> bowtie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {-1, 1}};
    std::vector<uint32_t> tris;
    // The result is ignored on purpose, since a crossing outline has no single right area; what
    // counts is that the call ends and leaves whole triangles.
    TriangulatePolygon(bowtie, tris);  // must return, whatever it cuts
    EXPECT_EQ(tris.size() % 3, 0u);
}

TEST(SplineTessellation, TangentsDecideWhereSamplesGo) {
    Spline s;
    for (Vector3 p : {Vector3{0, 0}, Vector3{4, 0}, Vector3{4, 4}, Vector3{0, 4}}) s.InsertPointAt(s.GetPointCount(), p);
    EXPECT_EQ(TessellateSpline(s, 8).size(), 4u) << "linear points: the control points only";

    // A continuous point bends the two segments beside it; tangents along the edge keep it straight.
    s.SetTangentMode(1, ShapeTangentMode::Continuous);
    s.SetLeftTangent(1, {-1, -1});
    s.SetRightTangent(1, {1, 1});
    auto bent = TessellateSpline(s, 8);
    // Detail 8 cuts a curved segment into 8 parts, which adds 7 samples between its ends. Point 1
    // bends the segments on both sides, so 4 + 14 = 18.
    EXPECT_EQ(bent.size(), 4u + 2 * 7);
    EXPECT_FALSE(bent[1].corner) << "samples inside a curve are never corners";
    EXPECT_TRUE(bent[0].corner);
    // The point sits at (4,0); its left tangent now aims at (0,0) and its right one at (4,4), so
    // both segments are straight and add no samples although the mode is still continuous.
    s.SetLeftTangent(1, {-1, 0});
    s.SetRightTangent(1, {0, 1});
    EXPECT_EQ(TessellateSpline(s, 8).size(), 4u);

    // Open: no segment from the last point back to the first.
    s.SetTangentMode(0, ShapeTangentMode::Continuous);
    s.SetLeftTangent(0, {1, -1});
    s.SetRightTangent(0, {1, 1});
    // Point 0 now bends the closing segment and the first one, each adding 3 samples at detail 4,
    // for 10 in all. Point 1 keeps its straight tangents and adds none.
    EXPECT_EQ(TessellateSpline(s, 4).size(), 4u + 2 * 3);
    s.isOpenEnded = true;
    // Opening the spline drops the closing segment and its 3 samples, leaving 7.
    EXPECT_EQ(TessellateSpline(s, 4).size(), 4u + 3);
}

class SpriteShapeTest : public EngineTest {
protected:
    // Builds a shape without refreshing it, so a test can still change the controller or spline
    // before the first meshes are made. Points go in at rising indices, which keeps their order.
    SpriteShapeController* MakeShape(const std::vector<Vector3>& points, float edgeWidth, bool open = false) {
        GameObject* go = GameObject::Create("Shape");
        go->AddComponent<SpriteShapeRenderer>();
        auto* c = go->AddComponent<SpriteShapeController>();
        profile.fillColor = {0.2f, 0.6f, 0.3f, 1};
        profile.edgeColor = {0.9f, 0.8f, 0.5f, 1};
        profile.edgeWidth = edgeWidth;
        c->spriteShape = &profile;
        c->spline().isOpenEnded = open;
        for (size_t i = 0; i < points.size(); ++i) c->spline().InsertPointAt(static_cast<int>(i), points[i]);
        return c;
    }
    // Controllers point at this one profile, so a later edit here reaches a shape already made
    // once it is refreshed.
    SpriteShapeProfile profile;
};

TEST_F(SpriteShapeTest, FillAreaEqualsTheOutlineAreaAndFeedsTheRenderer) {
    // An octalinear coast with a bay, and the same outline rounded by continuous corners.
    std::vector<Vector3> coast = {{0, 0}, {6, 0}, {8, 2}, {8, 5}, {5, 5}, {5, 3}, {3, 3}, {3, 6}, {0, 6}};
    auto* c = MakeShape(coast, 0.2f);
    c->RefreshSpriteShape();
    std::vector<Vector2> flat(coast.begin(), coast.end());
    // The coast runs counter-clockwise and encloses 37 square units, so the signed area can be
    // used as it is.
    EXPECT_NEAR(MeshArea(*c->fillMesh()), PolygonArea2(flat) / 2, 1e-4);
    EXPECT_TRUE(c->fillIsClean());
    auto* r = c->GetComponent<SpriteShapeRenderer>();
    // The renderer must hold the controller's own meshes, not equal copies.
    EXPECT_EQ(r->mesh, c->fillMesh());
    EXPECT_EQ(r->edgeMesh, c->edgeMesh());
    EXPECT_EQ(c->fillMesh()->colors.front(), (Color{0.2f, 0.6f, 0.3f, 1}));

    for (int i = 0; i < c->spline().GetPointCount(); ++i) {
        c->spline().SetTangentMode(i, ShapeTangentMode::Continuous);
        Vector2 prev = c->spline().GetPosition((i + 8) % 9), next = c->spline().GetPosition((i + 1) % 9);
        Vector2 here = c->spline().GetPosition(i);
        // The tangents lie along the line between the two neighbours and point in opposite
        // directions, so the curve passes through each corner without a kink.
        Vector2 along = (next - prev).Normalized() * 0.4f;
        c->spline().SetLeftTangent(i, Vector3(-along));
        c->spline().SetRightTangent(i, Vector3(along));
        (void)here;
    }
    c->splineDetail = 6;
    c->RefreshSpriteShape();
    // All nine sides are curved now; detail 6 adds 5 samples to each, giving 54.
    EXPECT_EQ(c->outline().size(), 9u + 9 * 5);
    // Rounding changes the area, so the mesh is compared with the tessellated outline rather than
    // the control points.
    EXPECT_NEAR(MeshArea(*c->fillMesh()), PolygonArea2(c->outline()) / 2, 1e-3);
}

TEST_F(SpriteShapeTest, EdgeBandIsCentredOnTheOutlineAndScaledByHeight) {
    auto* c = MakeShape({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0.5f);
    c->RefreshSpriteShape();
    // Mitred corners: the band is the ring between squares of side 4.5 and 3.5.
    EXPECT_NEAR(MeshArea(*c->edgeMesh()), 4.5 * 4.5 - 3.5 * 3.5, 1e-4);
    EXPECT_EQ(c->edgeMesh()->colors.front(), (Color{0.9f, 0.8f, 0.5f, 1}));
    // Height 0 everywhere: no band width at all.
    for (int i = 0; i < 4; ++i) c->spline().SetHeight(i, 0);
    c->RefreshSpriteShape();
    EXPECT_NEAR(MeshArea(*c->edgeMesh()), 0, 1e-6);
    // Corners off: cut square.
    for (int i = 0; i < 4; ++i) c->spline().SetHeight(i, 1), c->spline().SetCorner(i, false);
    c->RefreshSpriteShape();
    // The quads make 8. Each wedge is a right triangle with both legs 0.25, half the band's width,
    // so eight of them add 0.25. Neighbouring quads overlap on the inner side of a corner, and
    // MeshArea counts that overlap twice.
    EXPECT_NEAR(MeshArea(*c->edgeMesh()), 4 * (4 * 0.5) + 8 * (0.25 * 0.25 / 2), 1e-4)
        << "four quads that stop at the corners, and a wedge either side of each corner";

    // No edge width: no band.
    profile.edgeWidth = 0;
    c->RefreshSpriteShape();
    EXPECT_TRUE(c->edgeMesh()->triangles.empty());
}

TEST_F(SpriteShapeTest, OpenSplineHasABandButNoFill) {
    auto* c = MakeShape({{0, 0}, {4, 0}, {4, 3}}, 0.2f, true);
    c->RefreshSpriteShape();
    EXPECT_TRUE(c->fillMesh()->triangles.empty());
    // The sides are 4 and 3 long, so the band covers 7 * 0.2 = 1.4; at the mitred corner the outer
    // side gains what the inner side loses.
    EXPECT_NEAR(MeshArea(*c->edgeMesh()), 7 * 0.2, 1e-3);
    // No bake was asked for: the refresh itself added the collider, an edge rather than a polygon
    // because an open line encloses nothing.
    ASSERT_NE(c->GetComponent<EdgeCollider2D>(), nullptr);
    EXPECT_EQ(c->GetComponent<EdgeCollider2D>()->points().size(), 3u);
}

TEST_F(SpriteShapeTest, BakedColliderFollowsTheOutline) {
    auto* c = MakeShape({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}, 0);
    // Must come before the refresh, which would otherwise bake the collider at once.
    c->autoUpdateCollider = false;
    c->RefreshSpriteShape();
    EXPECT_EQ(c->GetComponent<PolygonCollider2D>(), nullptr) << "no auto update: nothing baked yet";
    c->BakeCollider();
    auto* col = c->GetComponent<PolygonCollider2D>();
    ASSERT_NE(col, nullptr);
    EXPECT_TRUE(col->isTrigger()) << "terrain never pushes bodies";
    EXPECT_TRUE(col->OverlapPoint({0.5f, 3.5f}));
    EXPECT_TRUE(col->OverlapPoint({3.5f, 0.5f}));
    EXPECT_FALSE(col->OverlapPoint({2.5f, 2.5f})) << "inside the L's bay";

    // With auto update a rebuild moves the collider too.
    c->autoUpdateCollider = true;
    // Raises the end of the L's upright arm from y = 4 to 8, so the point tested below lies in the
    // part that was added. The old collider pointer is kept, which requires the rebuild to update
    // the component in place.
    c->spline().SetPosition(4, {1, 8});
    c->spline().SetPosition(5, {0, 8});
    c->RefreshSpriteShape();
    EXPECT_TRUE(col->OverlapPoint({0.5f, 7.5f}));
    // The collider's convex pieces cover the outline exactly: a concave coast sampled on a grid.
    std::vector<Vector3> coast = {{0, 0}, {6, 0}, {8, 2}, {8, 5}, {5, 5}, {5, 3}, {3, 3}, {3, 6}, {0, 6}, {0, 4}, {1, 3}};
    c->spline().Clear();
    for (size_t i = 0; i < coast.size(); ++i) c->spline().InsertPointAt(static_cast<int>(i), coast[i]);
    c->RefreshSpriteShape();
    // Even-odd test, kept independent of the engine: each edge crossed to the right of the point
    // flips the answer. (4,4) in the bay crosses the edges at x = 5 and x = 8 and ends outside.
    // The unequal comparison of heights skips horizontal edges, so the division never has a zero
    // divisor.
    auto inside = [&](Vector2 p) {
        bool in = false;
        for (size_t i = 0, j = coast.size() - 1; i < coast.size(); j = i++) {
            Vector2 a = coast[i], b = coast[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    int checked = 0;
    // Starting at -0.45 in steps of 0.3 keeps samples off whole coordinates, where the horizontal
    // and vertical edges lie and either answer could be argued.
    for (float y = -0.45f; y < 7; y += 0.3f)
        for (float x = -0.45f; x < 9; x += 0.3f, ++checked)
            EXPECT_EQ(col->OverlapPoint({x, y}), inside({x, y})) << x << ", " << y;
    // The grid is 25 rows of 32 samples, about 800; this catches a loop that hardly ran and so
    // proved nothing.
    EXPECT_GT(checked, 500);

    // An edit alone: the mesh follows before the next frame is drawn, the collider after a physics step.
    c->spline().SetPosition(0, {-2, 0});
    Frames(1);
    EXPECT_EQ(c->outline().front(), (Vector2{-2, 0}));
    Frames(2);
    // This point was left of the old outline and lies inside only once the corner has moved to x =
    // -2.
    EXPECT_TRUE(col->OverlapPoint({-1.5f, 0.1f}));

    std::vector<PolygonCollider2D*> all;
    c->gameObject()->GetComponents(all);
    // After all the bakes and rebuilds there is still one collider; a leftover would keep an old
    // outline solid to queries.
    EXPECT_EQ(all.size(), 1u);
}

}  // namespace vask::test
