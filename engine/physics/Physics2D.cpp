// The layer matrix and the world queries.
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Log.h"

namespace vask {

// Edits the layer matrix and answers overlap and ray queries against the one PhysicsWorld. An
// overlap query takes candidates from Box2D by bounding box, drops unwanted triggers and layers,
// tests the exact shape, then sorts and dedupes the colliders. A ray query lets Box2D walk the ray
// and keeps the nearest wanted hit. The overlap queries share the world's fixtureScratch, so one
// must finish walking its candidates before another starts.
bool Physics2D::queriesHitTriggers = true;

namespace {
bool InRange(int layer) { return layer >= 0 && layer < LayerMask::Count; }

struct Collector final : b2QueryCallback {
    std::vector<b2Fixture*>* out = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
        out->push_back(fixture);
        // True keeps the search going; false would end it at the first fixture.
        return true;
    }
};

bool Wanted(const b2Fixture* f, int32_t layerMask) {
    // The flag is read for each fixture, so a change applies from the next query on, rays
    // included.
    if (f->IsSensor() && !Physics2D::queriesHitTriggers) return false;
    return LayerMask::Contains(layerMask, PhysicsWorld::ValidLayer(PhysicsWorld::ColliderOf(f)->layer()));
}

// Candidates from the broad phase whose fat boxes touch the box.
std::vector<b2Fixture*>& Candidates(PhysicsWorld& w, const b2AABB& box) {
    Collector collector;
    collector.out = &w.fixtureScratch;
    w.fixtureScratch.clear();
    w.world().QueryAABB(&collector, box);
    return w.fixtureScratch;
}

// Oldest first, each collider once (a polygon may have several pieces in the box).
void OrderAndDedupe(std::vector<Collider2D*>& results) {
    std::sort(results.begin(), results.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->instanceId() < b->instanceId(); });
    results.erase(std::unique(results.begin(), results.end()), results.end());
}
}  // namespace

// ---- the layer matrix -----------------------------------------------------------------------

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // Checked before the layers index matrix, which has no bounds check of its own.
    if (!InRange(layerA) || !InRange(layerB)) {
        Log::Warning("Physics2D: IgnoreLayerCollision({}, {}) names a layer outside 0..31", layerA, layerB);
        return;
    }
    PhysicsWorld& w = PhysicsWorld::Get();
    // Both rows change together, which keeps the matrix symmetric. Ignoring layers 2 and 5 clears
    // bit 5 in row 2 and bit 2 in row 5.
    if (ignore) {
        w.matrix[layerA] &= ~LayerMask::Of(layerB);
        w.matrix[layerB] &= ~LayerMask::Of(layerA);
    } else {
        w.matrix[layerA] |= LayerMask::Of(layerB);
        w.matrix[layerB] |= LayerMask::Of(layerA);
    }
    // Box2D keeps contacts it has already made, so each fixture must be refiltered for
    // ShouldCollide to be asked about them again.
    w.RefilterAll();
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
    // An unknown layer reads as not ignored, although its mask from GetLayerCollisionMask is 0.
    if (!InRange(layerA) || !InRange(layerB)) return false;
    return !PhysicsWorld::Get().LayersTouch(layerA, layerB);
}

int32_t Physics2D::GetLayerCollisionMask(int layer) {
    return InRange(layer) ? PhysicsWorld::Get().matrix[layer] : 0;
}

// Replaces the whole row: each layer whose bit is clear becomes ignored. For layer 3 and mask 5,
// only layers 0 and 2 still touch it, and bit 3 stays set only in rows 0 and 2.
void Physics2D::SetLayerCollisionMask(int layer, int32_t mask) {
    if (!InRange(layer)) {
        Log::Warning("Physics2D: SetLayerCollisionMask({}) names a layer outside 0..31", layer);
        return;
    }
    // Keep the matrix symmetric: the column follows the row.
    for (int other = 0; other < LayerMask::Count; ++other)
        IgnoreLayerCollision(layer, other, !LayerMask::Contains(mask, other));
}

void Physics2D::ResetCollisionMatrix() {
    PhysicsWorld& w = PhysicsWorld::Get();
    for (int32_t& row : w.matrix) row = LayerMask::Everything;
    w.RefilterAll();
}

// ---- queries -------------------------------------------------------------------------------

int Physics2D::OverlapCircle(Vector2 center, float radius, std::vector<Collider2D*>& results, int32_t layerMask) {
    // Cleared before the argument check, so a rejected query leaves no old colliders behind.
    results.clear();
    // Written as !(radius >= 0) so that NaN is refused along with negative radii; zero is allowed.
    if (!(radius >= 0) || !std::isfinite(center.x) || !std::isfinite(center.y)) return 0;
    PhysicsWorld& w = PhysicsWorld::Get();
    b2CircleShape circle;
    // The centre goes into the shape in world coordinates, which is why the circle is tested with
    // an identity transform below.
    circle.m_p.Set(center.x, center.y);
    circle.m_radius = radius;
    b2AABB box;
    box.lowerBound.Set(center.x - radius, center.y - radius);
    box.upperBound.Set(center.x + radius, center.y + radius);
    b2Transform identity;
    identity.SetIdentity();
    for (b2Fixture* f : Candidates(w, box)) {
        if (!Wanted(f, layerMask)) continue;
        // The box search is only coarse: a fixture near a corner of the box can lie outside the
        // circle, so the shapes themselves are tested.
        if (b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform()))
            results.push_back(PhysicsWorld::ColliderOf(f));
    }
    OrderAndDedupe(results);
    return static_cast<int>(results.size());
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 center, float radius, int32_t layerMask) {
    std::vector<Collider2D*> results;
    OverlapCircle(center, radius, results, layerMask);
    return results;
}

Collider2D* Physics2D::OverlapCircle(Vector2 center, float radius, int32_t layerMask) {
    // Static so its storage is reused between calls. The sort has put the oldest collider in
    // front.
    static std::vector<Collider2D*> results;
    OverlapCircle(center, radius, results, layerMask);
    return results.empty() ? nullptr : results.front();
}

int Physics2D::OverlapPoint(Vector2 point, std::vector<Collider2D*>& results, int32_t layerMask) {
    results.clear();
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return 0;
    PhysicsWorld& w = PhysicsWorld::Get();
    b2Vec2 p(point.x, point.y);
    b2AABB box;
    // A box of no size is enough to find candidates; TestPoint then decides against the real
    // shape.
    box.lowerBound = p;
    box.upperBound = p;
    for (b2Fixture* f : Candidates(w, box))
        if (Wanted(f, layerMask) && f->TestPoint(p)) results.push_back(PhysicsWorld::ColliderOf(f));
    OrderAndDedupe(results);
    return static_cast<int>(results.size());
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int32_t layerMask) {
    static std::vector<Collider2D*> results;
    OverlapPoint(point, results, layerMask);
    return results.empty() ? nullptr : results.front();
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask) {
    struct Nearest final : b2RayCastCallback {
        int32_t mask = 0;
        RaycastHit2D hit;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
            if (!Wanted(f, mask)) return -1;  // not ours to hit: look past it
            Collider2D* c = PhysicsWorld::ColliderOf(f);
            // Box2D does not report fixtures in order of distance, so a later report may replace
            // an earlier one. Equal fractions go to the lower instanceId.
            bool nearer = !hit.collider || fraction < hit.fraction ||
                          (fraction == hit.fraction && c->instanceId() < hit.collider->instanceId());
            if (nearer) {
                hit.collider = c;
                hit.point = {point.x, point.y};
                hit.normal = {normal.x, normal.y};
                hit.fraction = fraction;
            }
            return fraction;  // only nearer hits matter from now on
        }
    };
    Vector2 dir = direction.Normalized();
    // Infinite, NaN and overlong distances all become 1e5, which keeps the end point finite. Zero
    // and finite negative distances are refused on the next line.
    if (!std::isfinite(distance) || distance > 1e5f) distance = 1e5f;
    if (dir == Vector2{} || !(distance > 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return {};
    Nearest cb;
    cb.mask = layerMask;
    b2Vec2 p1(origin.x, origin.y);
    b2Vec2 p2(origin.x + dir.x * distance, origin.y + dir.y * distance);
    PhysicsWorld::Get().world().RayCast(&cb, p1, p2);
    // The fraction runs from 0 at p1 to 1 at p2, and dir has unit length, so a fraction of 0.25 on
    // a ray of 10 is a distance of 2.5.
    if (cb.hit.collider) cb.hit.distance = cb.hit.fraction * distance;
    return cb.hit;
}

// ---- stepping and counts -------------------------------------------------------------------

void Physics2D::Simulate(float step) { PhysicsWorld::Get().Step(step); }

// Does nothing while the world is stepping, but works inside contact callbacks, which run after
// the step.
void Physics2D::SyncTransforms() { PhysicsWorld::Get().SyncTransforms(); }

int Physics2D::bodyCount() { return PhysicsWorld::Get().world().GetBodyCount(); }

// Counts fixtures, not colliders: a collider built from three pieces adds 3.
int Physics2D::shapeCount() {
    int n = 0;
    for (const b2Body* b = PhysicsWorld::Get().world().GetBodyList(); b; b = b->GetNext())
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++n;
    return n;
}

// A pair whose contact has ended still counts until the next delivery marks it removed.
int Physics2D::contactPairCount() { return PhysicsWorld::Get().livePairCount(); }

}  // namespace vask
