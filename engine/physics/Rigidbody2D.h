// A physics body: its object's colliders move with it, it follows code that moves the object and
// writes the simulated placement back to the transform after each step.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

class b2Body;

namespace vask {

class Collider2D;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

class Rigidbody2D : public Component {
public:
    // Room for the usual single collider is made with the body, not on its first activation.
    explicit Rigidbody2D(RigidbodyType2D type = RigidbodyType2D::Dynamic) : _type(type) { _colliders.reserve(1); }
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return _type; }
    void SetBodyType(RigidbodyType2D type);
    bool isKinematic() const { return _type == RigidbodyType2D::Kinematic; }

    // Placement in world space, rotation in degrees. Setting teleports the body and its object now.
    Vector2 position() const;
    void SetPosition(Vector2 position);
    float rotation() const;
    void SetRotation(float degrees);

    Vector2 linearVelocity() const;
    void SetLinearVelocity(Vector2 velocity);
    Vector2 velocity() const { return linearVelocity(); }
    void SetVelocity(Vector2 velocity) { SetLinearVelocity(velocity); }
    float angularVelocity() const;  // degrees per second
    void SetAngularVelocity(float degreesPerSecond);

    // Moves the body to the target during the next step, sweeping through what lies between, as a
    // kinematic mover should. A kinematic body ends the step exactly on the target; a dynamic body
    // is pushed there but contacts may stop it. Its own velocity is kept.
    void MovePosition(Vector2 target);
    void MoveRotation(float degrees);

    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    void AddForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
    void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

    // Mass is set, not derived from the collider areas (1 by default).
    float mass() const { return _mass; }
    void SetMass(float mass);
    float linearDrag() const { return _linearDrag; }
    void SetLinearDrag(float drag);
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    bool freezeRotation() const { return _freezeRotation; }
    void SetFreezeRotation(bool freeze);
    // A body that is not simulated keeps its settings but takes no part in contacts or queries.
    bool simulated() const { return _simulated; }
    void SetSimulated(bool simulated);

    bool IsAwake() const;
    void WakeUp();
    bool IsTouching(const Collider2D& other) const;
    const std::vector<Collider2D*>& attachedColliders() const { return _colliders; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class Collider2D;
    b2Body* EnsureBody();
    void RefreshEnabled();
    void ApplyMass();
    void AddCollider(Collider2D* collider);
    void RemoveCollider(Collider2D* collider);

    b2Body* _body = nullptr;
    RigidbodyType2D _type;
    float _mass = 1, _linearDrag = 0, _angularDrag = 0.05f;
    bool _freezeRotation = false, _simulated = true;
    Vector2 _velocity;  // kept here until the body exists
    float _angularVelocity = 0;
    std::vector<Collider2D*> _colliders;
    int _listIndex = -1;
    // The placement last exchanged with the transform, to see when code moved the object.
    Vector2 _syncedPosition;
    float _syncedRotation = 0;
    bool _hasMove = false, _hasMoveRotation = false;
    Vector2 _moveTarget;
    float _moveRotation = 0;
    Vector2 _keptVelocity;
    float _keptAngularVelocity = 0;
};

}  // namespace vask
