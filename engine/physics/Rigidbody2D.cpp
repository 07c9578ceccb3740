// Body settings kept on the component until the Box2D body exists, then passed straight through.
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>

#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ScratchVector.h"

namespace vask {

namespace {
// Any value other than Kinematic or Static becomes a dynamic body.
b2BodyType ToBox2D(RigidbodyType2D type) {
    switch (type) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}
b2Vec2 ToBox2D(Vector2 v) { return {v.x, v.y}; }
}  // namespace

Rigidbody2D::~Rigidbody2D() {
    if (!_body) return;
    PhysicsWorld& w = PhysicsWorld::Get();
    // Colliders that stay behind move to the next body up, or stand as static colliders.
    std::vector<Collider2D*> left = _colliders;
    // Runs over the copy, so changes to _colliders while detaching cannot upset the loop. It must
    // come before DestroyBody, which destroys every fixture still on the body.
    for (Collider2D* c : left) c->Detach();
    w.world().DestroyBody(_body);
    _body = nullptr;
    w.RemoveBody(this);
    // Only now, with _body null and the world's entry removed, may the colliders look for a new
    // home. Those being destroyed or inactive are left detached.
    for (Collider2D* c : left)
        if (!c->isDestroying() && c->isActiveAndEnabled()) c->Attach();
}

// Creates the body on first call and returns the same one afterwards. Settings made earlier are
// handed over in the definition.
b2Body* Rigidbody2D::EnsureBody() {
    if (_body) return _body;
    PhysicsWorld& w = PhysicsWorld::Get();
    const Transform& t = transform();
    Vector2 pos = t.position();
    b2BodyDef def;
    def.type = ToBox2D(_type);
    def.position = ToBox2D(pos);
    // The component and transform work in degrees, Box2D in radians: 180 becomes about 3.1416.
    def.angle = t.rotation() * Deg2Rad;
    def.linearVelocity = ToBox2D(_velocity);
    def.angularVelocity = _angularVelocity * Deg2Rad;
    def.linearDamping = _linearDrag;
    def.angularDamping = _angularDrag;
    def.fixedRotation = _freezeRotation;
    // A body made while its object is inactive starts disabled; OnEnable switches it on later.
    def.enabled = _simulated && isActiveAndEnabled() && !isDestroying();
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    _body = w.CreateBody(def);
    // Recorded as already exchanged, so the starting placement is not mistaken for a move made by
    // code.
    _syncedPosition = pos;
    _syncedRotation = t.rotation();
    w.AddBody(this);
    ApplyMass();
    // Colliders that were standing on their own before this body came now move with it.
    ScratchVector<Collider2D*> colliders;
    gameObject()->GetComponentsInChildren(*colliders, false);
    // Takes only attached colliders whose nearest Rigidbody2D is this one; those under a child
    // with its own body stay there.
    for (Collider2D* c : *colliders)
        if (c->attachedToWorld() && c->_body != this && c->gameObject()->GetComponentInParent<Rigidbody2D>() == this)
            c->Attach();
    return _body;
}

void Rigidbody2D::OnEnable() {
    EnsureBody();
    // It may have been moved while it was away.
    const Transform& t = transform();
    _syncedPosition = t.position();
    _syncedRotation = t.rotation();
    // Placed before it is enabled, because enabling enters the fixtures into collision detection
    // at the body's current transform.
    _body->SetTransform(ToBox2D(_syncedPosition), _syncedRotation * Deg2Rad);
    _body->SetEnabled(_simulated);
    if (_simulated) _body->SetAwake(true);
}

void Rigidbody2D::OnDisable() {
    // A target left pending would otherwise drag the body to an outdated place once it is enabled
    // again.
    _hasMove = _hasMoveRotation = false;
    if (_body) _body->SetEnabled(false);
}

void Rigidbody2D::RefreshEnabled() {
    if (_body) _body->SetEnabled(_simulated && isActiveAndEnabled() && !isDestroying());
}

void Rigidbody2D::ApplyMass() {
    // Box2D gives mass to dynamic bodies only. _mass is kept, and SetBodyType calls this again
    // after a change of type.
    if (!_body || _body->GetType() != b2_dynamicBody) return;
    // Mass is the body's own setting; the shapes only decide where it sits and how it turns.
    _body->ResetMassData();
    b2MassData md;
    _body->GetMassData(&md);
    if (md.mass > 0) {
        // Inertia scales with mass: shapes giving mass 4 and inertia 2, with _mass 1, give scale
        // 0.25 and inertia 0.5.
        float scale = _mass / md.mass;
        md.mass = _mass;
        md.I *= scale;
    } else {
        // With no mass from shapes, the body becomes a point mass at its origin. Zero inertia
        // means torque does not turn it.
        md.mass = _mass;
        md.center.SetZero();
        md.I = 0;
    }
    _body->SetMassData(&md);
}

void Rigidbody2D::AddCollider(Collider2D* collider) {
    // Adding a collider twice keeps one entry, so one RemoveCollider is enough.
    if (std::find(_colliders.begin(), _colliders.end(), collider) == _colliders.end()) _colliders.push_back(collider);
}

void Rigidbody2D::RemoveCollider(Collider2D* collider) { std::erase(_colliders, collider); }

// ---- settings ------------------------------------------------------------------------------

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (_type == type) return;
    _type = type;
    if (!_body) return;
    // SetType makes Box2D recompute mass from the shapes, so the set mass has to be applied again
    // afterwards.
    _body->SetType(ToBox2D(type));
    ApplyMass();
}

Vector2 Rigidbody2D::position() const {
    if (_body) {
        b2Vec2 p = _body->GetPosition();
        return {p.x, p.y};
    }
    return transform().position();
}

void Rigidbody2D::SetPosition(Vector2 position) {
    // Cancels a pending MovePosition, which would otherwise pull the body away from here in the
    // next step.
    _hasMove = false;
    Transform& t = transform();
    t.SetPosition(Vector3(position.x, position.y, t.position().z));
    if (!_body) return;
    // Read back from the transform, so a later comparison starts from exactly what it reports.
    _syncedPosition = t.position();
    _body->SetTransform(ToBox2D(position), _body->GetAngle());
    _body->SetAwake(true);
}

float Rigidbody2D::rotation() const { return _body ? _body->GetAngle() * Rad2Deg : transform().rotation(); }

void Rigidbody2D::SetRotation(float degrees) {
    // Drops only a pending turn; a pending MovePosition still stands.
    _hasMoveRotation = false;
    Transform& t = transform();
    t.SetRotation(degrees);
    if (!_body) return;
    _syncedRotation = t.rotation();
    _body->SetTransform(_body->GetPosition(), degrees * Deg2Rad);
    _body->SetAwake(true);
}

Vector2 Rigidbody2D::linearVelocity() const {
    if (!_body) return _velocity;
    b2Vec2 v = _body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetLinearVelocity(Vector2 velocity) {
    // Holds the last value set, not the simulated one; once a body exists, linearVelocity reads
    // Box2D.
    _velocity = velocity;
    if (_body) _body->SetLinearVelocity(ToBox2D(velocity));
}

float Rigidbody2D::angularVelocity() const {
    return _body ? _body->GetAngularVelocity() * Rad2Deg : _angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    _angularVelocity = degreesPerSecond;
    if (_body) _body->SetAngularVelocity(degreesPerSecond * Deg2Rad);
}

void Rigidbody2D::MovePosition(Vector2 target) {
    // Only records the target. A second call before the step replaces the first, and SetPosition
    // or OnDisable cancels it.
    _hasMove = true;
    _moveTarget = target;
}

void Rigidbody2D::MoveRotation(float degrees) {
    _hasMoveRotation = true;
    _moveRotation = degrees;
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    // Without an enabled body the push is lost, not saved for later.
    if (!_body || !_body->IsEnabled()) return;
    // An impulse changes velocity at once by force / mass, so 2 on mass 0.5 adds 4; a force acts
    // over the next step. Passing true wakes a sleeping body.
    if (mode == ForceMode2D::Impulse) _body->ApplyLinearImpulseToCenter(ToBox2D(force), true);
    else _body->ApplyForceToCenter(ToBox2D(force), true);
}

void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode2D mode) {
    if (!_body || !_body->IsEnabled()) return;
    // Off the centre of mass, the push also turns the body unless its rotation is frozen.
    if (mode == ForceMode2D::Impulse) _body->ApplyLinearImpulse(ToBox2D(force), ToBox2D(worldPoint), true);
    else _body->ApplyForce(ToBox2D(force), ToBox2D(worldPoint), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (!_body || !_body->IsEnabled()) return;
    if (mode == ForceMode2D::Impulse) _body->ApplyAngularImpulse(torque, true);
    else _body->ApplyTorque(torque, true);
}

void Rigidbody2D::SetMass(float mass) {
    // Mass stays above zero, so its inverse stays finite; SetMass(0) stores 0.0001.
    _mass = std::max(mass, 0.0001f);
    ApplyMass();
}

void Rigidbody2D::SetLinearDrag(float drag) {
    // Negative damping would speed the body up, so it is raised to zero.
    _linearDrag = std::max(drag, 0.0f);
    if (_body) _body->SetLinearDamping(_linearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
    _angularDrag = std::max(drag, 0.0f);
    if (_body) _body->SetAngularDamping(_angularDrag);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    _freezeRotation = freeze;
    if (!_body) return;
    // SetFixedRotation also recomputes mass from the shapes, hence the ApplyMass after it.
    _body->SetFixedRotation(freeze);
    ApplyMass();
}

void Rigidbody2D::SetSimulated(bool simulated) {
    if (_simulated == simulated) return;
    _simulated = simulated;
    if (!_body) return;
    if (simulated && isActiveAndEnabled()) {
        // Pick up wherever code put the object meanwhile.
        const Transform& t = transform();
        _syncedPosition = t.position();
        _syncedRotation = t.rotation();
        _body->SetTransform(ToBox2D(_syncedPosition), _syncedRotation * Deg2Rad);
    }
    // Comes after the move above, so contacts begin at the new placement. If the object is
    // inactive, the body stays disabled until OnEnable.
    RefreshEnabled();
}

bool Rigidbody2D::IsAwake() const { return _body && _body->IsEnabled() && _body->IsAwake(); }

void Rigidbody2D::WakeUp() {
    if (_body && _body->IsEnabled()) _body->SetAwake(true);
}

bool Rigidbody2D::IsTouching(const Collider2D& other) const {
    // True as soon as one of the body's colliders touches the other; a body without colliders
    // touches nothing.
    for (const Collider2D* c : _colliders)
        if (c->IsTouching(other)) return true;
    return false;
}

}  // namespace vask
