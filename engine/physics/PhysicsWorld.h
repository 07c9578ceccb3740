// Inside the physics module: the one Box2D world of the run, the registry of bodies and colliders,
// the layer matrix and the contact pairs waiting to be delivered. Game code uses Physics2D,
// Rigidbody2D and the colliders instead.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/Collider2D.h"
#include "engine/physics/Layers.h"
#include "engine/scene/Engine.h"

namespace vask {

class Rigidbody2D;

class PhysicsWorld final : public EngineSystem, public b2ContactListener, public b2ContactFilter {
public:
    // Creates the world (and hooks it into the frame loop) on first use.
    static PhysicsWorld& Get();

    b2World& world() { return *_world; }
    // Creates a body; a world left empty is first replaced by a new one, so a scene built again
    // after everything went (a second battle, the next test) steps exactly as the first did.
    b2Body* CreateBody(const b2BodyDef& def);

    void AddBody(Rigidbody2D* body);
    void RemoveBody(Rigidbody2D* body);
    void AddCollider(Collider2D* collider);
    void RemoveCollider(Collider2D* collider);
    // Drops every pair naming the collider (it is going away; nobody hears an exit).
    void ForgetPairs(const Collider2D* collider);

    void Step(float dt);
    // Bodies and bare colliders take up where code has put their objects; layer changes apply.
    void SyncTransforms();
    bool Touching(const Collider2D* a, const Collider2D* b) const;
    int livePairCount() const;
    // Room for this many pairs at once, so that a scene that knows its crowd (a battle's field)
    // makes its contacts without growing the lists mid-step.
    void ReservePairs(size_t count);

    // The collision matrix: row per layer, a bit per layer it touches.
    int32_t matrix[LayerMask::Count];
    bool LayersTouch(int a, int b) const { return (matrix[a] & LayerMask::Of(b)) != 0; }
    void RefilterAll();

    static Collider2D* ColliderOf(const b2Fixture* fixture) {
        return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
    }
    static int ValidLayer(int layer) { return layer >= 0 && layer < LayerMask::Count ? layer : 0; }

    // Reused buffers (queries and shape building run one at a time on the main thread).
    std::vector<Collider2D::Shape> shapeScratch;
    std::vector<b2Fixture*> fixtureScratch;

    // EngineSystem
    void AfterFixedUpdate() override;

    // Box2D callbacks: they only record; nothing of the game runs inside the step.
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

private:
    enum class Phase { Enter, Stay, Exit };
    struct Pair {
        Collider2D* a = nullptr;  // the older collider (lower instance id)
        Collider2D* b = nullptr;
        b2Contact* contact = nullptr;  // a touching Box2D contact of the two, for contact points
        int contacts = 0;              // touching Box2D contacts between the two
        b2Vec2 closingVelocity{0, 0};  // b's velocity minus a's as the contact began (before solving)
        bool trigger = false;
        bool manualSeen = false;       // found by the kinematic trigger scan this step
        bool entered = false;          // Enter delivered
        bool remove = false;           // ended: skipped by lookups, dropped at the next compaction
        // The components made (Engine::componentsMade) when it was found that nobody hears this
        // pair's lasting contact; 0 when not known. Until a component is added or a contact of the
        // pair begins again (a collider attached anew), that stays true: listeners only go away.
        uint64_t silentSince = 0;
    };

    PhysicsWorld();
    void SyncBeforeStep(float dt);
    void SyncColliders();
    void SyncBody(Rigidbody2D* rb);
    void ApplyMove(Rigidbody2D* rb, float dt);
    static void PrefetchBody(const std::vector<Rigidbody2D*>& bodies, size_t i);
    void SyncAfterStep();
    void ScanKinematicTriggers();
    void Deliver();
    void Send(const Pair& pair, Phase phase);
    void Compact();
    int _removedPairs = 0;  // pairs marked remove and still in _pairs

    int FindPair(const Collider2D* a, const Collider2D* b, bool trigger) const;
    Pair& FindOrAddPair(Collider2D* a, Collider2D* b, bool trigger);
    void RebuildIndex();
    size_t Slot(const Collider2D* a, const Collider2D* b, bool trigger) const;

    std::unique_ptr<b2World> _world;
    bool _worldUsed = false;
    std::vector<Rigidbody2D*> _bodies;
    std::vector<Collider2D*> _colliders;
    std::vector<Pair> _pairs;          // in the order the contacts began
    int _triggersOnLayer[LayerMask::Count] = {};  // attached trigger colliders per layer
    void CountTrigger(Collider2D* collider, int layer);
    std::vector<int32_t> _index;       // open addressing over _pairs; -1 is empty
    bool _delivering = false;
    bool _stepping = false;
};

}  // namespace vask
