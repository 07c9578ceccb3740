// The battle's hot paths: one fixed step of an engaged battle with 100, 200 and 300 soldiers a side
// on the field (the three quality presets) against a raw Box2D step of the same soldiers' bodies
// and shapes (the ratio is what our soldiers, controller and wrapper add); and at 300 a side, heap allocations per step in a
// second battle (pools warm), the exhaustive target pass when combat begins and a whole battle.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include <box2d/box2d.h>

#include <chrono>
#include <vector>

#include "battle/BattleManager.h"
#include "battle/BattleRunner.h"
#include "battle/BattleWarrior.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "core/GameQualitySettings.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"

namespace {

using namespace vask;

BattleRunInput Armies(int perSide, int reserves) {
    BattleRunInput in;
    in.seed = 5;
    in.player = {{UnitClass::Warrior, (perSide + reserves) / 2, {}}, {UnitClass::Knight, (perSide + reserves) / 4, {}},
                 {UnitClass::Archer, (perSide + reserves) / 4, {}}};
    in.enemy = {{UnitClass::Warrior, (perSide + reserves) / 2, {}}, {UnitClass::Pikeman, (perSide + reserves) / 4, {}},
                {UnitClass::Cavalry, (perSide + reserves) / 4, {}}};
    return in;
}

// Starts the battle and runs combat until every soldier of both sides has entered and the fronts meet.
void Engage(BattleSession& session, int seconds) {
    session.Start();
    session.RunPlanning();
    session.BeginCombat();
    for (int i = 0; i < seconds * 50 && !session.ended(); ++i) session.Frame();
}

// The soldiers on the field in Box2D alone: a world holding a copy of exactly their bodies and
// shapes (types, placements, velocities, damping, masses, fixtures), each driven at the speed its
// twin moved in the same battle step, so the ratio is what our soldiers, controller and wrapper add.
struct RawSoldiers {
    b2World world{b2Vec2(0, 0)};
    struct Twin {
        b2Body* body;
        Ref<BattleWarrior> warrior;
        b2Vec2 lastPosition;
        float lastAngle;
    };
    std::vector<Twin> bodies;
    RawSoldiers() {
        for (b2Body* source = PhysicsWorld::Get().world().GetBodyList(); source; source = source->GetNext()) {
            const b2Fixture* first = source->GetFixtureList();
            if (!first || !source->IsEnabled()) continue;
            auto* warrior = PhysicsWorld::ColliderOf(first)->gameObject()->GetComponent<BattleWarrior>();
            if (!warrior || !warrior->IsSpawned()) continue;
            b2BodyDef bd;
            bd.type = source->GetType();
            bd.position = source->GetPosition();
            bd.angle = source->GetAngle();
            bd.linearVelocity = source->GetLinearVelocity();
            bd.angularVelocity = source->GetAngularVelocity();
            bd.linearDamping = source->GetLinearDamping();
            bd.angularDamping = source->GetAngularDamping();
            bd.fixedRotation = source->IsFixedRotation();
            bd.bullet = source->IsBullet();
            bd.allowSleep = source->IsSleepingAllowed();
            bd.awake = source->IsAwake();
            bd.gravityScale = source->GetGravityScale();
            b2Body* body = world.CreateBody(&bd);
            for (const b2Fixture* f = first; f; f = f->GetNext()) {
                b2FixtureDef fd;
                fd.shape = f->GetShape();
                fd.density = f->GetDensity();
                fd.friction = f->GetFriction();
                fd.restitution = f->GetRestitution();
                fd.isSensor = f->IsSensor();
                fd.filter = f->GetFilterData();
                body->CreateFixture(&fd);
            }
            b2MassData mass;
            source->GetMassData(&mass);
            body->SetMassData(&mass);
            bodies.push_back({body, Ref<BattleWarrior>(warrior), source->GetPosition(), source->GetAngle()});
        }
    }
    // How far each twin moved in the battle step just run, as the velocity of the raw step (the
    // soldiers walk by MovePosition, which Box2D sees as such a velocity). Timed with the raw
    // step: a game on Box2D alone would drive its bodies too.
    void Drive(float dt) {
        for (Twin& t : bodies) {
            BattleWarrior* w = t.warrior.get();
            if (!w || !w->IsSpawned() || !w->_rigidbody) continue;
            Vector2 p = w->_rigidbody->position();
            float angle = w->_rigidbody->rotation() * Deg2Rad;
            b2Vec2 now(p.x, p.y);
            t.body->SetLinearVelocity((1.0f / dt) * (now - t.lastPosition));
            t.body->SetAngularVelocity((angle - t.lastAngle) / dt);
            t.lastPosition = now;
            t.lastAngle = angle;
        }
    }
    void Step() { world.Step(0.02f, 8, 3); }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BattleFixedStep(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    Graphics::UseNullRenderer();
    const int perSide = static_cast<int>(state.range(0));
    // With reserves as large again, every place a death frees is filled at once.
    BattleSession session(Armies(perSide, perSide));
    Prefs::SetInt(GameQualitySettings::PrefKey, perSide <= 100 ? 0 : (perSide <= 200 ? 1 : 2));
    Engage(session, 6);
    RawSoldiers raw;
    double battleTime = 0, rawTime = 0;
    int onField = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        session.Frame();
        auto t1 = std::chrono::steady_clock::now();
        raw.Drive(0.02f);
        raw.Step();
        auto t2 = std::chrono::steady_clock::now();
        battleTime += Seconds(t1 - t0);
        rawTime += Seconds(t2 - t1);
        onField += session.manager()->GetCurrentActiveCount();
        state.SetIterationTime(Seconds(t1 - t0));
    }
    double n = static_cast<double>(state.iterations());
    state.counters["battle_step_us"] = battleTime / n * 1e6;
    state.counters["raw_box2d_us"] = rawTime / n * 1e6;
    state.counters["ratio"] = rawTime > 0 ? battleTime / rawTime : 0;
    state.counters["soldiers_on_field"] = onField / n;
}
BENCHMARK(BM_BattleFixedStep)->Arg(100)->Arg(200)->Arg(300)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_BattleAllocationsPerStepSecondBattle(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    Graphics::UseNullRenderer();
    BattleSession session(Armies(300, 300));
    Engage(session, 10);  // the first battle fills the soldier and corpse pools
    session.manager()->CancelActiveBattleWithoutResult();
    Engage(session, 6);
    long allocs = 0, spawned = 0, quietAllocs = 0, quietSteps = 0;
    for (auto _ : state) {
        int before = session.manager()->RemainingAlliesToDeploy() + session.manager()->RemainingEnemyReserveCount();
        long a = bench::Allocations();
        session.Frame();
        long made = bench::Allocations() - a;
        int entered = before - session.manager()->RemainingAlliesToDeploy() - session.manager()->RemainingEnemyReserveCount();
        allocs += made;
        spawned += entered;
        if (entered == 0) {
            quietAllocs += made;
            ++quietSteps;
        }
    }
    double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] = allocs / n;
    state.counters["spawns_per_step"] = spawned / n;
    // Steps in which nobody entered the field: deaths, corpses, targets and physics only.
    state.counters["allocs_per_step_without_spawns"] = quietSteps ? static_cast<double>(quietAllocs) / quietSteps : 0;
}
BENCHMARK(BM_BattleAllocationsPerStepSecondBattle)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_CombatStartTargetAssignment300v300(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    Graphics::UseNullRenderer();
    BattleSession session(Armies(300, 0));
    Engage(session, 0);
    // Let every ally march in (ten timed batches), then time the exhaustive pass alone.
    for (int i = 0; i < 600 && session.manager()->RemainingAlliesToDeploy() > 0; ++i) session.Frame();
    for (auto _ : state) session.manager()->ReassignAllBattleTargets();
    state.counters["allies"] = session.manager()->ActiveAllyCount();
    state.counters["enemies"] = session.manager()->ActiveEnemyCount();
}
BENCHMARK(BM_CombatStartTargetAssignment300v300)->Unit(benchmark::kMillisecond);

void BM_WholeHeadlessBattle300v300(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    Graphics::UseNullRenderer();
    double steps = 0;
    for (auto _ : state) steps = static_cast<double>(RunBattle(Armies(300, 0)).fixedSteps);
    state.counters["fixed_steps"] = steps;
}
BENCHMARK(BM_WholeHeadlessBattle300v300)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
