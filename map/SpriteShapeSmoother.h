// Rounds the corners of generated shapes: each corner point becomes two points a short way back
// along its incoming edge and forward along its outgoing edge, with tangents along the edges, so
// the corner turns into a short curve and the straight parts stay straight. Used on the campaign
// map's terrain shapes and on the battlefield's.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/shapes/Spline.h"

namespace vask {

class GameObject;

class SpriteShapeSmoother : public Component {
public:
    float moveAmount = 0.1f;
    float mergeDistance = 0.05f;
    float tangentLength = 0.1f;
    bool includeInactive = true;
    Ref<GameObject> parentObject;  // none: this smoother's own object

    struct SplinePointData {
        Vector3 position;
        ShapeTangentMode tangentMode = ShapeTangentMode::Linear;
        Vector3 leftTangent;
        Vector3 rightTangent;
    };

    // Every shape under the parent (the parent itself included), in hierarchy order.
    void ProcessChildSpriteShapes();
    void ProcessSpline(Spline& spline) const;
    // The rounded points of an outline; the steps of ProcessSpline without the spline.
    std::vector<SplinePointData> SmoothPoints(const std::vector<Vector3>& positions, bool open) const;

    static Vector3 MoveTowardsClamped(Vector3 from, Vector3 to, float amount);
    SplinePointData CreateContinuousPoint(Vector3 pointPosition, Vector3 target, bool targetIsOnLeftSide) const;
    static std::vector<SplinePointData> MergeByDistance(const std::vector<SplinePointData>& points, float minDistance,
                                                        bool open);
};

}  // namespace vask
