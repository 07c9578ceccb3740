// Box volumes: placement through their object's transform, containment and clamping, and that they
// are regions, not bodies: nothing is pushed out of them.
#include "PhysicsTestSupport.h"
#include "engine/scene/BoxVolume.h"

namespace vask::test {

// Places a BoxVolume through its object's transform and checks bounds, containment, clamping and
// conversion between local and world points against worked cases. A second check puts a resting
// body inside a volume and steps the physics to show that the two do not interact.
class BoxVolumeTest : public PhysicsTest {};

// Measures the distance between the points, not each axis, and prints both when they differ.
static ::testing::AssertionResult Near(Vector3 a, Vector3 b) {
    if ((a - b).Magnitude() < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

TEST_F(BoxVolumeTest, PlacementBoundsContainmentAndClampFollowTheTransform) {
    struct Case {
        const char* name;
        Vector3 position;
        float rotation;
        Vector3 scale;
        Vector3 center, size;
        Vector3 boundsMin, boundsMax;
        Vector3 outside, clamped;  // a world point outside and where the clamp puts it
    };
    // In the moved case the centre is (-500 + 1, 500 - 1), and half of size 2 either way gives
    // -500 to -498 and 498 to 500. The quarter turn swaps the extents, so x = 3 clamps to 1. A
    // negative size counts by its magnitude.
    const Case cases[] = {
        {"plain", {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}, {4, 2, 1}, {-2, -1, -0.5f}, {2, 1, 0.5f}, {5, 5, 0}, {2, 1, 0}},
        {"moved with an off-centre box", {-500, 500, 0}, 0, {1, 1, 1}, {1, -1, 0}, {2, 2, 0}, {-500, 498, 0},
         {-498, 500, 0}, {-510, 500, 0}, {-500, 500, 0}},
        {"scaled", {0, 0, 0}, 0, {2, 3, 1}, {0, 0, 0}, {2, 2, 2}, {-2, -3, -1}, {2, 3, 1}, {0, -10, 0}, {0, -3, 0}},
        {"quarter turn", {0, 0, 0}, 90, {1, 1, 1}, {0, 0, 0}, {4, 2, 0}, {-1, -2, 0}, {1, 2, 0}, {3, 0, 0}, {1, 0, 0}},
        {"negative size", {0, 0, 0}, 0, {1, 1, 1}, {0, 0, 0}, {-4, -2, 0}, {-2, -1, 0}, {2, 1, 0}, {0, 3, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the zone of the previous case before the next is built.
        Engine::Reset();
        GameObject* go = GameObject::Create("zone");
        go->transform().SetPosition(c.position);
        go->transform().SetRotation(c.rotation);
        go->transform().SetLocalScale(c.scale);
        auto* box = go->AddComponent<BoxVolume>(c.center, c.size);
        Bounds b = box->bounds();
        EXPECT_TRUE(Near(b.min(), c.boundsMin));
        EXPECT_TRUE(Near(b.max(), c.boundsMax));
        EXPECT_FALSE(box->Contains(c.outside));
        EXPECT_TRUE(Near(box->ClampPoint(c.outside), c.clamped));
        // Edges count as inside, also for boxes with no depth, where z has a single valid value.
        EXPECT_TRUE(box->Contains(box->ClampPoint(c.outside))) << "a clamped point lies on the edge, inside";
        Vector3 inside = box->LocalToWorld(c.center);
        EXPECT_TRUE(box->Contains(inside));
        EXPECT_TRUE(Near(box->ClampPoint(inside), inside));
        EXPECT_TRUE(Near(box->WorldToLocal(inside), c.center));
    }
}

TEST_F(BoxVolumeTest, BodiesInsideAVolumeAreNeverPushedOut) {
    GameObject* zone = Make("deploy zone", {0, 0});
    zone->AddComponent<BoxVolume>(Vector3{0, 0, 0}, Vector3{10, 4, 1});
    GameObject* soldier = Make("soldier", {1, 0.5f});
    soldier->AddComponent<Rigidbody2D>();
    soldier->AddComponent<CircleCollider2D>(0.3f);
    auto* log = soldier->AddComponent<ContactLog>();
    Steps(10);
    // The soldier starts well within the 10 by 4 zone, so a solid box would have shifted it. Exact
    // equality allows no drift at all.
    EXPECT_EQ(soldier->transform().position(), (Vector3{1, 0.5f, 0}));
    EXPECT_TRUE(log->lines.empty());
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr) << "the volume is no collider";
}

}  // namespace vask::test
