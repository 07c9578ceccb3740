// Contact callbacks: enter, stay and exit for triggers and collisions, the layer matrix, and
// objects destroyed or switched off from inside a callback.
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace vask::test {
namespace {

// Walks a kinematic body along x by MovePosition every fixed step.
class KinematicWalker : public Component {
public:
    float speed = 5;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody2D>();
        rb->MovePosition(rb->position() + Vector2(speed * Time::fixedDeltaTime(), 0));
    }
};

// A mover starts at x = -3 heading right through a 2x2 trigger box at the origin.
GameObject* MakeMover(RigidbodyType2D type) {
    GameObject* go = GameObject::Create("Mover");
    go->transform().SetPosition({-3, 0});
    auto* rb = go->AddComponent<Rigidbody2D>(type);
    go->AddComponent<CircleCollider2D>(0.25f);
    if (type == RigidbodyType2D::Dynamic) rb->SetLinearVelocity({5, 0});
    else go->AddComponent<KinematicWalker>();
    return go;
}

GameObject* MakeZone() {
    GameObject* zone = GameObject::Create("Zone");
    zone->AddComponent<BoxCollider2D>(Vector2(2, 2))->SetIsTrigger(true);
    return zone;
}

class TriggerPassTest : public PhysicsTest, public ::testing::WithParamInterface<RigidbodyType2D> {};

TEST_P(TriggerPassTest, BodyPassingThroughTriggerEntersThenExitsOnceEach) {
    GameObject* zone = MakeZone();
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* mover = MakeMover(GetParam());
    auto* moverLog = mover->AddComponent<ContactLog>();

    Steps(60);  // 6 units at 5 units/s: clean through the box and out

    EXPECT_EQ(moverLog->Transitions(), (std::vector<std::string>{"TriggerEnter:Zone", "TriggerExit:Zone"}));
    EXPECT_EQ(zoneLog->Transitions(), (std::vector<std::string>{"TriggerEnter:Mover", "TriggerExit:Mover"}));
    // Stays fall strictly between the two, from the step after the enter.
    int stays = moverLog->Count("TriggerStay:Zone");
    EXPECT_GT(stays, 5);
    EXPECT_EQ(moverLog->IndexOf("TriggerExit:Zone"), stays + 1);
    EXPECT_NEAR(mover->transform().position().x, 3.0f, 0.05f);
    EXPECT_EQ(Physics2D::contactPairCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(BodyTypes, TriggerPassTest,
                         ::testing::Values(RigidbodyType2D::Dynamic, RigidbodyType2D::Kinematic),
                         [](const auto& info) {
                             return info.param == RigidbodyType2D::Dynamic ? std::string("Dynamic") : std::string("Kinematic");
                         });

// Two balls roll into each other head on.
struct HeadOn {
    GameObject *left, *right;
    ContactLog *leftLog, *rightLog;
};
HeadOn MakeHeadOn(int leftLayer, int rightLayer, bool triggers = false) {
    HeadOn h;
    h.left = GameObject::Create("Left");
    h.left->layer = leftLayer;
    h.left->transform().SetPosition({-1, 0});
    h.left->AddComponent<Rigidbody2D>()->SetLinearVelocity({2, 0});
    h.left->AddComponent<CircleCollider2D>(0.25f)->SetIsTrigger(triggers);
    h.leftLog = h.left->AddComponent<ContactLog>();
    h.right = GameObject::Create("Right");
    h.right->layer = rightLayer;
    h.right->transform().SetPosition({1, 0});
    h.right->AddComponent<Rigidbody2D>()->SetLinearVelocity({-2, 0});
    h.right->AddComponent<CircleCollider2D>(0.25f);
    h.rightLog = h.right->AddComponent<ContactLog>();
    return h;
}

TEST_F(PhysicsTest, CollisionNamesTheOtherObjectItsColliderAndLayerOnBothSides) {
    HeadOn h = MakeHeadOn(6, 7);
    Steps(30);
    ASSERT_EQ(h.leftLog->IndexOf("CollisionEnter:Right"), 0);
    ASSERT_EQ(h.rightLog->IndexOf("CollisionEnter:Left"), 0);
    EXPECT_GT(h.leftLog->Count("CollisionStay:Right"), 0);

    const Collision2D& seenByLeft = h.leftLog->collisions.front();
    EXPECT_EQ(seenByLeft.gameObject, h.right);
    EXPECT_EQ(seenByLeft.collider, h.right->GetComponent<Collider2D>());
    EXPECT_EQ(seenByLeft.otherCollider, h.left->GetComponent<Collider2D>());
    EXPECT_EQ(seenByLeft.rigidbody, h.right->GetComponent<Rigidbody2D>());
    EXPECT_EQ(seenByLeft.layer, 7);
    EXPECT_EQ(h.rightLog->collisions.front().layer, 6);
    // The normal pushes each side away from the other; they closed at 4 units/s.
    ASSERT_GE(seenByLeft.contactCount, 1);
    EXPECT_NEAR(seenByLeft.normal.x, -1, 1e-4f);
    EXPECT_NEAR(h.rightLog->collisions.front().normal.x, 1, 1e-4f);
    EXPECT_NEAR(seenByLeft.relativeVelocity.x, -4, 0.1f);
    // They stopped each other instead of passing.
    EXPECT_LT(h.left->transform().position().x, h.right->transform().position().x);

    // Pulling one away ends the contact with one exit each.
    h.right->GetComponent<Rigidbody2D>()->SetPosition({5, 0});
    h.right->GetComponent<Rigidbody2D>()->SetLinearVelocity({});
    h.left->GetComponent<Rigidbody2D>()->SetLinearVelocity({});
    Steps(2);
    EXPECT_EQ(h.leftLog->Transitions(), (std::vector<std::string>{"CollisionEnter:Right", "CollisionExit:Right"}));
    EXPECT_EQ(h.rightLog->Transitions(), (std::vector<std::string>{"CollisionEnter:Left", "CollisionExit:Left"}));
}

struct MatrixCase {
    const char* name;
    bool triggers;
    bool layerSetAfterCreation;
};

class SeparatedLayersTest : public PhysicsTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(SeparatedLayersTest, LayersTheMatrixSeparatesRaiseNothingAndPassThrough) {
    Physics2D::IgnoreLayerCollision(8, 9);
    ASSERT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 8));
    HeadOn h = MakeHeadOn(8, GetParam().layerSetAfterCreation ? 0 : 9, GetParam().triggers);
    if (GetParam().layerSetAfterCreation) h.right->layer = 9;

    Steps(50);  // long enough to meet and pass

    EXPECT_TRUE(h.leftLog->lines.empty()) << h.leftLog->lines.front();
    EXPECT_TRUE(h.rightLog->lines.empty()) << h.rightLog->lines.front();
    EXPECT_GT(h.left->transform().position().x, h.right->transform().position().x);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeparatedLayersTest,
                         ::testing::Values(MatrixCase{"Collision", false, false}, MatrixCase{"Trigger", true, false},
                                           MatrixCase{"LayerChangedByCode", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RejoiningSeparatedLayersMakesThemCollideAgain) {
    Physics2D::IgnoreLayerCollision(8, 9);
    Physics2D::IgnoreLayerCollision(8, 9, false);
    EXPECT_EQ(Physics2D::GetLayerCollisionMask(8), LayerMask::Everything);
    HeadOn h = MakeHeadOn(8, 9);
    Steps(30);
    EXPECT_EQ(h.leftLog->Count("CollisionEnter:Right"), 1);
}

TEST_F(PhysicsTest, ColliderOnChildReportsToItsObjectAndToTheBodysObject) {
    GameObject* soldier = Make("Soldier", {-1, 0});
    soldier->AddComponent<Rigidbody2D>()->SetLinearVelocity({3, 0});
    auto* bodyLog = soldier->AddComponent<ContactLog>();
    GameObject* shield = GameObject::Create("Shield", &soldier->transform());
    shield->AddComponent<CircleCollider2D>(0.25f);
    auto* shieldLog = shield->AddComponent<ContactLog>();
    EXPECT_EQ(shield->GetComponent<Collider2D>()->attachedRigidbody(), soldier->GetComponent<Rigidbody2D>());
    MakeZone();

    Steps(10);
    EXPECT_EQ(bodyLog->Count("TriggerEnter:Zone"), 1);
    EXPECT_EQ(shieldLog->Count("TriggerEnter:Zone"), 1);
}

TEST_F(PhysicsTest, DisablingAColliderEndsItsContactsWithAnExit) {
    GameObject* zone = MakeZone();
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* guest = Make("Guest", {0, 0});
    guest->AddComponent<Rigidbody2D>();
    auto* collider = guest->AddComponent<CircleCollider2D>(0.25f);
    Steps(2);
    ASSERT_EQ(zoneLog->Count("TriggerEnter:Guest"), 1);
    EXPECT_TRUE(collider->IsTouching(*zone->GetComponent<Collider2D>()));

    collider->SetEnabled(false);
    Steps(1);
    EXPECT_EQ(zoneLog->Count("TriggerExit:Guest"), 1);
    collider->SetEnabled(true);
    Steps(2);
    EXPECT_EQ(zoneLog->Count("TriggerEnter:Guest"), 2);
}

// ---- callbacks that tear things down ----------------------------------------------------------

enum class Teardown { DestroySelf, DestroyOther, DeactivateSelf, DisableOtherCollider };

// Counts every contact callback into a counter that outlives it.
class Ear : public Component {
public:
    int* heard = nullptr;
    void OnCollisionEnter2D(const Collision2D&) override { ++*heard; }
    void OnCollisionStay2D(const Collision2D&) override { ++*heard; }
    void OnCollisionExit2D(const Collision2D&) override { ++*heard; }
    void OnTriggerEnter2D(Collider2D&) override { ++*heard; }
    void OnTriggerStay2D(Collider2D&) override { ++*heard; }
    void OnTriggerExit2D(Collider2D&) override { ++*heard; }
};

// On its first contact it does its teardown; it counts every callback it hears.
class Wrecker : public Ear {
public:
    Teardown what = Teardown::DestroySelf;
    void OnCollisionEnter2D(const Collision2D& c) override { Act(*c.collider); }
    void OnTriggerEnter2D(Collider2D& other) override { Act(other); }

private:
    void Act(Collider2D& other) {
        if ((*heard)++ > 0) return;
        switch (what) {
            case Teardown::DestroySelf: Object::Destroy(gameObject()); break;
            case Teardown::DestroyOther: Object::Destroy(other.gameObject()); break;
            case Teardown::DeactivateSelf: gameObject()->SetActive(false); break;
            case Teardown::DisableOtherCollider: other.SetEnabled(false); break;
        }
    }
};

struct TeardownCase {
    const char* name;
    Teardown what;
    bool trigger;
    bool wreckerSurvives, victimSurvives;
    int victimExits;  // exits the victim hears from the wrecker afterwards
};

class CallbackTeardownTest : public PhysicsTest, public ::testing::WithParamInterface<TeardownCase> {};

GameObject* MakeBall(const char* name, Vector2 at, float radius, bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(at);
    go->AddComponent<Rigidbody2D>();
    go->AddComponent<CircleCollider2D>(radius)->SetIsTrigger(trigger);
    return go;
}

TEST_P(CallbackTeardownTest, TearingDownFromInsideACallbackIsSafe) {
    const TeardownCase& tc = GetParam();
    GameObject* wrecker = MakeBall("Wrecker", {0, 0}, 0.5f, tc.trigger);
    int wreckerHeard = 0, laterHeard = 0;
    auto* w = wrecker->AddComponent<Wrecker>();
    w->what = tc.what;
    w->heard = &wreckerHeard;
    wrecker->AddComponent<Ear>()->heard = &laterHeard;  // after the wrecker: hears nothing once it is gone
    GameObject* victim = MakeBall("Victim", {0.6f, 0}, 0.25f);
    auto* victimLog = victim->AddComponent<ContactLog>();
    int victimHeard = 0;
    victim->AddComponent<Ear>()->heard = &victimHeard;
    // An unrelated pair touching in the same step: its delivery must go on after the teardown.
    MakeBall("P1", {10, 0}, 0.5f)->AddComponent<ContactLog>();
    MakeBall("P2", {10.5f, 0}, 0.5f);
    auto* farLog = Engine::Find("P1")->GetComponent<ContactLog>();
    Ref<GameObject> wreckerRef(wrecker), victimRef(victim);

    Steps(1);
    EXPECT_EQ(wreckerHeard, 1);
    EXPECT_EQ(farLog->Count("CollisionEnter:P2"), 1);
    bool wreckerGone = tc.what == Teardown::DestroySelf || tc.what == Teardown::DeactivateSelf;
    if (wreckerGone) {
        EXPECT_EQ(laterHeard, 0);
    }
    // A far side that is not itself going still hears the enter: the wrecker lives until the frame ends.
    EXPECT_EQ(victimHeard, tc.what == Teardown::DestroyOther ? 0 : 1);

    Steps(5);
    EXPECT_EQ(static_cast<bool>(wreckerRef), tc.wreckerSurvives);
    EXPECT_EQ(static_cast<bool>(victimRef), tc.victimSurvives);
    if (victimRef) {
        EXPECT_EQ(victimLog->Count(tc.trigger ? "TriggerExit:Wrecker" : "CollisionExit:Wrecker"), tc.victimExits);
    }
    if (!wreckerRef || !victimRef) {
        EXPECT_EQ(Physics2D::bodyCount(), 3);
    }
    Engine::Reset();
    EXPECT_EQ(Physics2D::bodyCount(), 0);
    EXPECT_EQ(Physics2D::contactPairCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallbackTeardownTest,
    ::testing::Values(TeardownCase{"DestroySelfOnCollision", Teardown::DestroySelf, false, false, true, 0},
                      TeardownCase{"DestroySelfOnTrigger", Teardown::DestroySelf, true, false, true, 0},
                      TeardownCase{"DestroyOtherOnCollision", Teardown::DestroyOther, false, true, false, 0},
                      TeardownCase{"DeactivateSelfOnTrigger", Teardown::DeactivateSelf, true, true, true, 1},
                      TeardownCase{"DisableOtherColliderOnCollision", Teardown::DisableOtherCollider, false, true,
                                   true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ResetLeavesTheWorldEmpty) {
    MakeHeadOn(0, 0);
    MakeZone();
    Steps(20);
    ASSERT_GT(Physics2D::contactPairCount(), 0);
    Engine::Reset();
    EXPECT_EQ(Physics2D::bodyCount(), 0);
    EXPECT_EQ(Physics2D::shapeCount(), 0);
    EXPECT_EQ(Physics2D::contactPairCount(), 0);
    Steps(1);  // stepping an empty world is fine too
}

// ---- lasting contacts ------------------------------------------------------------------------

// Lasting contacts reach a listener on either side, although every component of the other side
// ignores them (those drop out after their first default call), and reach a listener added later.
struct LastingCase {
    const char* name;
    bool trigger;
    bool listenerOnOlder;
};

class LastingContactTest : public PhysicsTest, public ::testing::WithParamInterface<LastingCase> {};

TEST_P(LastingContactTest, AListenerOnEitherSideHearsEveryStep) {
    const LastingCase& tc = GetParam();
    GameObject* older = MakeBall("Older", {-0.4f, 0}, 0.25f, tc.trigger);
    GameObject* newer = MakeBall("Newer", {tc.trigger ? -0.3f : 0.4f, 0}, 0.25f);
    if (!tc.trigger) {
        // They roll into each other and stay together.
        older->GetComponent<Rigidbody2D>()->SetLinearVelocity({2, 0});
        newer->GetComponent<Rigidbody2D>()->SetLinearVelocity({-2, 0});
    }
    int heard = 0, heardLater = 0;
    (tc.listenerOnOlder ? older : newer)->AddComponent<Ear>()->heard = &heard;
    Steps(30);
    EXPECT_GT(heard, 15) << "enter and a stay every step";
    (tc.listenerOnOlder ? newer : older)->AddComponent<Ear>()->heard = &heardLater;
    int before = heard;
    Steps(10);
    EXPECT_EQ(heard - before, 10);
    EXPECT_GE(heardLater, 9);
}

INSTANTIATE_TEST_SUITE_P(Sides, LastingContactTest,
                         ::testing::Values(LastingCase{"CollisionOlder", false, true},
                                           LastingCase{"CollisionNewer", false, false},
                                           LastingCase{"TriggerOlder", true, true},
                                           LastingCase{"TriggerNewer", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, LastingContactReachesAListenerAddedWhileItLasts) {
    // A ball resting in a trigger zone, heard by nobody at first: once a listener is added, to
    // either side, it hears the lasting contact every step.
    for (bool onZone : {false, true}) {
        SCOPED_TRACE(onZone ? "listener on the zone" : "listener on the ball");
        Engine::Reset();
        GameObject* zone = MakeZone();
        GameObject* ball = Make("Ball", {0, 0});
        ball->AddComponent<Rigidbody2D>();
        ball->AddComponent<CircleCollider2D>(0.25f);
        Steps(5);
        int heard = 0;
        (onZone ? zone : ball)->AddComponent<Ear>()->heard = &heard;
        Steps(4);
        EXPECT_EQ(heard, 4);
    }
}

TEST_F(PhysicsTest, PairThatEndsAndBeginsAgainIsEnteredAgain) {
    // Many short contacts end while others go on: each new touch is an enter of its own.
    GameObject* zone = MakeZone();
    auto* zoneLog = zone->AddComponent<ContactLog>();
    GameObject* ball = Make("Ball", {-3, 0});
    auto* rb = ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>(0.25f);
    GameObject* resting = nullptr;
    for (int i = 0; i < 6; ++i) {  // enough lasting pairs that an ended one waits as a gap
        resting = Make("Resting", {-0.75f + 0.3f * static_cast<float>(i), 0.6f});
        resting->AddComponent<Rigidbody2D>();
        resting->AddComponent<CircleCollider2D>(0.1f);
    }
    for (int pass = 0; pass < 3; ++pass) {
        rb->SetLinearVelocity({pass % 2 == 0 ? 10.0f : -10.0f, 0});
        Steps(60);
    }
    EXPECT_EQ(zoneLog->Count("TriggerEnter:Ball"), 3);
    EXPECT_EQ(zoneLog->Count("TriggerExit:Ball"), 3);
    EXPECT_EQ(zoneLog->Count("TriggerEnter:Resting"), 6);
    EXPECT_EQ(zoneLog->Count("TriggerExit:Resting"), 0);
    EXPECT_TRUE(resting->GetComponent<Rigidbody2D>()->IsTouching(*zone->GetComponent<Collider2D>()));
}

}  // namespace
}  // namespace vask::test
