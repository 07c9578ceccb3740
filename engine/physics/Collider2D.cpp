// Building a collider's Box2D shapes on its body (or on a static body of its own) and taking them
// down again; bounds and point tests on the built shapes.
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cfloat>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask {

namespace {
// Box2D welds points closer than half its linear slop; pieces smaller than this have no body.
constexpr float WeldDistance = 0.5f * b2_linearSlop;
// Measured after scaling, in body units: a 0.003 by 0.003 square has area 0.000009 and is refused.
constexpr float MinimumArea = 1e-5f;

// Maps the collider's local points into the frame of the body it hangs on.
struct Frame {
    const Transform* local;
    Vector2 origin;
    float cosA, sinA;
    float radiusScale;

    // Goes through world space, then undoes the body's position and rotation but not its scale,
    // because a Box2D body has none. With origin (2, 0) and a 90 degree angle, world point (2, 3)
    // gives d = (0, 3) and maps to (3, 0).
    b2Vec2 Map(Vector2 p) const {
        Vector2 w = local->TransformPoint(Vector3(p.x, p.y, 0));
        Vector2 d = w - origin;
        return {cosA * d.x + sinA * d.y, -sinA * d.x + cosA * d.y};
    }
};

// The convex polygon Box2D would build from these points, or false when it would refuse them.
bool MakePolygon(const b2Vec2* in, int count, b2PolygonShape& shape) {
    b2Vec2 pts[b2_maxPolygonVertices];
    int n = 0;
    for (int i = 0; i < count && n < b2_maxPolygonVertices; ++i) {
        bool unique = true;
        // Tests against the points already kept, so the first of a close group survives and the
        // rest are dropped.
        for (int k = 0; k < n && unique; ++k)
            if (b2DistanceSquared(in[i], pts[k]) < WeldDistance * WeldDistance) unique = false;
        if (unique) pts[n++] = in[i];
    }
    if (n < 3) return false;
    float area2 = 0;
    for (int i = 0; i < n; ++i) area2 += b2Cross(pts[i], pts[(i + 1) % n]);
    // The cross products sum to twice the signed area. Taking the absolute value accepts either
    // winding, and points on one line give zero and are refused.
    if (std::fabs(area2) * 0.5f < MinimumArea) return false;
    shape.Set(pts, n);
    return true;
}

// Callers start with lo at FLT_MAX and hi at -FLT_MAX, so the first point sets both corners.
void Grow(Vector2& lo, Vector2& hi, Vector2 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
}
}  // namespace

Transform* Collision2D::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

Collider2D::~Collider2D() {
    Detach();
    PhysicsWorld::Get().ForgetPairs(this);
}

int Collider2D::layer() const { return gameObject() ? gameObject()->layer : 0; }

void Collider2D::OnEnable() { Attach(); }

void Collider2D::OnDisable() { Detach(); }

// Outside the world nothing is built; the changed field is simply read by the next Attach.
void Collider2D::ShapeChanged() {
    if (_inWorld) Attach();
}

void Collider2D::SetOffset(Vector2 offset) {
    if (offset == _offset) return;
    _offset = offset;
    ShapeChanged();
}

void Collider2D::SetIsTrigger(bool trigger) {
    if (trigger == _isTrigger) return;
    _isTrigger = trigger;
    ShapeChanged();
}

// Applied straight to the live fixtures, with no rebuild; the stored value serves later ones.
void Collider2D::SetFriction(float friction) {
    _friction = std::max(friction, 0.0f);
    for (b2Fixture* f : _fixtures) f->SetFriction(_friction);
}

void Collider2D::SetBounciness(float bounciness) {
    _bounciness = std::clamp(bounciness, 0.0f, 1.0f);
    for (b2Fixture* f : _fixtures) f->SetRestitution(_bounciness);
}

// Always starts from a clean slate by detaching, so it serves both first activation and rebuilds.
// Fixtures go on the Rigidbody2D's body if one is found, otherwise on a static body owned by this
// collider.
void Collider2D::Attach() {
    Detach();
    // Checked after Detach, so a collider that is inactive or being destroyed ends up out of the
    // world.
    if (isDestroying() || !isActiveAndEnabled()) return;
    PhysicsWorld& w = PhysicsWorld::Get();
    GameObject* go = gameObject();
    if (go->layer != PhysicsWorld::ValidLayer(go->layer))
        Log::Warning("Collider2D on '{}': layer {} is out of range 0..31; using layer 0", go->name, go->layer);
    _filterLayer = PhysicsWorld::ValidLayer(go->layer);

    Rigidbody2D* rb = go->GetComponentInParent<Rigidbody2D>();
    b2Body* body = nullptr;
    // Fixture points are expressed in this transform's frame: the collider's own for a static
    // body, the Rigidbody2D's otherwise.
    const Transform* frameTransform = &transform();
    if (rb) {
        body = rb->EnsureBody();
        frameTransform = &rb->transform();
        _body = rb;
        rb->AddCollider(this);
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        _ownPosition = transform().position();
        _ownRotation = transform().rotation();
        def.position.Set(_ownPosition.x, _ownPosition.y);
        def.angle = _ownRotation * Deg2Rad;
        _ownBody = body = w.CreateBody(def);
    }
    // Set before any shape is built, so Detach still undoes the registration when every piece is
    // skipped.
    _inWorld = true;
    w.AddCollider(this);

    Vector3 scale = transform().lossyScale();
    float angle = frameTransform->rotation() * Deg2Rad;
    Frame frame{&transform(), frameTransform->position(), std::cos(angle), std::sin(angle),
                std::max(std::fabs(scale.x), std::fabs(scale.y))};
    // The scratch list is shared through the world to spare an allocation per rebuild.
    // AppendShapes only adds, so it must be cleared here, and its contents last only until the
    // next Attach.
    std::vector<Shape>& shapes = w.shapeScratch;
    shapes.clear();
    AppendShapes(shapes);

    b2FixtureDef def;
    def.density = 1;
    def.friction = _friction;
    def.restitution = _bounciness;
    def.isSensor = _isTrigger;
    // Lets code holding a fixture find its way back to this collider.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    int skipped = 0;
    for (const Shape& s : shapes) {
        b2Vec2 pts[8];
        for (int i = 0; i < s.count && i < 8; ++i) pts[i] = frame.Map(s.points[i]);
        if (s.kind == Shape::Circle) {
            b2CircleShape circle;
            circle.m_p = pts[0];
            // A circle stays a circle under uneven scale by taking the larger axis: radius 0.5
            // under scale (2, -3) becomes 1.5. The floor keeps the radius above zero.
            circle.m_radius = std::max(s.radius * frame.radiusScale, 0.0001f);
            // Pointing at a local is fine because CreateFixture clones the shape.
            def.shape = &circle;
            _fixtures.push_back(body->CreateFixture(&def));
        } else if (s.kind == Shape::Edge) {
            // Edges shorter than the linear slop are counted and left out, and the remaining
            // pieces are still built.
            if (b2DistanceSquared(pts[0], pts[1]) < b2_linearSlop * b2_linearSlop) {
                ++skipped;
                continue;
            }
            b2EdgeShape edge;
            edge.SetTwoSided(pts[0], pts[1]);
            def.shape = &edge;
            _fixtures.push_back(body->CreateFixture(&def));
        } else {
            b2PolygonShape polygon;
            if (!MakePolygon(pts, s.count, polygon)) {
                ++skipped;
                continue;
            }
            def.shape = &polygon;
            _fixtures.push_back(body->CreateFixture(&def));
        }
    }
    if (skipped > 0)
        Log::Warning("Collider2D on '{}': {} degenerate piece(s) too small to collide were left out", go->name, skipped);
    // Runs once all fixtures exist; a static body needs no mass.
    if (rb) rb->ApplyMass();
}

// Does nothing when already out of the world, so OnDisable, Attach and the destructor can all call
// it freely.
void Collider2D::Detach() {
    if (!_inWorld) return;
    PhysicsWorld& w = PhysicsWorld::Get();
    // Destroying the body also destroys its fixtures, so they must not be destroyed one by one
    // here.
    if (_ownBody) {
        w.world().DestroyBody(_ownBody);
        _ownBody = nullptr;
    } else if (_body) {
        // On a shared body only this collider's fixtures go, leaving those of its other colliders.
        // Without a b2Body the stored pointers are dropped untouched.
        if (b2Body* body = _body->_body)
            for (b2Fixture* f : _fixtures) body->DestroyFixture(f);
        _body->RemoveCollider(this);
        _body->ApplyMass();
    }
    _fixtures.clear();
    _body = nullptr;
    _inWorld = false;
    w.RemoveCollider(this);
}

Bounds Collider2D::bounds() const {
    Vector2 lo{FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX};
    bool any = false;
    if (!_fixtures.empty()) {
        // Uses the body's transform, not the object's, so the box matches what the physics world
        // currently holds.
        for (const b2Fixture* f : _fixtures) {
            const b2Transform& xf = f->GetBody()->GetTransform();
            const b2Shape* shape = f->GetShape();
            switch (shape->GetType()) {
                case b2Shape::e_circle: {
                    auto* c = static_cast<const b2CircleShape*>(shape);
                    b2Vec2 p = b2Mul(xf, c->m_p);
                    Grow(lo, hi, {p.x - c->m_radius, p.y - c->m_radius});
                    Grow(lo, hi, {p.x + c->m_radius, p.y + c->m_radius});
                    break;
                }
                case b2Shape::e_edge: {
                    auto* e = static_cast<const b2EdgeShape*>(shape);
                    for (b2Vec2 v : {e->m_vertex1, e->m_vertex2}) {
                        b2Vec2 p = b2Mul(xf, v);
                        Grow(lo, hi, {p.x, p.y});
                    }
                    break;
                }
                case b2Shape::e_polygon: {
                    auto* poly = static_cast<const b2PolygonShape*>(shape);
                    for (int i = 0; i < poly->m_count; ++i) {
                        b2Vec2 p = b2Mul(xf, poly->m_vertices[i]);
                        Grow(lo, hi, {p.x, p.y});
                    }
                    break;
                }
                default: break;
            }
            any = true;
        }
    } else {
        // Not in the world: measure the shapes where the object stands now.
        std::vector<Shape> shapes;
        AppendShapes(shapes);
        // A collider that is in the world but had every piece skipped also gets here, as it has no
        // fixtures. The radius follows the same larger-axis rule as Attach.
        Vector3 scale = transform().lossyScale();
        float radiusScale = std::max(std::fabs(scale.x), std::fabs(scale.y));
        for (const Shape& s : shapes) {
            for (int i = 0; i < s.count && i < 8; ++i) {
                Vector2 p = transform().TransformPoint(Vector3(s.points[i].x, s.points[i].y, 0));
                float r = s.kind == Shape::Circle ? s.radius * radiusScale : 0;
                Grow(lo, hi, {p.x - r, p.y - r});
                Grow(lo, hi, {p.x + r, p.y + r});
            }
            any = true;
        }
    }
    if (!any) return Bounds(transform().position(), Vector3{});
    Vector3 center((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, transform().position().z);
    return Bounds(center, Vector3(hi.x - lo.x, hi.y - lo.y, 0));
}

// Tests live fixtures only, so a collider out of the world returns false. Edges enclose no area
// and never contain a point.
bool Collider2D::OverlapPoint(Vector2 worldPoint) const {
    b2Vec2 p(worldPoint.x, worldPoint.y);
    for (const b2Fixture* f : _fixtures)
        if (f->TestPoint(p)) return true;
    return false;
}

bool Collider2D::IsTouching(const Collider2D& other) const { return PhysicsWorld::Get().Touching(this, &other); }

}  // namespace vask
