// What a running battle costs beyond its soldiers: the ground's shapes stay out of their physics,
// and from the second battle on no entry or death makes an object.
#include <gtest/gtest.h>

#include "battle/BattleManager.h"
#include "battle/BattleRunner.h"
#include "battle/BattleWarrior.h"
#include "core/GameQualitySettings.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"

namespace vask::test {
namespace {

// Drives whole battles through a BattleSession and then looks straight into the Box2D world and
// the engine's object count. Armies gives both sides the same numbers and a fixed seed, and Fight
// takes the session through start, planning and combat, in that order, before it runs frames. The
// ground tests walk Box2D's lists to show that the terrain shapes have no fixtures there. The
// object test lets a first battle run and be cancelled, then counts during the second.
BattleRunInput Armies(int warriors, int others) {
    BattleRunInput in;
    in.seed = 3;
    in.player = {{UnitClass::Warrior, warriors, {}}, {UnitClass::Archer, others, {}}};
    in.enemy = {{UnitClass::Warrior, warriors, {}}, {UnitClass::Cavalry, others, {}}};
    return in;
}

// Runs 50 frames for each second, so 5 seconds are at most 250 frames, fewer if the battle ends.
// With 0 seconds combat has begun but no frame has run. A failed ASSERT leaves only this function,
// not the test that called it.
void Fight(BattleSession& session, int seconds) {
    ASSERT_TRUE(session.Start());
    session.RunPlanning();
    session.BeginCombat();
    for (int i = 0; i < seconds * 50 && !session.ended(); ++i) session.Frame();
}

// Walks every fixture of every body and adds 1 for each whose collider sits directly under the
// given object. Deeper descendants would not be counted.
int GroundFixtures(GameObject* shapes) {
    int count = 0;
    for (b2Body* body = PhysicsWorld::Get().world().GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            count += PhysicsWorld::ColliderOf(f)->transform().parent() == &shapes->transform();
    return count;
}

// The ground stays out of Box2D in the battle that follows a cancelled one.
TEST(BattleRunningCostTest, TheGroundStaysOutOfThePhysicsInASecondBattle) {
    Graphics::UseNullRenderer();
    BattleSession session(Armies(40, 10));
    Fight(session, 1);
    ASSERT_TRUE(session.manager()->CancelActiveBattleWithoutResult());
    for (int i = 0; i < 5; ++i) session.Frame();
    Fight(session, 2);
    GameObject* shapes = Engine::Find("BattleTerrainShapes");
    ASSERT_NE(shapes, nullptr);
    // Without this check a battle that made no ground at all would also give zero fixtures and
    // pass.
    ASSERT_GT(shapes->transform().childCount(), 0);
    EXPECT_EQ(GroundFixtures(shapes), 0);
}

TEST(BattleRunningCostTest, TheGroundsShapesNeverTouchTheSoldiers) {
    Graphics::UseNullRenderer();
    BattleSession session(Armies(80, 20));
    Fight(session, 5);
    GameObject* shapes = Engine::Find("BattleTerrainShapes");
    ASSERT_NE(shapes, nullptr);
    ASSERT_GT(shapes->transform().childCount(), 0);
    for (Transform* shape : shapes->transform().children()) {
        EXPECT_EQ(shape->gameObject()->layer, BattleManager::TerrainLayer) << shape->gameObject()->name;
        // Baked, but out of Box2D (below): no proxy for every soldier's move to be sorted against.
        auto* collider = shape->gameObject()->GetComponent<PolygonCollider2D>();
        ASSERT_NE(collider, nullptr) << shape->gameObject()->name;
        EXPECT_GT(collider->pathCount(), 0) << shape->gameObject()->name;
    }

    // The same parent test as in GroundFixtures, for one fixture, so that it can serve the contact
    // list too.
    auto isGround = [shapes](const b2Fixture* f) {
        return PhysicsWorld::ColliderOf(f)->transform().parent() == &shapes->transform();
    };
    int groundFixtures = 0;
    for (b2Body* body = PhysicsWorld::Get().world().GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) groundFixtures += isGround(f);
    EXPECT_EQ(groundFixtures, 0);
    // Box2D lists a contact as soon as two bounding boxes overlap, before the shapes meet. For the
    // ground even such a pair counts; for soldiers only a real touch does.
    int soldierContacts = 0, groundContacts = 0;
    for (b2Contact* c = PhysicsWorld::Get().world().GetContactList(); c; c = c->GetNext()) {
        if (isGround(c->GetFixtureA()) || isGround(c->GetFixtureB())) ++groundContacts;
        else if (c->IsTouching()) ++soldierContacts;
    }
    EXPECT_EQ(groundContacts, 0);
    EXPECT_GT(soldierContacts, 0) << "the fronts should have met";
}

TEST(BattleRunningCostTest, ASecondBattleMakesNoObjectWhileItRuns) {
    Graphics::UseNullRenderer();
    BattleSession session(Armies(110, 30));
    // Each side brings 110 + 30 = 140 soldiers, which leaves 40 a side waiting when the battle
    // starts.
    Prefs::SetInt(GameQualitySettings::PrefKey, 0);  // 100 a side on the field, the rest in reserve
    Fight(session, 5);
    ASSERT_TRUE(session.manager()->CancelActiveBattleWithoutResult());

    // Only starts the second battle. The one frame after it has to come before the count, or the
    // new ground shapes would look like objects made during the fight.
    Fight(session, 0);
    session.Frame();  // the ground's shapes are made in the first frame
    BattleManager& bm = *session.manager();
    int objects = Engine::objectCount();
    int reserves = bm.RemainingAlliesToDeploy() + bm.RemainingEnemyReserveCount();
    // Up to 12 seconds of battle, 600 frames, long enough for deaths and for reserves to step in.
    for (int i = 0; i < 12 * 50 && !session.ended(); ++i) session.Frame();
    // The corpses and the smaller reserve prove that soldiers died and entered; without them an
    // unchanged object count would say nothing.
    EXPECT_GT(bm.CorpseCount(), 0);
    EXPECT_LT(bm.RemainingAlliesToDeploy() + bm.RemainingEnemyReserveCount(), reserves) << "reserves should enter";
    EXPECT_EQ(Engine::objectCount(), objects);
    // Preferences outlive the session, so the key is removed for the tests that follow.
    Prefs::DeleteKey(GameQualitySettings::PrefKey);
}

}  // namespace
}  // namespace vask::test
