// Spline editing and tessellation into an outline.
#include "engine/shapes/Spline.h"

#include <algorithm>
#include <cmath>

namespace vask {

namespace {
float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

// True when both inner control points lie on the line through the ends (or on the ends).
bool IsStraight(Vector2 p0, Vector2 c1, Vector2 c2, Vector2 p3) {
    Vector2 d = p3 - p0;
    float len = d.Magnitude();
    // Ends that coincide give no line to measure against. Tangents that leave the point and return
    // to it still count as a curve.
    if (len < 1e-6f) return c1 == p0 && c2 == p3;
    // The tolerance grows with the segment: 1e-5 up to length 1, 1e-3 at length 100.
    float tol = 1e-5f * std::max(1.0f, len);
    // Cross over length is the distance from the line. The dot products also keep both control
    // points between the ends, since one lying beyond an end could make the curve overshoot it.
    return std::fabs(Cross(d, c1 - p0)) / len <= tol && std::fabs(Cross(d, c2 - p0)) / len <= tol &&
           Vector2::Dot(c1 - p0, d) >= 0 && Vector2::Dot(c2 - p3, d) <= 0 &&
           Vector2::Dot(c1 - p0, d) <= len * len && Vector2::Dot(p3 - c2, d) <= len * len;
}

// The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
Vector2 Bezier(Vector2 p0, Vector2 c1, Vector2 c2, Vector2 p3, float t) {
    float u = 1 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
}
}  // namespace

void Spline::InsertPointAt(int index, Vector3 position) {
    SplineControlPoint p;
    p.position = position;
    int n = GetPointCount();
    index = std::clamp(index, 0, n);
    _points.insert(_points.begin() + index, p);
    ++_version;
}

void Spline::RemovePointAt(int index) {
    // Leaves the version alone, so an ignored call causes no rebuild.
    if (index < 0 || index >= GetPointCount()) return;
    _points.erase(_points.begin() + index);
    ++_version;
}

const SplineControlPoint& Spline::At(int index) const {
    static const SplineControlPoint none;
    if (index < 0 || index >= GetPointCount()) return none;
    return _points[static_cast<size_t>(index)];
}

// The version goes up before the caller writes, so setting a value equal to the old one still
// counts as an edit.
SplineControlPoint* Spline::Mut(int index) {
    if (index < 0 || index >= GetPointCount()) return nullptr;
    ++_version;
    return &_points[static_cast<size_t>(index)];
}

std::vector<OutlinePoint> TessellateSpline(const Spline& spline, int detail) {
    const auto& pts = spline.points();
    size_t n = pts.size();
    std::vector<OutlinePoint> out;
    if (n == 0) return out;
    // A detail of 1 adds no samples, leaving just the control points.
    detail = std::max(detail, 1);
    out.reserve(n);
    size_t segments = spline.isOpenEnded ? n - 1 : n;
    // A lone closed point would otherwise get a segment to itself.
    if (n == 1) segments = 0;
    for (size_t i = 0; i < n; ++i) {
        const SplineControlPoint& a = pts[i];
        out.push_back({Vector2(a.position), a.height, a.corner});
        // The last point of an open spline is output but starts no segment.
        if (i >= segments) continue;
        const SplineControlPoint& b = pts[(i + 1) % n];
        Vector2 p0 = a.position, p3 = b.position;
        // A linear end puts its control point on the end itself, so two linear ends always test as
        // straight.
        Vector2 c1 = a.mode == ShapeTangentMode::Linear ? p0 : p0 + Vector2(a.rightTangent);
        Vector2 c2 = b.mode == ShapeTangentMode::Linear ? p3 : p3 + Vector2(b.leftTangent);
        if (IsStraight(p0, c1, c2, p3)) continue;
        // Both ends are left out because control points are output on their own: detail 4 samples
        // t at 0.25, 0.5 and 0.75.
        for (int k = 1; k < detail; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(detail);
            out.push_back({Bezier(p0, c1, c2, p3, t), a.height + (b.height - a.height) * t, false});
        }
    }
    return out;
}

}  // namespace vask
