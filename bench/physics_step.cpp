// The battle's physics load: two armies of 300 circle bodies packed in blocks, walking into each
// other, stepped at the fixed 0.02 s. Each iteration steps our wrapped world and a raw Box2D world
// built with the same bodies, so the wrapper's cost (transform sync, contact gathering and
// delivery to components) shows as the ratio of the two. Heap allocations per wrapped step are
// counted too (steady state should allocate nothing).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include <box2d/box2d.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/physics/Colliders.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Engine.h"

namespace {

using namespace vask;

constexpr int PerSide = 300;
constexpr int Columns = 15;  // 15 x 20 per army
constexpr float Radius = 0.25f;
constexpr float Spacing = 0.55f;
constexpr float Speed = 2.0f;
constexpr float Step = 0.02f;
constexpr int SoldierLayer = 6;

// Where soldier i of a side stands at the start: two blocks facing each other across a gap.
b2Vec2 StartOf(int side, int i) {
    float x = (1.0f + static_cast<float>(i % Columns) * Spacing) * (side == 0 ? -1.0f : 1.0f);
    float y = (static_cast<float>(i / Columns) - 10.0f) * Spacing;
    return {x, y};
}

// What a soldier would have: a component that hears its contacts.
class Soldier : public Component {
public:
    int contacts = 0;
    void OnCollisionEnter2D(const Collision2D& c) override {
        if (c.layer == SoldierLayer) ++contacts;
    }
};

struct Wrapped {
    std::vector<Rigidbody2D*> bodies;
    Wrapped() {
        Engine::Reset();
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < PerSide; ++i) {
                GameObject* go = GameObject::Create("Soldier");
                go->layer = SoldierLayer;
                b2Vec2 p = StartOf(side, i);
                go->transform().SetPosition({p.x, p.y});
                auto* rb = go->AddComponent<Rigidbody2D>();
                rb->SetLinearDrag(1);
                go->AddComponent<CircleCollider2D>(Radius);
                go->AddComponent<Soldier>();
                bodies.push_back(rb);
            }
    }
    ~Wrapped() { Engine::Reset(); }
    void March() {
        for (size_t i = 0; i < bodies.size(); ++i)
            bodies[i]->SetLinearVelocity({i < PerSide ? Speed : -Speed, 0});
        Physics2D::Simulate(Step);
    }
};

struct Raw {
    b2World world{b2Vec2(0, 0)};
    std::vector<b2Body*> bodies;
    Raw() {
        b2CircleShape circle;
        circle.m_radius = Radius;
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.density = 1.0f / (b2_pi * Radius * Radius);  // mass 1, as the wrapper sets it
        fd.friction = 0.4f;
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < PerSide; ++i) {
                b2BodyDef bd;
                bd.type = b2_dynamicBody;
                bd.position = StartOf(side, i);
                bd.linearDamping = 1;
                bd.angularDamping = 0.05f;
                b2Body* b = world.CreateBody(&bd);
                b->CreateFixture(&fd);
                bodies.push_back(b);
            }
    }
    void March() {
        for (size_t i = 0; i < bodies.size(); ++i)
            bodies[i]->SetLinearVelocity(b2Vec2(i < PerSide ? Speed : -Speed, 0));
        world.Step(Step, 8, 3);
    }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_ArmiesStep600(benchmark::State& state) {
    Wrapped wrapped;
    Raw raw;
    // Close the gap so the fronts are pushing into each other when timing starts.
    for (int i = 0; i < 50; ++i) {
        wrapped.March();
        raw.March();
    }
    double wrappedTime = 0, rawTime = 0;
    long allocs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        long before = bench::Allocations();
        wrapped.March();
        allocs += bench::Allocations() - before;
        auto t1 = std::chrono::steady_clock::now();
        raw.March();
        auto t2 = std::chrono::steady_clock::now();
        wrappedTime += Seconds(t1 - t0);
        rawTime += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    double n = static_cast<double>(state.iterations());
    state.counters["wrapped_us"] = wrappedTime / n * 1e6;
    state.counters["raw_box2d_us"] = rawTime / n * 1e6;
    state.counters["ratio"] = rawTime > 0 ? wrappedTime / rawTime : 0;
    state.counters["allocs_per_step"] = static_cast<double>(allocs) / n;
    // Both worlds should be holding the same jam: compare the touching pairs.
    int rawTouching = 0;
    for (b2Contact* c = raw.world.GetContactList(); c; c = c->GetNext()) rawTouching += c->IsTouching();
    state.counters["contact_pairs"] = Physics2D::contactPairCount();
    state.counters["raw_contact_pairs"] = rawTouching;
}
// A fixed number of steps, so both worlds walk the same path from the same start every run.
BENCHMARK(BM_ArmiesStep600)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
