// Soldiers: the profile's rounding, target locks across pool reuse, approach and strike by class,
// contact retargeting and the player's taps.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "battle/BattleWarrior.h"
#include "battle/BattlefieldScene.h"
#include "campaign/CampaignTestSupport.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

using NPCData::BattleNPCData;
using NPCData::BattleNPCDataStructure;
using Relationships::RelationshipType;

// A class with the four combat stats at chosen base values.
struct CombatClass {
    // The class record below refers to these stats by address, so a CombatClass must stay where it
    // was built and outlive the units that use it. A copy would still point at the stats of the
    // original.
    UnitStatSO health{100, "", "Health", "Stats/Health"};
    UnitStatSO damage{100, "", "Damage", "Stats/Damage"};
    UnitStatSO attackSpeed{10, "", "Attack Speed", "Stats/AttackSpeed"};
    UnitStatSO moveSpeed{10, "", "Move Speed", "Stats/MoveSpeed"};
    UnitClassSO unitClass;

    CombatClass(float h, float d, float period, float speed) {
        // The arguments become the base values of health, damage, attack period and move speed, in
        // that order.
        unitClass.baseStats = {{&health, h}, {&damage, d}, {&attackSpeed, period}, {&moveSpeed, speed}};
        unitClass.statHealth = &health;
        unitClass.statDamage = &damage;
        unitClass.statAttackSpeed = &attackSpeed;
        unitClass.statMoveSpeed = &moveSpeed;
        LevelData level;
        // One level with a single choice that doubles damage. It takes effect only for a stack
        // whose unitUpgrades picks it; the plain units in the tests keep their base damage, so 10
        // stays 10.
        LevelUpgradeValue twice;
        twice.upgradeType = UpgradeType::Multiplicative;
        twice.upgradeStat = &damage;
        twice.upgradeMultiplicativeValue = 2;
        level.levelUpgrades.push_back(LevelUpgrade{{twice}, 1, ""});
        unitClass.classLevels = {level};
    }
};

// Resolves profiles straight from a row, a class and a stack, without spawning a soldier, so each
// limit is checked on its own.
TEST(BattleWarriorStatsTest, RoundingClampsAndRatios) {
    FakeCampaignManager gm;
    BattleNPCDataStructure row;
    row.CONST_ATTACK_DISPERSION = 3;
    row.CONST_NEXT_TIME_TO_ATTACK_DISPERSION = 0.4f;
    struct Case {
        const char* name;
        float health, damage, period;
        int hp, attack;
        float expectedPeriod;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding up would give 3
    // and 4. Health of 0.2 would round to 0 and is raised to 1, damage of -3 is raised to 0, and a
    // period of 0.01 is raised to 0.05.
    const Case cases[] = {
        {"2.5 rounds to even", 2.5f, 10, 1, 2, 10, 1},
        {"3.5 rounds to even", 3.5f, 10, 1, 4, 10, 1},
        {"at least one hit point", 0.2f, 10, 1, 1, 10, 1},
        {"negative damage is none", 10, -3, 1, 10, 0, 1},
        {"damage 12.5 rounds to 12", 10, 12.5f, 1, 10, 12, 1},
        {"fastest period 0.05 s", 10, 10, 0.01f, 10, 10, 0.05f},
    };
    for (const Case& c : cases) {
        CombatClass cls(c.health, c.damage, c.period, 1);
        // The class lives for one pass of the loop, so the manager's pointer has to be replaced in
        // each pass before Resolve is called.
        gm.classes[UnitClass::Warrior] = &cls.unitClass;
        GarrisonUnit unit;
        unit.unitCount = 1;
        unit.unitClass = &cls.unitClass;
        unit.unitClassEnum = UnitClass::Warrior;
        auto r = BattleWarriorStats::Resolve(row, &cls.unitClass, &unit, &gm);
        EXPECT_EQ(r.MaxHitPoints, c.hp) << c.name;
        EXPECT_EQ(r.BaseAttack, c.attack) << c.name;
        EXPECT_FLOAT_EQ(r.NextAttackPeriod, c.expectedPeriod) << c.name;
    }
    // A stack whose upgrade doubles its damage spreads its hits twice as wide.
    CombatClass cls(50, 10, 2, 1);
    gm.classes[UnitClass::Warrior] = &cls.unitClass;
    GarrisonUnit upgraded;
    upgraded.unitCount = 1;
    upgraded.unitClass = &cls.unitClass;
    upgraded.unitClassEnum = UnitClass::Warrior;
    (*upgraded.unitUpgrades)[0] = 0;
    // No class is passed here, so Resolve has to find it by way of the stack or the manager.
    auto r = BattleWarriorStats::Resolve(row, nullptr, &upgraded, &gm);
    EXPECT_EQ(r.BaseAttack, 20);
    // The dispersion grows with the damage: 20 / 10 = 2, so the row's 3 becomes 6. The upgrade
    // leaves the attack period alone, so its dispersion stays 0.4.
    EXPECT_EQ(r.AttackDispersion, 6);
    EXPECT_FLOAT_EQ(r.NextAttackPeriodDispersion, 0.4f);
    // Without any class record the profile is empty, with an error.
    gm.classes.clear();
    LogCapture log;
    auto empty = BattleWarriorStats::Resolve(row, nullptr, nullptr, &gm);
    // Zero hit points set the empty profile apart from a resolved one, which has at least 1.
    EXPECT_EQ(empty.MaxHitPoints, 0);
    EXPECT_TRUE(log.Contains("BattleWarriorStats.Resolve: missing UnitClassSO; returning empty profile.", LogLevel::Error));
}

// Runs real soldiers in the test engine without a battle manager. SetUp publishes one settings row
// per unit class, and Spawn takes a soldier through the same steps as a roster entry. Tests tune a
// soldier through Row, and where a value matters at spawn they must set it before calling Spawn.
class WarriorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        BattleWarrior::SetBattleManager(nullptr);
        // Created inactive so that Initialize runs before the object becomes active and starts
        // taking part in frames.
        GameObject* loop = GameObject::CreateInactive("UpdateManager");
        loop->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        loop->SetActive(true);
        rows = std::make_shared<BattleNPCData>();
        for (UnitClass c : AllUnitClasses) {
            BattleNPCDataStructure row;
            row.npcType = c;
            row.IS_AUTO_FINDING_NEW_ENEMIES = true;
            row.CONST_DISTANCE_TO_START_ATTACKING = 1;
            row.CONST_TRY_FIND_NEW_ENEMY_IN_SEC = 0.5f;
            // The rows are added in the order of AllUnitClasses, and Row depends on that order to
            // find them by index.
            rows->_npcs.push_back(row);
        }
        BattleNPCData::SetCurrent(rows);
        // All classes share one record, so soldiers of different classes differ only by their rows
        // and by their class's own behaviour.
        for (UnitClass c : AllUnitClasses) gm.classes[c] = &cls.unitClass;
    }
    void TearDown() override {
        // The current rows are global state; they are cleared so that the next test does not
        // inherit them.
        BattleNPCData::SetCurrent(nullptr);
        EngineTest::TearDown();
    }
    // Row n belongs to the class whose enum value is n + 1, so None has no row and must not be
    // passed. The reference is to the published data, so a change also reaches soldiers already
    // spawned if they read the row later.
    BattleNPCDataStructure& Row(UnitClass c) { return rows->_npcs[static_cast<int>(c) - 1]; }

    BattleWarrior* Spawn(UnitClass c, RelationshipType side, Vector3 at) {
        GameObject* go = MakeSoldierObject(c, nullptr);
        go->SetActive(true);
        auto* w = go->GetComponent<BattleWarrior>();
        auto unit = std::make_shared<GarrisonUnit>();
        unit->unitCount = 1;
        unit->unitClassEnum = c;
        unit->unitClass = &cls.unitClass;
        // The roster unit must be set before PrepareForSpawn, which starts the soldier's new life
        // on the given side and place.
        w->ConfigureForRosterEntry(unit, {"g", 0, 0});
        w->PrepareForSpawn(side, at);
        return w;
    }
    // Frames of one fixed step each.
    static void Steps(int n) { Engine::StepFrames(n, Time::FixedDeltaTime); }

    FakeCampaignManager gm;
    // 20 hit points, 5 damage, an attack period of 0.5 s and a speed of 2 units per second; the
    // tests below count on these numbers.
    CombatClass cls{20, 5, 0.5f, 2};
    std::shared_ptr<BattleNPCData> rows;
};

TEST_F(WarriorTest, APooledTargetSpawnedAgainIsNotAttackedAgain) {
    BattleWarrior* a = Spawn(UnitClass::Warrior, RelationshipType::Ally, {0, 0, 0});
    BattleWarrior* b = Spawn(UnitClass::Warrior, RelationshipType::Enemy, {0, 0.5f, 0});
    a->SetEnemyGO(b);
    ASSERT_TRUE(a->HasEnemy());
    // Going back to the pool must break the locks that others hold on this soldier, though its
    // object still exists.
    b->ResetToPool();
    EXPECT_FALSE(a->HasEnemy());
    b->PrepareForSpawn(RelationshipType::Enemy, {0, 0.5f, 0});  // same object, same side, new spawn
    // Pointer and side match the old lock again, so comparing those would revive it. The lock has
    // to be tied to one particular spawn of the target.
    EXPECT_FALSE(a->IsCurrentEnemyTargetValid());
    EXPECT_EQ(a->CurrentEnemy(), nullptr);
    // A lock on a friend or on nobody is refused.
    a->SetEnemyGO(Spawn(UnitClass::Warrior, RelationshipType::Ally, {3, 0, 0}));
    EXPECT_FALSE(a->HasEnemy());
    a->SetEnemyGO(nullptr);
    EXPECT_FALSE(a->HasEnemy());
}

TEST_F(WarriorTest, AFreshSoldierIsAGhostForItsRowsTime) {
    // Set before Spawn, because the ghost time starts to run with the spawn.
    Row(UnitClass::Warrior).CONST_SPAWN_GHOST_TIME = 0.1f;
    BattleWarrior* w = Spawn(UnitClass::Warrior, RelationshipType::Ally, {0, 0, 0});
    auto* body = w->GetComponent<Rigidbody2D>();
    EXPECT_TRUE(w->IsGhost());
    EXPECT_EQ(body->bodyType(), RigidbodyType2D::Kinematic);
    // With a fixed step of 0.02 s, 0.1 s is 5 steps. After 3 steps (0.06 s) the soldier is still a
    // ghost, and after 8 (0.16 s) it no longer is; the exact step of the change is left open.
    Steps(3);
    EXPECT_EQ(body->bodyType(), RigidbodyType2D::Kinematic);
    Steps(5);
    EXPECT_FALSE(w->IsGhost());
    EXPECT_EQ(body->bodyType(), RigidbodyType2D::Dynamic);
    // Back in the pool it is kinematic again; with no ghost time a spawn is dynamic at once.
    w->ResetToPool();
    EXPECT_EQ(body->bodyType(), RigidbodyType2D::Kinematic);
    Row(UnitClass::Warrior).CONST_SPAWN_GHOST_TIME = 0;
    BattleWarrior* solid = Spawn(UnitClass::Warrior, RelationshipType::Enemy, {3, 0, 0});
    // No frame has run since the spawn, so the body must be dynamic from PrepareForSpawn itself.
    EXPECT_EQ(solid->GetComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Dynamic);
}

TEST_F(WarriorTest, ArchersStopShortWhileWarriorsWalkIn) {
    // Both classes get the same distances, so any difference in where they halt comes from the
    // class alone.
    for (UnitClass c : {UnitClass::Archer, UnitClass::Warrior}) {
        Row(c).CONST_DISTANCE_TO_START_ATTACKING = 1;
        Row(c).CONST_DISTANCE_TO_STOP_MOVING_TOWARDS_ENEMY = 3;
    }
    BattleWarrior* archer = Spawn(UnitClass::Archer, RelationshipType::Ally, {0, 0, 0});
    BattleWarrior* archerTarget = Spawn(UnitClass::Pikeman, RelationshipType::Enemy, {0, 6, 0});
    // The second pair stands 20 units to the side, well apart from the first.
    BattleWarrior* warrior = Spawn(UnitClass::Warrior, RelationshipType::Ally, {20, 0, 0});
    BattleWarrior* warriorTarget = Spawn(UnitClass::Pikeman, RelationshipType::Enemy, {20, 6, 0});
    // With speed 0 the gaps measured below change only through the attackers' movement.
    for (auto* t : {archerTarget, warriorTarget}) t->SetMoveSpeed(0);
    archer->SetEnemyGO(archerTarget);
    warrior->SetEnemyGO(warriorTarget);
    // Targets keep still and never look for anyone.
    Row(UnitClass::Pikeman).IS_AUTO_FINDING_NEW_ENEMIES = false;
    // At 2 units per second that is up to 10 units of walking. The archer needs 3 to come from 6
    // to its stop distance, and the warrior needs 5 to get within 1, so both have time to arrive.
    Steps(250);  // 5 s at 2 units per second
    float archerGap = archerTarget->Position().y - archer->Position().y;
    EXPECT_NEAR(archerGap, 3.0f, 0.1f);
    // The archer halts at 3, outside its attack distance of 1, so its target keeps the full 20 hit
    // points.
    EXPECT_EQ(archerTarget->CurrentHitPoints(), 20);
    float warriorGap = warriorTarget->Position().y - warrior->Position().y;
    // The warrior ignores the stop distance of 3 and walks on until it can strike.
    EXPECT_LE(warriorGap, 1.0f);
    EXPECT_LT(warriorTarget->CurrentHitPoints(), 20);
    // The soldier faces its target: its up axis points along +y.
    EXPECT_NEAR(warrior->transform().up().y, 1.0f, 1e-3);
}

// Contacts are built by hand and passed straight to the handler, so the exact distances do not
// depend on the physics step. No frame runs between the spawns and the contact, which keeps the
// soldiers in place and their locks as set.
TEST_F(WarriorTest, ContactSwitchesOnlyToAClearlyCloserEnemy) {
    struct Case {
        Vector3 candidate;
        bool switches;
    };
    // Current target at squared distance 100; the candidates at 69 and 70 (exact integers).
    for (const Case& c : {Case{{8, 2, 1}, true}, Case{{6, 5, 3}, false}}) {
        BattleWarrior* seeker = Spawn(UnitClass::Warrior, RelationshipType::Ally, {0, 0, 0});
        BattleWarrior* current = Spawn(UnitClass::Warrior, RelationshipType::Enemy, {10, 0, 0});
        // The z value counts in the distance: 64 + 4 + 1 = 69 and 36 + 25 + 9 = 70. Against the
        // current 100 the first is taken and the second is not, which fits a strict limit of 0.7
        // times the current squared distance.
        BattleWarrior* candidate = Spawn(UnitClass::Warrior, RelationshipType::Enemy, c.candidate);
        seeker->SetEnemyGO(current);
        Collision2D contact;
        contact.gameObject = candidate->gameObject();
        contact.rigidbody = candidate->GetComponent<Rigidbody2D>();
        contact.collider = candidate->GetComponent<Collider2D>();
        // The handler reacts to contacts on layer 6; the same contact on layer 0 is ignored below.
        contact.layer = 6;
        seeker->OnCollisionEnter2D(contact);
        EXPECT_EQ(seeker->CurrentEnemy(), c.switches ? candidate : current) << c.candidate.y;
        // Off the soldiers' layer, or a friend: never.
        contact.layer = 0;
        // Locks the current target again, since in the first case the contact has just replaced
        // it.
        seeker->SetEnemyGO(current);
        seeker->OnCollisionEnter2D(contact);
        EXPECT_EQ(seeker->CurrentEnemy(), current);
        for (auto* w : {seeker, current, candidate}) Object::Destroy(w->gameObject());
        // Destroy takes effect with the frame, so one step clears this case's soldiers before the
        // next case spawns its own.
        Steps(1);
    }
    // Without a lock any enemy contact is taken at once.
    BattleWarrior* seeker = Spawn(UnitClass::Warrior, RelationshipType::Ally, {0, 0, 0});
    // At 50 units it is farther than either candidate above: without a lock, distance plays no
    // part.
    BattleWarrior* far = Spawn(UnitClass::Warrior, RelationshipType::Enemy, {50, 0, 0});
    Collision2D contact;
    // Only the body and the layer are filled in, so the handler has to find the soldier through
    // the rigidbody.
    contact.rigidbody = far->GetComponent<Rigidbody2D>();
    contact.layer = 6;
    seeker->OnCollisionEnter2D(contact);
    EXPECT_EQ(seeker->CurrentEnemy(), far);
}

TEST_F(WarriorTest, TapsHurtEnemiesInCombatOnly) {
    struct Case {
        const char* name;
        float health;
        RelationshipType side;
        int hpAfter;
    };
    // One tap takes 13 hit points: 13 - 13 = 0 and 14 - 13 = 1. The ally has the health that would
    // be lost in full, so an unwanted hit would show clearly.
    const Case cases[] = {
        {"13 hit points: crushed", 13, RelationshipType::Enemy, 0},
        {"14 hit points: one left", 14, RelationshipType::Enemy, 1},
        {"an ally is never hurt", 13, RelationshipType::Ally, 13},
    };
    for (const Case& c : cases) {
        CombatClass tough(c.health, 5, 1, 1);
        // This first spawn uses the fixture's class with 20 hit points; the second one below
        // replaces it with the case's health.
        BattleWarrior* w = Spawn(UnitClass::Warrior, c.side, {0, 0, 0});
        // Respawn with the class of the case.
        auto unit = std::make_shared<GarrisonUnit>();
        unit->unitCount = 1;
        unit->unitClassEnum = UnitClass::Warrior;
        unit->unitClass = &tough.unitClass;
        w->ConfigureForRosterEntry(unit, {"g", 0, 0});
        w->PrepareForSpawn(c.side, {0, 0, 0});
        // The tap is called directly and no frame runs before the check, so nothing else can have
        // changed the hit points.
        w->OnPointerClick();
        EXPECT_EQ(w->CurrentHitPoints(), c.hpAfter) << c.name;
    }
}

}  // namespace
}  // namespace vask::test
