// The physics step: follow moved objects, step Box2D, write placements back, then hand the
// contacts that began, lasted or ended to the components of both objects.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
// Runs after every FixedUpdate pass; ahead of modules that read placements later in the frame.
constexpr int SystemOrder = 100;

struct FixtureCollector final : b2QueryCallback {
    std::vector<b2Fixture*>* out = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
        out->push_back(fixture);
        return true;
    }
};

bool Older(const Collider2D* a, const Collider2D* b) { return a->instanceId() < b->instanceId(); }

// Every object that hears about a collider's contacts: its own and its body's, once each.
template <class F>
void ForListeners(Collider2D* collider, F&& call) {
    GameObject* own = collider->gameObject();
    call(own);
    if (Rigidbody2D* rb = collider->attachedRigidbody(); rb && rb->gameObject() != own) call(rb->gameObject());
}

// Calls every component of the object, skipping ones that are going. Components added by a
// callback wait for the next step; an object destroyed or deactivated by a callback hears no more.
template <class F>
void ForComponents(GameObject* go, F&& call) {
    if (!go || go->isDestroying() || !go->activeInHierarchy()) return;
    size_t n = go->components().size();
    for (size_t i = 0; i < n && i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (!c->isDestroying()) call(c);
        if (go->isDestroying() || !go->activeInHierarchy()) return;
    }
}

// Whether any component hearing this collider's contacts still listens to lasting ones; most do
// not, and a pair nobody hears is not worth reading the contact for.
bool AnyoneListens(Collider2D* collider, Component::PassBits bit) {
    bool any = false;
    ForListeners(collider, [&](GameObject* go) {
        if (any || go->isDestroying() || !go->activeInHierarchy()) return;
        for (const auto& c : go->components())
            if (!c->isDestroying() && c->uses(bit)) {
                any = true;
                return;
            }
    });
    return any;
}

Vector2 ToVector(b2Vec2 v) { return {v.x, v.y}; }

}  // namespace

PhysicsWorld& PhysicsWorld::Get() {
    // Never freed: colliders of objects still alive at exit may reach for it from their destructors.
    static PhysicsWorld* world = [] {
        auto* w = new PhysicsWorld();
        Engine::AddSystem(w, SystemOrder);
        return w;
    }();
    return *world;
}

PhysicsWorld::PhysicsWorld() : _world(std::make_unique<b2World>(b2Vec2(0, 0))) {
    for (int32_t& row : matrix) row = LayerMask::Everything;
    _world->SetContactListener(this);
    _world->SetContactFilter(this);
    _index.assign(64, -1);
}

b2Body* PhysicsWorld::CreateBody(const b2BodyDef& def) {
    if (_worldUsed && _world->GetBodyCount() == 0) {
        // Box2D's trees and pools remember what was freed; a new world forgets it.
        _world = std::make_unique<b2World>(b2Vec2(0, 0));
        _world->SetContactListener(this);
        _world->SetContactFilter(this);
    }
    _worldUsed = true;
    return _world->CreateBody(&def);
}

// ---- registry ------------------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody2D* body) {
    if (body->_listIndex >= 0) return;
    body->_listIndex = static_cast<int>(_bodies.size());
    _bodies.push_back(body);
}

void PhysicsWorld::RemoveBody(Rigidbody2D* body) {
    int i = body->_listIndex;
    if (i < 0) return;
    // Keep the order: it is the order placements are written back, and that should not depend on
    // which body went first.
    _bodies.erase(_bodies.begin() + i);
    for (size_t k = static_cast<size_t>(i); k < _bodies.size(); ++k) _bodies[k]->_listIndex = static_cast<int>(k);
    body->_listIndex = -1;
}

void PhysicsWorld::AddCollider(Collider2D* collider) {
    if (collider->_listIndex >= 0) return;
    collider->_listIndex = static_cast<int>(_colliders.size());
    _colliders.push_back(collider);
    CountTrigger(collider, collider->isTrigger() ? collider->_filterLayer : -1);
}

void PhysicsWorld::CountTrigger(Collider2D* collider, int layer) {
    if (collider->_triggerLayer >= 0) --_triggersOnLayer[collider->_triggerLayer];
    collider->_triggerLayer = layer;
    if (layer >= 0) ++_triggersOnLayer[layer];
}

void PhysicsWorld::RemoveCollider(Collider2D* collider) {
    int i = collider->_listIndex;
    if (i < 0) return;
    _colliders[static_cast<size_t>(i)] = _colliders.back();
    _colliders[static_cast<size_t>(i)]->_listIndex = i;
    _colliders.pop_back();
    collider->_listIndex = -1;
    CountTrigger(collider, -1);
}

void PhysicsWorld::ForgetPairs(const Collider2D* collider) {
    bool any = false;
    for (Pair& p : _pairs)
        if (p.a == collider || p.b == collider) {
            p.a = p.b = nullptr;
            if (!p.remove) ++_removedPairs;
            p.remove = any = true;
        }
    if (any && !_delivering) Compact();
}

void PhysicsWorld::RefilterAll() {
    for (Collider2D* c : _colliders)
        for (b2Fixture* f : c->_fixtures) f->Refilter();
}

// ---- pair index ----------------------------------------------------------------------------

size_t PhysicsWorld::Slot(const Collider2D* a, const Collider2D* b, bool trigger) const {
    uint64_t h = reinterpret_cast<uintptr_t>(a) * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<uintptr_t>(b) * 0xC2B2AE3D27D4EB4Full + (trigger ? 0x165667B19E3779F9ull : 0);
    h ^= h >> 29;
    return static_cast<size_t>(h) & (_index.size() - 1);
}

int PhysicsWorld::FindPair(const Collider2D* a, const Collider2D* b, bool trigger) const {
    if (Older(b, a)) std::swap(a, b);
    size_t mask = _index.size() - 1;
    for (size_t s = Slot(a, b, trigger);; s = (s + 1) & mask) {
        int32_t i = _index[s];
        if (i < 0) return -1;
        const Pair& p = _pairs[static_cast<size_t>(i)];
        if (p.a == a && p.b == b && p.trigger == trigger && !p.remove) return i;
    }
}

PhysicsWorld::Pair& PhysicsWorld::FindOrAddPair(Collider2D* a, Collider2D* b, bool trigger) {
    if (Older(b, a)) std::swap(a, b);
    if (int i = FindPair(a, b, trigger); i >= 0) return _pairs[static_cast<size_t>(i)];
    // Gaps go before the list grows: it keeps the room it had, and allocates nothing.
    if (_pairs.size() == _pairs.capacity() && _removedPairs > 0 && !_delivering) Compact();
    Pair p;
    p.a = a;
    p.b = b;
    p.trigger = trigger;
    _pairs.push_back(p);
    if (_pairs.size() * 2 > _index.size()) {
        _index.assign(_index.size() * 2, -1);
        RebuildIndex();
    } else {
        size_t mask = _index.size() - 1;
        size_t s = Slot(a, b, trigger);
        while (_index[s] >= 0) s = (s + 1) & mask;
        _index[s] = static_cast<int32_t>(_pairs.size() - 1);
    }
    return _pairs.back();
}

void PhysicsWorld::ReservePairs(size_t count) {
    if (_pairs.capacity() < count) _pairs.reserve(count);
    size_t slots = _index.size();
    while (slots < count * 2) slots *= 2;
    if (slots == _index.size()) return;
    _index.assign(slots, -1);
    RebuildIndex();
}

void PhysicsWorld::RebuildIndex() {
    std::fill(_index.begin(), _index.end(), -1);
    size_t mask = _index.size() - 1;
    for (size_t i = 0; i < _pairs.size(); ++i) {
        size_t s = Slot(_pairs[i].a, _pairs[i].b, _pairs[i].trigger);
        while (_index[s] >= 0) s = (s + 1) & mask;
        _index[s] = static_cast<int32_t>(i);
    }
}

void PhysicsWorld::Compact() {
    _removedPairs = 0;
    size_t before = _pairs.size();
    std::erase_if(_pairs, [](const Pair& p) { return p.remove; });
    if (_pairs.size() != before) RebuildIndex();
}

bool PhysicsWorld::Touching(const Collider2D* a, const Collider2D* b) const {
    for (bool trigger : {false, true}) {
        int i = FindPair(a, b, trigger);
        if (i >= 0) {
            const Pair& p = _pairs[static_cast<size_t>(i)];
            if (p.entered && !p.remove && (p.contacts > 0 || p.manualSeen)) return true;
        }
    }
    return false;
}

int PhysicsWorld::livePairCount() const {
    return static_cast<int>(std::count_if(_pairs.begin(), _pairs.end(), [](const Pair& p) { return !p.remove; }));
}

// ---- Box2D callbacks ----------------------------------------------------------------------

bool PhysicsWorld::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    return LayersTouch(ColliderOf(fa)->_filterLayer, ColliderOf(fb)->_filterLayer);
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Pair& p = FindOrAddPair(ColliderOf(fa), ColliderOf(fb), fa->IsSensor() || fb->IsSensor());
    p.silentSince = 0;  // new shapes, perhaps on another body: ask the listeners again
    if (p.contacts++ == 0) {
        // Contacts begin before the solver runs, so this is the speed they met at.
        b2Vec2 va = fa->GetBody()->GetLinearVelocity(), vb = fb->GetBody()->GetLinearVelocity();
        p.closingVelocity = ColliderOf(fa) == p.a ? vb - va : va - vb;
    }
    p.contact = contact;
}

void PhysicsWorld::EndContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    int i = FindPair(ColliderOf(fa), ColliderOf(fb), fa->IsSensor() || fb->IsSensor());
    if (i < 0) return;
    Pair& p = _pairs[static_cast<size_t>(i)];
    if (p.contacts > 0) --p.contacts;
    if (p.contact == contact) p.contact = nullptr;
}

// ---- the step ------------------------------------------------------------------------------

void PhysicsWorld::AfterFixedUpdate() { Step(Time::fixedDeltaTime()); }

void PhysicsWorld::Step(float dt) {
    if (dt <= 0 || _stepping || _delivering) return;
    SyncBeforeStep(dt);
    _stepping = true;
    _world->Step(dt, 8, 3);
    SyncAfterStep();
    ScanKinematicTriggers();
    _stepping = false;
    Deliver();
}

void PhysicsWorld::SyncTransforms() {
    if (_stepping) return;
    SyncColliders();
    for (Rigidbody2D* rb : _bodies)
        if (rb->_body->IsEnabled()) SyncBody(rb);
}

void PhysicsWorld::SyncColliders() {
    constexpr size_t Ahead = 4;  // as PrefetchBody: each collider is a component and an object away
    for (size_t i = 0; i < _colliders.size(); ++i) {
        if (i + 2 * Ahead < _colliders.size()) __builtin_prefetch(_colliders[i + 2 * Ahead]);
        if (i + Ahead < _colliders.size()) __builtin_prefetch(&_colliders[i + Ahead]->gameObject()->layer);
        Collider2D* c = _colliders[i];
        int layer = ValidLayer(c->gameObject()->layer);
        if (layer != c->_filterLayer) {
            c->_filterLayer = layer;
            for (b2Fixture* f : c->_fixtures) f->Refilter();
            if (c->_triggerLayer >= 0) CountTrigger(c, layer);
        }
        if (c->_ownBody) {
            // A bare collider stays where code puts its object.
            const Transform& t = c->transform();
            Vector2 pos = t.position();
            float rot = t.rotation();
            if (pos != c->_ownPosition || rot != c->_ownRotation) {
                c->_ownBody->SetTransform(b2Vec2(pos.x, pos.y), rot * Deg2Rad);
                c->_ownPosition = pos;
                c->_ownRotation = rot;
            }
        }
    }
}

void PhysicsWorld::SyncBody(Rigidbody2D* rb) {
    b2Body* body = rb->_body;
    const Transform& t = rb->transform();
    Vector2 pos = t.position();
    float rot = t.rotation();
    if (pos != rb->_syncedPosition || rot != rb->_syncedRotation) {
        body->SetTransform(b2Vec2(pos.x, pos.y), rot * Deg2Rad);
        body->SetAwake(true);
        rb->_syncedPosition = pos;
        rb->_syncedRotation = rot;
    }
}

void PhysicsWorld::SyncBeforeStep(float dt) {
    // As SyncTransforms and then the moves, in one walk over the bodies: a moving body's velocity
    // touches nothing but itself. Static movers are teleported after every placement is taken
    // up, as before, so the broad phase sees its changes in the same order.
    SyncColliders();
    bool staticMovers = false;
    for (size_t i = 0; i < _bodies.size(); ++i) {
        PrefetchBody(_bodies, i);
        Rigidbody2D* rb = _bodies[i];
        b2Body* body = rb->_body;
        if (!body->IsEnabled()) continue;
        SyncBody(rb);
        if (!rb->_hasMove && !rb->_hasMoveRotation) continue;
        if (body->GetType() == b2_staticBody) staticMovers = true;
        else ApplyMove(rb, dt);
    }
    if (!staticMovers) return;
    for (Rigidbody2D* rb : _bodies)
        if (rb->_body->IsEnabled() && rb->_body->GetType() == b2_staticBody) ApplyMove(rb, dt);
}

void PhysicsWorld::ApplyMove(Rigidbody2D* rb, float dt) {
    b2Body* body = rb->_body;
    if (rb->_hasMove) {
        b2Vec2 from = body->GetPosition();
        rb->_keptVelocity = ToVector(body->GetLinearVelocity());
        if (body->GetType() == b2_staticBody) {
            body->SetTransform(b2Vec2(rb->_moveTarget.x, rb->_moveTarget.y), body->GetAngle());
        } else {
            b2Vec2 to(rb->_moveTarget.x, rb->_moveTarget.y);
            body->SetLinearVelocity((1.0f / dt) * (to - from));
            body->SetAwake(true);
        }
    }
    if (rb->_hasMoveRotation) {
        rb->_keptAngularVelocity = body->GetAngularVelocity();
        if (body->GetType() == b2_staticBody) {
            body->SetTransform(body->GetPosition(), rb->_moveRotation * Deg2Rad);
        } else {
            body->SetAngularVelocity((rb->_moveRotation * Deg2Rad - body->GetAngle()) / dt);
            body->SetAwake(true);
        }
    }
}

// The walks over every body chase three pointers each (component, Box2D body, object): ask for
// the next ones' memory while this one is worked on, since nothing else can guess those addresses.
void PhysicsWorld::PrefetchBody(const std::vector<Rigidbody2D*>& bodies, size_t i) {
    constexpr size_t Ahead = 4;
    if (i + 2 * Ahead < bodies.size()) __builtin_prefetch(bodies[i + 2 * Ahead]);
    if (i + Ahead < bodies.size()) {
        const Rigidbody2D* next = bodies[i + Ahead];
        __builtin_prefetch(next->_body);
        __builtin_prefetch(&next->gameObject()->transform());
    }
}

void PhysicsWorld::SyncAfterStep() {
    for (size_t i = 0; i < _bodies.size(); ++i) {
        PrefetchBody(_bodies, i);
        Rigidbody2D* rb = _bodies[i];
        b2Body* body = rb->_body;
        if (!body->IsEnabled()) continue;
        bool moved = rb->_hasMove || rb->_hasMoveRotation;
        bool exactPosition = false;
        if (rb->_hasMove) {
            rb->_hasMove = false;
            body->SetLinearVelocity(b2Vec2(rb->_keptVelocity.x, rb->_keptVelocity.y));
            if (body->GetType() == b2_kinematicBody) {
                // Nothing stops a kinematic mover: it ends on the target, even past Box2D's per-step cap.
                b2Vec2 to(rb->_moveTarget.x, rb->_moveTarget.y);
                if (b2DistanceSquared(body->GetPosition(), to) > 1e-10f) body->SetTransform(to, body->GetAngle());
                exactPosition = true;
            }
        }
        if (rb->_hasMoveRotation) {
            rb->_hasMoveRotation = false;
            body->SetAngularVelocity(rb->_keptAngularVelocity);
        }
        if (!moved && (!body->IsAwake() || body->GetType() == b2_staticBody)) continue;
        Transform& t = rb->transform();
        b2Vec2 p = body->GetPosition();
        Vector2 written = exactPosition ? rb->_moveTarget : Vector2(p.x, p.y);
        float z = t.position().z;
        t.SetPosition(Vector3(written.x, written.y, z));
        if (!rb->_freezeRotation || moved) t.SetRotation(body->GetAngle() * Rad2Deg);
        rb->_syncedPosition = t.position();
        rb->_syncedRotation = t.rotation();
    }
}

void PhysicsWorld::ScanKinematicTriggers() {
    // Box2D makes contacts only when one side is dynamic; a kinematic mover must still notice the
    // trigger zones it passes through (and trigger zones notice it).
    FixtureCollector collector;
    collector.out = &fixtureScratch;
    // A plain shape can only meet triggers on the layers its own layer touches; with none there
    // (the usual case for a battle's soldiers) its search is skipped.
    int32_t triggerLayers = 0;
    for (int layer = 0; layer < LayerMask::Count; ++layer)
        if (_triggersOnLayer[layer] > 0) triggerLayers |= LayerMask::Of(layer);
    for (Rigidbody2D* rb : _bodies) {
        b2Body* body = rb->_body;
        if (body->GetType() != b2_kinematicBody || !body->IsEnabled()) continue;
        const b2Transform& xf = body->GetTransform();
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (!f->IsSensor() && (matrix[ColliderOf(f)->_filterLayer] & triggerLayers) == 0) continue;
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, xf, 0);
            fixtureScratch.clear();
            _world->QueryAABB(&collector, box);
            Collider2D* mine = ColliderOf(f);
            for (b2Fixture* g : fixtureScratch) {
                b2Body* other = g->GetBody();
                if (other == body || other->GetType() == b2_dynamicBody) continue;
                if (!f->IsSensor() && !g->IsSensor()) continue;
                Collider2D* theirs = ColliderOf(g);
                if (!LayersTouch(mine->_filterLayer, theirs->_filterLayer)) continue;
                if (!b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, xf, other->GetTransform())) continue;
                FindOrAddPair(mine, theirs, true).manualSeen = true;
            }
        }
    }
}

// ---- delivery ------------------------------------------------------------------------------

void PhysicsWorld::Deliver() {
    _delivering = true;
    // Callbacks may disable colliders (ending pairs further on) but cannot start new ones.
    const uint64_t componentsMade = Engine::componentsMade();
    size_t n = _pairs.size();
    for (size_t i = 0; i < n; ++i) {
        Pair& p = _pairs[i];
        if (p.remove) continue;
        if (!p.a || !p.b) {
            p.remove = true;
            ++_removedPairs;
            continue;
        }
        bool touching = p.contacts > 0 || p.manualSeen;
        p.manualSeen = false;
        Phase phase;
        if (touching) {
            phase = p.entered ? Phase::Stay : Phase::Enter;
            p.entered = true;
        } else {
            p.remove = true;
            ++_removedPairs;
            if (!p.entered) continue;
            phase = Phase::Exit;
        }
        if (phase == Phase::Stay) {
            // Most pairs are heard by nobody while they last; find that out once, not every step.
            if (p.silentSince == componentsMade) continue;
            auto bit = p.trigger ? Component::UsesTriggerStay : Component::UsesCollisionStay;
            if (!AnyoneListens(p.a, bit) && !AnyoneListens(p.b, bit)) {
                // A kinematic trigger pair has no contact to begin again when a collider moves to
                // another body, so it is asked every step.
                if (p.contacts > 0) p.silentSince = componentsMade;
                continue;
            }
        }
        Pair copy = p;
        Send(copy, phase);
    }
    _delivering = false;
    // Ended pairs wait as gaps until they are a quarter of the list, so the index is rebuilt
    // now and then rather than after every step in which some contact ended.
    if (_removedPairs > 0 && static_cast<size_t>(_removedPairs) * 4 >= _pairs.size()) Compact();
}

void PhysicsWorld::Send(const Pair& pair, Phase phase) {
    if (pair.trigger) {
        auto sendTo = [phase](Collider2D* self, Collider2D* other) {
            ForListeners(self, [&](GameObject* go) {
                ForComponents(go, [&](Component* c) {
                    switch (phase) {
                        case Phase::Enter: c->OnTriggerEnter2D(*other); break;
                        case Phase::Stay:
                            if (c->uses(Component::UsesTriggerStay)) c->OnTriggerStay2D(*other);
                            break;
                        case Phase::Exit: c->OnTriggerExit2D(*other); break;
                    }
                });
            });
        };
        sendTo(pair.a, pair.b);
        sendTo(pair.b, pair.a);
        return;
    }
    b2WorldManifold manifold;
    int points = 0;
    const Collider2D* fixtureAOwner = nullptr;
    // Read the contact once, up front: a callback may disable a collider and free it.
    if (phase != Phase::Exit && pair.contact && pair.contact->IsTouching()) {
        pair.contact->GetWorldManifold(&manifold);
        points = pair.contact->GetManifold()->pointCount;
        fixtureAOwner = ColliderOf(pair.contact->GetFixtureA());
    }
    auto sendTo = [&](Collider2D* self, Collider2D* other) {
        Collision2D info;
        info.gameObject = other->gameObject();
        info.collider = other;
        info.otherCollider = self;
        info.rigidbody = other->attachedRigidbody();
        info.otherRigidbody = self->attachedRigidbody();
        info.layer = other->gameObject()->layer;
        if (phase == Phase::Enter) {
            Vector2 closing = ToVector(pair.closingVelocity);
            info.relativeVelocity = self == pair.a ? closing : -closing;
        } else {
            Vector2 vOther = info.rigidbody ? info.rigidbody->linearVelocity() : Vector2{};
            Vector2 vSelf = info.otherRigidbody ? info.otherRigidbody->linearVelocity() : Vector2{};
            info.relativeVelocity = vOther - vSelf;
        }
        if (points > 0) {
            // Box2D's normal points from fixture A to fixture B; ours from the other towards self.
            Vector2 n = ToVector(manifold.normal);
            info.normal = fixtureAOwner == self ? -n : n;
            info.contactCount = points;
            for (int k = 0; k < points && k < 2; ++k)
                info.contacts[k] = {ToVector(manifold.points[k]), info.normal, manifold.separations[k]};
        }
        ForListeners(self, [&](GameObject* go) {
            ForComponents(go, [&](Component* c) {
                switch (phase) {
                    case Phase::Enter: c->OnCollisionEnter2D(info); break;
                    case Phase::Stay:
                        if (c->uses(Component::UsesCollisionStay)) c->OnCollisionStay2D(info);
                        break;
                    case Phase::Exit: c->OnCollisionExit2D(info); break;
                }
            });
        });
    };
    sendTo(pair.a, pair.b);
    sendTo(pair.b, pair.a);
}

}  // namespace vask
