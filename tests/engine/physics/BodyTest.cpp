// Bodies: moving by velocity and by MovePosition, following code that moves the object, and
// colliders finding (and losing) the body they move with.
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace vask::test {
namespace {

// Moves bodies through fixed steps of 0.02 seconds and compares the Rigidbody2D with the transform
// of its object. Motion flows both ways: a step carries velocity and MovePosition targets to the
// transform, and a transform set by code is taken over by the body at the next step. Colliders
// hang on the body of their object, or on a static body of their own when there is none. World
// counts and contact logs show whether shapes and bodies were handed over or removed, and
// destroyed objects need a further step before the counts settle.
struct MoveCase {
    const char* name;
    Vector2 target;
};

class KinematicMoveTest : public PhysicsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(KinematicMoveTest, MovePositionReachesItsTargetInOneStep) {
    GameObject* go = Make("Party", {1, 1});
    auto* rb = go->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    go->AddComponent<CircleCollider2D>(0.3f);
    rb->SetLinearVelocity({0.5f, 0});  // its own velocity survives the move
    // One step on its own velocity first, about 0.01 along x, so the move starts from a body
    // already in motion.
    Steps(1);
    Vector2 start = rb->position();

    rb->MovePosition(GetParam().target);
    EXPECT_EQ(rb->position(), start) << "the move waits for the step";
    Steps(1);

    // The transform must hit the target to within float rounding, while the body gets a slightly
    // wider margin. Both are far tighter than the 0.01 that its own velocity would add if it were
    // applied on top of the move.
    EXPECT_FLOAT_EQ(go->transform().position().x, GetParam().target.x);
    EXPECT_FLOAT_EQ(go->transform().position().y, GetParam().target.y);
    EXPECT_NEAR(rb->position().x, GetParam().target.x, 1e-5f);
    EXPECT_NEAR(rb->position().y, GetParam().target.y, 1e-5f);
    EXPECT_EQ(rb->linearVelocity(), Vector2(0.5f, 0));
}

// The last argument turns each name into a test name suffix, so names must be unique and free of
// spaces. The Far case covers about 47 units in a single step.
INSTANTIATE_TEST_SUITE_P(Cases, KinematicMoveTest,
                         ::testing::Values(MoveCase{"Short", {1.07f, 1.02f}}, MoveCase{"Diagonal", {-2, 3}},
                                           // farther than Box2D lets a body travel in one step
                                           MoveCase{"Far", {40, -25}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, KinematicMoverNoticesTheStaticTriggerItStopsIn) {
    // Box2D alone makes no contact between a kinematic and a static body.
    GameObject* zone = Make("Zone", {5, 0});
    zone->AddComponent<BoxCollider2D>(Vector2(1, 1))->SetIsTrigger(true);
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* party = Make("Party", {0, 0});
    auto* rb = party->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    party->AddComponent<CircleCollider2D>(0.3f);
    // The zone spans x from 4.5 to 5.5, so the mover lands at its centre in one step without
    // having touched it on the way.
    rb->MovePosition({5, 0});
    Steps(1);
    EXPECT_EQ(zoneLog->Count("TriggerEnter:Party"), 1);
    Steps(3);  // sitting still inside keeps the contact
    // Three more steps give exactly three stays, so the step that raised the enter did not raise a
    // stay as well.
    EXPECT_EQ(zoneLog->Count("TriggerStay:Party"), 3);
    EXPECT_EQ(zoneLog->Count("TriggerExit:Party"), 0);
}

TEST_F(PhysicsTest, DynamicBodyFollowsItsVelocityAndDrag) {
    GameObject* go = Make("Ball", {0, 0});
    auto* rb = go->AddComponent<Rigidbody2D>();
    go->AddComponent<CircleCollider2D>(0.25f);
    rb->SetLinearVelocity({2, -1});
    Steps(50);  // one second, no gravity
    EXPECT_NEAR(go->transform().position().x, 2, 1e-3f);
    EXPECT_NEAR(go->transform().position().y, -1, 1e-3f);

    // The speed is still about 2.24 here. Exponential decay at rate 5 over one second leaves about
    // 0.7 percent of it, near 0.015, well under the limit.
    rb->SetLinearDrag(5);
    Steps(50);
    EXPECT_LT(rb->linearVelocity().Magnitude(), 0.05f);
}

TEST_F(PhysicsTest, MassSetsHowHardAPushMoves) {
    auto push = [](float mass) {
        GameObject* go = Make("Box", {0, 0});
        auto* rb = go->AddComponent<Rigidbody2D>();
        go->AddComponent<BoxCollider2D>(Vector2(3, 3));  // the area must not count
        rb->SetMass(mass);
        // An impulse changes the velocity at once by impulse over mass, 4/1 = 4 and 4/4 = 1, so no
        // step is needed. That also keeps the two boxes, made at the same place, from pushing each
        // other apart.
        rb->AddForce({4, 0}, ForceMode2D::Impulse);
        return rb->linearVelocity().x;
    };
    EXPECT_NEAR(push(1), 4, 1e-4f);
    EXPECT_NEAR(push(4), 1, 1e-4f);
}

TEST_F(PhysicsTest, BodyFollowsCodeThatMovesItsObject) {
    GameObject* go = Make("Token", {0, 0});
    auto* rb = go->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    go->AddComponent<CircleCollider2D>(0.25f);
    GameObject* zone = Make("Zone", {3, 3});
    zone->AddComponent<CircleCollider2D>(0.5f)->SetIsTrigger(true);
    auto* log = zone->AddComponent<ContactLog>();

    // Only the transform is written. The body has to pick up the new pose in the next step and
    // still raise the trigger enter there.
    go->transform().SetPosition({3, 3});
    go->transform().SetRotation(90);
    Steps(1);
    EXPECT_NEAR(rb->position().x, 3, 1e-6f);
    EXPECT_NEAR(rb->rotation(), 90, 1e-4f);
    EXPECT_EQ(log->Count("TriggerEnter:Token"), 1);
    // The step wrote nothing odd back.
    EXPECT_EQ(go->transform().position(), Vector3(3, 3, 0));
}

TEST_F(PhysicsTest, BareColliderIsStaticAndStaysWhereCodePutsIt) {
    GameObject* wall = Make("Wall", {0, 0});
    auto* box = wall->AddComponent<BoxCollider2D>(Vector2(1, 4));
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    // The collider already exists, so its static body has to follow this move. The near face then
    // lies at 6 - 0.5 = 5.5, and a ball that met no wall would reach x = 8 in the 50 steps.
    wall->transform().SetPosition({6, 0});
    GameObject* ball = Make("Ball", {4, 0});
    ball->AddComponent<Rigidbody2D>()->SetLinearVelocity({4, 0});
    ball->AddComponent<CircleCollider2D>(0.25f);
    auto* log = ball->AddComponent<ContactLog>();
    Steps(50);
    EXPECT_EQ(log->Count("CollisionEnter:Wall"), 1);
    EXPECT_LT(ball->transform().position().x, 5.5f);
    EXPECT_EQ(wall->transform().position(), Vector3(6, 0, 0));
}

TEST_F(PhysicsTest, ColliderMovesToABodyAddedLaterAndBackWhenItGoes) {
    GameObject* go = Make("Crate", {0, 0});
    auto* box = go->AddComponent<BoxCollider2D>();
    EXPECT_EQ(Physics2D::bodyCount(), 1);  // its own static body

    auto* rb = go->AddComponent<Rigidbody2D>();
    EXPECT_EQ(box->attachedRigidbody(), rb);
    // The count stays at 1 because the collider gives up its static body when it joins the new
    // one. A body left behind would show as 2.
    EXPECT_EQ(Physics2D::bodyCount(), 1);
    EXPECT_EQ(Physics2D::shapeCount(), 1);
    rb->SetLinearVelocity({1, 0});
    Steps(50);
    EXPECT_NEAR(box->bounds().center.x, 1, 1e-3f);

    Object::Destroy(rb);
    // Destroy takes effect later, so a step has to pass before the collider is back on a static
    // body of its own.
    Steps(1);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_EQ(Physics2D::bodyCount(), 1);
    EXPECT_EQ(Physics2D::shapeCount(), 1);
    Vector3 left = go->transform().position();
    // At the old velocity ten steps would carry the crate 0.2 units, so an unchanged position
    // shows that no motion was left over.
    Steps(10);
    EXPECT_EQ(go->transform().position(), left);
}

TEST_F(PhysicsTest, InactiveAndUnsimulatedBodiesTakeNoPart) {
    GameObject* zone = Make("Zone", {0, 0});
    zone->AddComponent<CircleCollider2D>(1.0f)->SetIsTrigger(true);
    auto* log = zone->AddComponent<ContactLog>();
    GameObject* pooled = GameObject::CreateInactive("Pooled");
    auto* rb = pooled->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    pooled->AddComponent<CircleCollider2D>(0.25f);
    rb->SetBodyType(RigidbodyType2D::Dynamic);  // set up while pooled
    Steps(3);
    EXPECT_TRUE(log->lines.empty());
    // Queries must skip the pooled collider as well, so the zone is the only answer.
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), zone->GetComponent<Collider2D>());

    pooled->SetActive(true);
    Steps(1);
    EXPECT_EQ(log->Count("TriggerEnter:Pooled"), 1);
    // The type chosen while the object was inactive has to survive activation.
    EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Dynamic);
    // The object stays active and in place, yet leaving the simulation must still end the contact
    // with an exit.
    rb->SetSimulated(false);
    Steps(1);
    EXPECT_EQ(log->Count("TriggerExit:Pooled"), 1);
}

TEST_F(PhysicsTest, SameSceneSteppedTheSameWayEndsBitForBitTheSame) {
    auto run = [] {
        std::vector<Rigidbody2D*> bodies;
        for (int i = 0; i < 60; ++i) {
            float side = i % 2 ? 1.0f : -1.0f;
            // Five columns and six rows on each side, using integer division: ball 9 goes to x = 1
            // + 4 * 0.55 = 3.2, y = 0. The 0.55 spacing exceeds the 0.5 diameter, so no balls
            // overlap at the start, and both sides roll towards each other.
            GameObject* go = Make("Ball", {side * (1 + static_cast<float>(i / 2 % 5) * 0.55f), static_cast<float>(i / 10) * 0.55f});
            auto* rb = go->AddComponent<Rigidbody2D>();
            go->AddComponent<CircleCollider2D>(0.25f);
            rb->SetLinearVelocity({-side * 3, 0});
            bodies.push_back(rb);
        }
        Steps(80);
        std::vector<float> state;
        for (Rigidbody2D* rb : bodies) {
            Vector3 p = rb->transform().position();
            state.insert(state.end(), {p.x, p.y, rb->transform().rotation()});
        }
        // The state has to be copied out before this, since Reset takes the bodies away and the
        // pointers with them.
        Engine::Reset();
        return state;
    };
    std::vector<float> first = run();
    // Other bodies come and go in between, as a campaign does between two battles.
    std::vector<GameObject*> passers;
    for (int i = 0; i < 90; ++i) {
        passers.push_back(Make("Passer", {static_cast<float>(i % 9), static_cast<float>(i / 9)}));
        passers.back()->AddComponent<Rigidbody2D>()->SetLinearVelocity({1, 2});
        passers.back()->AddComponent<CircleCollider2D>(0.3f);
    }
    Steps(3);
    // 37 and 90 share no factor, so i * 37 % 90 visits each index once in a scattered order: 0,
    // 37, 74, 21. The world is thus emptied in another order than it was filled, and the second
    // run must not depend on that.
    for (int i = 0; i < 90; ++i) Object::Destroy(passers[static_cast<size_t>(i * 37 % 90)]);
    Steps(1);
    // The vectors are compared with exact float equality, so even a difference in the last bit
    // fails.
    EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace vask::test
