// The game's 2D physics world: top-down (no gravity), stepped on the fixed step after each
// FixedUpdate pass, with the layer collision matrix and the overlap and ray queries.
//
// Contacts are gathered during the step and delivered afterwards, never from inside the physics
// engine: OnCollisionEnter2D/Stay2D/Exit2D and OnTriggerEnter2D/Stay2D/Exit2D go to every
// component of both objects (and of the body's object, when a collider sits on a child of it), in
// the order the contacts began. Stay follows Enter from the next step on. A contact that ends
// because a collider or body was disabled also gets its Exit; one whose collider was destroyed is
// dropped silently. Objects that are being destroyed or are inactive get no callbacks.
// Triggers also fire between a kinematic body and static or kinematic colliders.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/Layers.h"

namespace vask {

class Collider2D;

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    float fraction = 0;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    // Whether queries report trigger colliders (true by default).
    static bool queriesHitTriggers;

    // The collision matrix: which layers touch (all of them by default). Symmetric.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static int32_t GetLayerCollisionMask(int layer);
    static void SetLayerCollisionMask(int layer, int32_t mask);
    // Every layer touches every layer again.
    static void ResetCollisionMatrix();

    // Every collider overlapping the circle, ordered by creation (oldest first). Fills results
    // (cleared first) and returns the count; reuse the vector to keep queries allocation-free.
    static int OverlapCircle(Vector2 center, float radius, std::vector<Collider2D*>& results,
                             int32_t layerMask = LayerMask::Everything);
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 center, float radius,
                                                     int32_t layerMask = LayerMask::Everything);
    // The oldest collider overlapping the circle, or null.
    static Collider2D* OverlapCircle(Vector2 center, float radius, int32_t layerMask = LayerMask::Everything);
    static int OverlapPoint(Vector2 point, std::vector<Collider2D*>& results, int32_t layerMask = LayerMask::Everything);
    static Collider2D* OverlapPoint(Vector2 point, int32_t layerMask = LayerMask::Everything);
    // The nearest hit along the ray (ties go to the oldest collider). Rays that start inside a
    // solid shape do not hit it.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1e5f,
                                int32_t layerMask = LayerMask::Everything);

    // Queries see objects where the last step left them (or where their colliders were built).
    // After moving objects by code, call this to make queries see the new places before the next step.
    static void SyncTransforms();

    // One physics step as the frame loop runs it: bodies follow moved objects, the world steps,
    // transforms follow the bodies, contacts are delivered. For benchmarks and tools.
    static void Simulate(float step);

    // What the world holds (for tests and diagnostics).
    static int bodyCount();
    static int shapeCount();
    static int contactPairCount();
};

}  // namespace vask
