// The collider base (offset, trigger flag, the body it moves with) and the contact record that the
// physics step hands to components after each step.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

class b2Body;
class b2Fixture;

namespace vask {

class Rigidbody2D;
class GameObject;

struct ContactPoint2D {
    Vector2 point;
    Vector2 normal;  // from the other collider towards this one
    float separation = 0;
};

// What a component is told about a collision. "Other" is the far side of the contact; the
// component's own collider is otherCollider (the names follow the other object's point of view).
struct Collision2D {
    GameObject* gameObject = nullptr;     // the other collider's object
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // our own collider in this contact
    Rigidbody2D* rigidbody = nullptr;     // the other collider's body (null for a bare static collider)
    Rigidbody2D* otherRigidbody = nullptr;
    int layer = 0;                        // the other object's layer
    Vector2 relativeVelocity;             // the other body's velocity minus ours (on enter: as they met)
    Vector2 normal;                       // from the other collider towards ours; zero on exit
    int contactCount = 0;                 // 0 on exit
    ContactPoint2D contacts[2];

    Transform* transform() const;
    const ContactPoint2D& GetContact(int index) const { return contacts[index < 0 ? 0 : (index > 1 ? 1 : index)]; }
};

class Collider2D : public Component {
public:
    // A physics shape in the collider's own local space, offset included.
    struct Shape {
        enum Kind : uint8_t { Circle, Polygon, Edge };
        Kind kind = Polygon;
        int count = 0;  // points used: 1 for a circle (its centre), 3..8 for a polygon, 2 for an edge
        Vector2 points[8];
        float radius = 0;
    };

    // Room for the usual single shape is made with the component, not on its first activation.
    Collider2D() { _fixtures.reserve(1); }
    ~Collider2D() override;

    Vector2 offset() const { return _offset; }
    void SetOffset(Vector2 offset);
    bool isTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger);
    float friction() const { return _friction; }
    void SetFriction(float friction);
    float bounciness() const { return _bounciness; }
    void SetBounciness(float bounciness);

    // The body this collider moves with: the nearest Rigidbody2D on its object or a parent; null
    // when there is none (the collider is then static where its object stands).
    Rigidbody2D* attachedRigidbody() const { return _body; }
    int layer() const;
    // World-space box around the shapes (exact, no contact skin). Built from the current transform
    // when the collider is disabled; a collider with no shape gives a zero box at its object.
    Bounds bounds() const;
    bool OverlapPoint(Vector2 worldPoint) const;
    // True while the two colliders touch (as of the last physics step).
    bool IsTouching(const Collider2D& other) const;
    // Physics shapes currently in the world (0 while disabled or without geometry).
    int shapeCount() const { return static_cast<int>(_fixtures.size()); }
    // Rebuilds the shapes now, e.g. after moving a child collider relative to its body.
    void Refresh() { ShapeChanged(); }

    // Subclasses that override these must call them.
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual void AppendShapes(std::vector<Shape>& out) const = 0;
    // Setters call this; the shapes are rebuilt at once when the collider is in the world.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;
    void Attach();
    void Detach();
    bool attachedToWorld() const { return _inWorld; }

    std::vector<b2Fixture*> _fixtures;
    b2Body* _ownBody = nullptr;  // the static body of a collider without a Rigidbody2D
    Rigidbody2D* _body = nullptr;
    bool _inWorld = false;
    int _filterLayer = 0;  // the layer its shapes were filtered with
    int _listIndex = -1;   // in the world's list of colliders
    int _triggerLayer = -1;  // the layer the world counts it on as a trigger; -1 when not counted
    Vector2 _ownPosition;  // where its static body was last placed
    float _ownRotation = 0;
    Vector2 _offset;
    bool _isTrigger = false;
    float _friction = 0.4f;
    float _bounciness = 0;
};

}  // namespace vask
