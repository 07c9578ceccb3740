// Corner rounding of spline shapes.
#include "map/SpriteShapeSmoother.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/shapes/SpriteShape.h"

namespace vask {

namespace {
// Rewrites splines in place: the positions are read out, SmoothPoints turns them into a new list
// of points with tangents, and the spline is cleared and refilled from that list. The geometry in
// between works on plain vectors, so it can run without a spline. Points that land too close
// together are dropped as the last step, after the corners are cut. Because the input is the
// spline's current points, a second run rounds the already rounded outline again.
float Length(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float SqrLength(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

SpriteShapeSmoother::SplinePointData LinearPoint(Vector3 p) {
    SpriteShapeSmoother::SplinePointData d;
    d.position = p;
    return d;
}
}  // namespace

void SpriteShapeSmoother::ProcessChildSpriteShapes() {
    GameObject* root = parentObject ? parentObject.get() : gameObject();
    if (!root) return;
    std::vector<SpriteShapeController*> shapes;
    root->GetComponentsInChildren(shapes, includeInactive);
    for (SpriteShapeController* shape : shapes) ProcessSpline(shape->spline());
}

void SpriteShapeSmoother::ProcessSpline(Spline& spline) const {
    int n = spline.GetPointCount();
    // Returns before Clear, so a spline too short to have a corner keeps its point and tangents.
    if (n < 2) return;
    std::vector<Vector3> positions;
    positions.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) positions.push_back(spline.GetPosition(i));
    // Read before Clear and written back before the points go in, so the outline stays open or
    // closed whatever Clear does to the flag.
    bool open = spline.isOpenEnded;
    std::vector<SplinePointData> points = SmoothPoints(positions, open);
    spline.Clear();
    spline.isOpenEnded = open;
    for (size_t i = 0; i < points.size(); ++i) {
        int index = static_cast<int>(i);
        spline.InsertPointAt(index, points[i].position);
        spline.SetTangentMode(index, points[i].tangentMode);
        spline.SetLeftTangent(index, points[i].leftTangent);
        spline.SetRightTangent(index, points[i].rightTangent);
    }
}

std::vector<SpriteShapeSmoother::SplinePointData> SpriteShapeSmoother::SmoothPoints(const std::vector<Vector3>& p,
                                                                                    bool open) const {
    const int n = static_cast<int>(p.size());
    std::vector<SplinePointData> out;
    if (n < 2) {
        for (Vector3 v : p) out.push_back(LinearPoint(v));
        return out;
    }
    out.reserve(static_cast<size_t>(n) * 2);
    auto roundCorner = [&](int i, Vector3 prev, Vector3 next) {
        // Both cuts start from the original corner. With moveAmount 0.1, the corner (1,0) between
        // (0,0) and (1,1) becomes (0.9,0) and (1,0.1).
        Vector3 a = MoveTowardsClamped(p[i], prev, moveAmount);
        Vector3 b = MoveTowardsClamped(p[i], next, moveAmount);
        out.push_back(CreateContinuousPoint(a, prev, true));
        out.push_back(CreateContinuousPoint(b, next, false));
    };
    if (!open) {
        // Adding n keeps the index from going negative: with four points, corner 0 takes point 3
        // as its previous one.
        for (int i = 0; i < n; ++i) roundCorner(i, p[(i - 1 + n) % n], p[(i + 1) % n]);
    } else {
        out.push_back(LinearPoint(p[0]));
        for (int i = 1; i < n - 1; ++i) roundCorner(i, p[i - 1], p[i + 1]);
        out.push_back(LinearPoint(p[n - 1]));
    }
    return MergeByDistance(out, mergeDistance, open);
}

Vector3 SpriteShapeSmoother::MoveTowardsClamped(Vector3 from, Vector3 to, float amount) {
    Vector3 delta = to - from;
    float distance = Length(delta);
    // Also keeps the division below away from zero when the two points coincide.
    if (distance <= 0.0001f) return from;
    if (amount >= distance) return to;
    return from + delta * (amount / distance);
}

SpriteShapeSmoother::SplinePointData SpriteShapeSmoother::CreateContinuousPoint(Vector3 pointPosition, Vector3 target,
                                                                                bool targetIsOnLeftSide) const {
    Vector3 d = target - pointPosition;
    float length = Length(d);
    d = length > 0.00001f ? d * (1.0f / length) : Vector3{};
    SplinePointData point;
    point.position = pointPosition;
    point.tangentMode = ShapeTangentMode::Continuous;
    // A point lying on its target has no direction, so both its tangents stay zero.
    if (SqrLength(d) >= 0.000001f && tangentLength > 0) {
        Vector3 t = d * tangentLength;
        point.leftTangent = targetIsOnLeftSide ? t : t * -1.0f;
        point.rightTangent = targetIsOnLeftSide ? t * -1.0f : t;
    }
    return point;
}

std::vector<SpriteShapeSmoother::SplinePointData> SpriteShapeSmoother::MergeByDistance(
    const std::vector<SplinePointData>& points, float minDistance, bool open) {
    if (minDistance <= 0 || points.size() < 2) return points;
    std::vector<SplinePointData> kept;
    kept.push_back(points[0]);
    // Compares with the last kept point, not the previous one: at distance 0.05, points at 0, 0.03
    // and 0.06 keep 0 and 0.06.
    for (size_t i = 1; i < points.size(); ++i)
        if (Length(points[i].position - kept.back().position) >= minDistance) kept.push_back(points[i]);
    // In a closed outline the last and first points are neighbours too.
    if (!open && kept.size() > 1 && Length(kept.back().position - kept.front().position) < minDistance) kept.pop_back();
    return kept;
}

}  // namespace vask
