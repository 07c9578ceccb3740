// World queries (circle and point overlaps, ray casts) and collider geometry: bounds, concave
// polygons and edge chains.
#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsTestSupport.h"
#include "engine/physics/PolygonDecomposition.h"

namespace vask::test {
namespace {

// Keeps the order of the hits, so comparing the result checks the order as well as the members.
std::vector<std::string> Names(const std::vector<Collider2D*>& colliders) {
    std::vector<std::string> out;
    for (Collider2D* c : colliders) out.push_back(c->gameObject()->name);
    return out;
}

class OverlapTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Created in name order, placed in no order; a few on layer 6, one a trigger.
        Add("A", {0.9f, 0}, 0);
        Add("B", {-0.5f, 0.2f}, 6);
        Add("C", {0, -0.8f}, 0)->SetIsTrigger(true);
        Add("D", {0.1f, 0.1f}, 6);
        Add("Far", {5, 5}, 0);
        // A box whose bounding box reaches the circle but whose rotated shape does not.
        GameObject* diamond = Make("Diamond", {1.6f, 1.6f});
        // Turned by 45 degrees, the box has a bounding box corner near (0.89, 0.89), 1.26 from the
        // origin and inside the 1.5 query circle. Its nearest face is 2.26 - 0.5 = 1.76 away,
        // outside it. A query that tested bounding boxes alone would report Diamond.
        diamond->transform().SetRotation(45);
        diamond->AddComponent<BoxCollider2D>(Vector2(1, 1));
    }
    Collider2D* Add(const char* name, Vector2 at, int layer) {
        GameObject* go = Make(name, at, layer);
        // Kinematic bodies ignore gravity and are not pushed by contacts, so the places hold when
        // a test steps the world.
        go->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
        return go->AddComponent<CircleCollider2D>(0.25f);
    }
};

TEST_F(OverlapTest, CircleOverlapListsCollidersInCreationOrderWhateverTheirPlace) {
    std::vector<Collider2D*> hits;
    EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 1.5f, hits), 4);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"A", "B", "C", "D"}));
    // The same again after the bodies have been stepped and shuffled in Box2D's trees.
    Steps(3);
    EXPECT_EQ(Names(Physics2D::OverlapCircleAll({0, 0}, 1.5f)), (std::vector<std::string>{"A", "B", "C", "D"}));
    // The single-result form follows creation order too, not distance: D is only 0.14 from the
    // centre, A is 0.9.
    EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 1.5f)->gameObject()->name, "A");
}

TEST_F(OverlapTest, CircleOverlapFiltersByLayerMaskAndTriggers) {
    LayerMask::SetLayerName(6, "Soldiers");
    std::vector<Collider2D*> hits;
    Physics2D::OverlapCircle({0, 0}, 1.5f, hits, LayerMask::GetMask({"Soldiers"}));
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"B", "D"}));
    // The same vector is passed again without clearing; B and D from the last call must be gone,
    // so each query replaces the contents.
    Physics2D::OverlapCircle({0, 0}, 1.5f, hits, LayerMask::Everything & ~LayerMask::Of(6));
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"A", "C"}));
    // This static switch drops the trigger C. PhysicsTest::TearDown turns it back on.
    Physics2D::queriesHitTriggers = false;
    Physics2D::OverlapCircle({0, 0}, 1.5f, hits);
    EXPECT_EQ(Names(hits), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(Physics2D::OverlapCircle({20, 20}, 1.0f, hits), 0);
    // PhysicsTest::TearDown does not itself reset layer names, so the name is taken back here. The
    // checks above are EXPECTs, which carry on after a failure, so this line is still reached.
    LayerMask::SetLayerName(6, "");
}

TEST_F(OverlapTest, PointOverlapAndRayCastFindTheRightCollider) {
    EXPECT_EQ(Physics2D::OverlapPoint({0.9f, 0.1f})->gameObject()->name, "A");
    EXPECT_EQ(Physics2D::OverlapPoint({3, 0}), nullptr);

    // The ray runs through B's centre at height 0.2 and enters the circle at x = -0.5 - 0.25 =
    // -0.75, which is 2.25 from the start. D also lies on the path, so the nearest hit has to win.
    // The normal points back towards the start.
    RaycastHit2D hit = Physics2D::Raycast({-3, 0.2f}, {1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->gameObject()->name, "B");
    EXPECT_NEAR(hit.point.x, -0.75f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    EXPECT_NEAR(hit.distance, 2.25f, 1e-3f);
    // A mask that leaves out B's layer finds A behind it; a short ray reaches nothing.
    EXPECT_EQ(Physics2D::Raycast({-3, 0.1f}, {1, 0}, 100, LayerMask::Of(6)).collider->gameObject()->name, "B");
    // B and D both lie on this ray and both are on layer 6, so layer 0 alone leaves A.
    EXPECT_EQ(Physics2D::Raycast({-3, 0.1f}, {1, 0}, 100, LayerMask::Of(0)).collider->gameObject()->name, "A");
    EXPECT_FALSE(Physics2D::Raycast({-3, 0.2f}, {1, 0}, 1.0f));
    // A zero direction gives no line to follow and counts as a miss.
    EXPECT_FALSE(Physics2D::Raycast({-3, 0.2f}, {0, 0}));
}

TEST_F(PhysicsTest, QueriesSeeObjectsMovedByCodeOnceSynced) {
    GameObject* marker = Make("Marker", {0, 0});
    marker->AddComponent<CircleCollider2D>(0.5f);
    // Changes the transform only; the physics world keeps the collider at the origin until
    // SyncTransforms carries the move over.
    marker->transform().SetPosition({4, 0});
    EXPECT_EQ(Physics2D::OverlapPoint({4, 0}), nullptr) << "not synced yet";
    Physics2D::SyncTransforms();
    EXPECT_NE(Physics2D::OverlapPoint({4, 0}), nullptr);
    // The old place must be empty as well, which shows the shape was moved and not added a second
    // time.
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
}

TEST_F(PhysicsTest, BoundsFollowOffsetScaleAndRotation) {
    GameObject* confiner = Make("Confiner", {10, 5});
    confiner->transform().SetLocalScale({2, 1, 1});
    auto* box = confiner->AddComponent<BoxCollider2D>(Vector2(4, 3));
    box->SetOffset({1, 0});
    // The scale applies to the offset as well as the size: the centre is 10 + 1 * 2 = 12 and the
    // width 4 * 2 = 8, while y is unscaled.
    Bounds b = box->bounds();
    EXPECT_NEAR(b.center.x, 12, 1e-4f);
    EXPECT_NEAR(b.center.y, 5, 1e-4f);
    EXPECT_NEAR(b.size().x, 8, 1e-4f);
    EXPECT_NEAR(b.size().y, 3, 1e-4f);

    confiner->transform().SetLocalScale({1, 1, 1});
    // A quarter turn swings the offset (1, 0) to (0, 1), so the centre goes to (10, 6), and width
    // and height swap to 3 by 4.
    confiner->transform().SetRotation(90);
    box->Refresh();
    b = box->bounds();
    EXPECT_NEAR(b.center.x, 10, 1e-4f);
    EXPECT_NEAR(b.center.y, 6, 1e-4f);
    EXPECT_NEAR(b.size().x, 3, 1e-4f);
    EXPECT_NEAR(b.size().y, 4, 1e-4f);

    // A disabled collider still measures where it would be.
    box->SetEnabled(false);
    // With no shapes left in the world, the bounds below have to come from the collider's own size
    // and transform.
    EXPECT_EQ(box->shapeCount(), 0);
    EXPECT_NEAR(box->bounds().size().y, 4, 1e-4f);
}

// ---- polygons and chains ---------------------------------------------------------------------

struct PolygonCase {
    // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there, such as letters and digits.
    const char* name;
    std::vector<Vector2> outline;
    // A range, so that the decomposition may cut a complex outline differently without failing the
    // test.
    size_t minPieces, maxPieces;
};

class DecomposeTest : public ::testing::TestWithParam<PolygonCase> {};

// SignedArea2 is twice the area, with a sign that depends on the winding. Dropping the sign lets
// clockwise outlines be measured too.
float Area(const std::vector<Vector2>& p) { return std::fabs(SignedArea2(p)) * 0.5f; }

// A staircase of n steps, the kind of outline traced from tiles.
std::vector<Vector2> Staircase(int n) {
    // For n = 2 this gives (0,0), (1,0), (1,1), (2,1), (2,2), (0,2). There are 2n + 2 points and
    // the area is n(n + 1) / 2.
    std::vector<Vector2> pts{{0, 0}};
    for (int i = 0; i < n; ++i) {
        pts.push_back({float(i + 1), float(i)});
        pts.push_back({float(i + 1), float(i + 1)});
    }
    pts.push_back({0, float(n)});
    return pts;
}

TEST_P(DecomposeTest, PiecesAreConvexSmallAndCoverTheOutlineExactly) {
    const PolygonCase& pc = GetParam();
    // Starts as true so that the check below passes only if the call writes false.
    bool crossed = true;
    auto pieces = DecomposeConvex(pc.outline, 8, &crossed);
    EXPECT_FALSE(crossed);
    EXPECT_GE(pieces.size(), pc.minPieces);
    EXPECT_LE(pieces.size(), pc.maxPieces);
    float total = 0;
    for (const auto& piece : pieces) {
        ASSERT_GE(piece.size(), 3u);
        // The limit of 8 passed to DecomposeConvex, which is also Box2D's usual maximum for
        // polygon vertices.
        ASSERT_LE(piece.size(), 8u);
        EXPECT_GT(SignedArea2(piece), 0) << "counter-clockwise";
        for (size_t i = 0; i < piece.size(); ++i) {
            // Three corners in a row, wrapping round the end: in a square, i = 3 takes corners 3,
            // 0 and 1.
            Vector2 a = piece[i], b = piece[(i + 1) % piece.size()], c = piece[(i + 2) % piece.size()];
            // The cross product is positive for a left turn. The small negative allowance lets
            // straight runs and rounding pass.
            EXPECT_GE((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), -1e-6f) << "convex";
        }
        total += Area(piece);
    }
    // Area lost or counted twice would shift the sum. The tolerance grows with the outline: the
    // 40-step staircase has area 820, so it may be off by 0.82.
    EXPECT_NEAR(total, Area(pc.outline), 1e-3f * std::max(1.0f, Area(pc.outline)));
}

// LShape has one inward corner, so two pieces are enough. WithRepeatsAndStraightRuns is a plain
// square once its repeated and in-line points are ignored, hence one piece. Staircase has 82
// points, which plain triangles would cover with 80 pieces, the upper limit here.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DecomposeTest,
    ::testing::Values(PolygonCase{"Square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 1},
                      PolygonCase{"ClockwiseSquare", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1, 1},
                      PolygonCase{"LShape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 2, 2},
                      PolygonCase{"WithRepeatsAndStraightRuns",
                                  {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, 1, 1},
                      PolygonCase{"Comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3},
                                           {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 3, 6},
                      PolygonCase{"Staircase", Staircase(40), 20, 80}),
    [](const auto& info) { return std::string(info.param.name); });

// No points, too few points and points in one line all give an empty list.
TEST(DecomposeEdgeTest, OutlinesWithoutAreaGiveNoPieces) {
    EXPECT_TRUE(DecomposeConvex({}).empty());
    EXPECT_TRUE(DecomposeConvex({{0, 0}, {1, 1}}).empty());
    EXPECT_TRUE(DecomposeConvex({{0, 0}, {1, 0}, {2, 0}}).empty());
}

TEST_F(PhysicsTest, ConcavePolygonColliderIsSolidOnlyWhereTheOutlineIs) {
    // The outline is relative to the object, so the local point (0.5, 1.5) is tested at world
    // (10.5, 1.5).
    GameObject* island = Make("Island", {10, 0});
    auto* poly = island->AddComponent<PolygonCollider2D>(
        std::vector<Vector2>{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_EQ(poly->shapeCount(), 2);
    EXPECT_TRUE(poly->OverlapPoint({10.5f, 1.5f}));
    EXPECT_TRUE(poly->OverlapPoint({11.5f, 0.5f}));
    EXPECT_FALSE(poly->OverlapPoint({11.5f, 1.5f}));  // the notch
    EXPECT_EQ(Physics2D::OverlapPoint({11.5f, 1.5f}), nullptr);

    poly->SetPoints({{0, 0}, {1, 0}, {2, 0}});  // no area: an empty collider, not a crash
    EXPECT_EQ(poly->shapeCount(), 0);
    Bounds b = poly->bounds();
    // The points still span 2 units in x, yet the size is zero: unlike a disabled box, an outline
    // without area measures nothing.
    EXPECT_EQ(b.size(), Vector3{});
}

// The parameter is 1 or -1 and mirrors the ball's start and velocity, so one test body covers both
// sides.
class EdgeWallTest : public PhysicsTest, public ::testing::WithParamInterface<float> {};

TEST_P(EdgeWallTest, EdgeChainStopsBodiesFromEitherSide) {
    float side = GetParam();
    GameObject* wall = Make("Wall", {0, 0});
    wall->AddComponent<EdgeCollider2D>(std::vector<Vector2>{{0, -2}, {0, 0}, {0.2f, 2}});
    GameObject* ball = Make("Ball", {2 * side, 0});
    ball->AddComponent<Rigidbody2D>()->SetLinearVelocity({-4 * side, 0});
    ball->AddComponent<CircleCollider2D>(0.25f);
    auto* log = ball->AddComponent<ContactLog>();
    Steps(50);
    // The ball meets the wall at (0, 0), where two segments join; the chain is one collider, so
    // this must still be a single Enter.
    EXPECT_EQ(log->Count("CollisionEnter:Wall"), 1);
    // Multiplying by side makes the start side positive, so a ball that got through would give a
    // negative value. The limit sits a little under the radius of 0.25 to allow for slight
    // overlap.
    EXPECT_GT(ball->transform().position().x * side, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Sides, EdgeWallTest, ::testing::Values(1.0f, -1.0f),
                         [](const auto& info) { return info.param > 0 ? std::string("FromRight") : std::string("FromLeft"); });

TEST_F(PhysicsTest, LoopedEdgeChainKeepsABodyInside) {
    GameObject* pen = Make("Pen", {0, 0});
    pen->AddComponent<EdgeCollider2D>(std::vector<Vector2>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, true);
    // The true above joins the last point to the first, giving four segments from four points; an
    // open chain would have three.
    EXPECT_EQ(pen->GetComponent<Collider2D>()->shapeCount(), 4);
    GameObject* ball = Make("Ball", {0, 0});
    auto* rb = ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>(0.2f);
    rb->SetLinearVelocity({0, -6});
    Steps(100);
    Vector3 p = ball->transform().position();
    // The larger of the two distances being below 1 puts the centre inside all four walls at once.
    EXPECT_LT(std::max(std::fabs(p.x), std::fabs(p.y)), 1.0f);
}

}  // namespace
}  // namespace vask::test
