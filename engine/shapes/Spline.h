// The spline of a shape: control points with a tangent mode, left and right tangents, a height and a
// corner flag each, open or closed. Tessellation turns it into a polyline at a chosen detail.
#pragma once

#include <vector>

#include "engine/math/Math.h"

namespace vask {

// Linear points ignore their tangents (straight edges meet at them); continuous points bend the
// neighbouring segments along their tangents.
enum class ShapeTangentMode { Linear = 0, Continuous = 1 };

struct SplineControlPoint {
    Vector3 position;
    ShapeTangentMode mode = ShapeTangentMode::Linear;
    Vector3 leftTangent;   // towards the previous point, relative to position
    Vector3 rightTangent;  // towards the next point, relative to position
    float height = 1;      // multiplies the edge band's width here
    bool corner = true;    // the edge band meets here in a sharp (mitred) corner; else it is cut square
};

class Spline {
public:
    bool isOpenEnded = false;

    int GetPointCount() const { return static_cast<int>(_points.size()); }
    void Clear() { _points.clear(); ++_version; }
    // Inserts a linear point with zero tangents, height 1 and a corner; an index out of range appends
    // (below 0: at the front).
    void InsertPointAt(int index, Vector3 position);
    void RemovePointAt(int index);

    // Reads and writes of a point out of range read a default point and write nothing.
    Vector3 GetPosition(int index) const { return At(index).position; }
    ShapeTangentMode GetTangentMode(int index) const { return At(index).mode; }
    Vector3 GetLeftTangent(int index) const { return At(index).leftTangent; }
    Vector3 GetRightTangent(int index) const { return At(index).rightTangent; }
    float GetHeight(int index) const { return At(index).height; }
    bool GetCorner(int index) const { return At(index).corner; }
    void SetPosition(int index, Vector3 p) { if (auto* c = Mut(index)) c->position = p; }
    void SetTangentMode(int index, ShapeTangentMode m) { if (auto* c = Mut(index)) c->mode = m; }
    void SetLeftTangent(int index, Vector3 t) { if (auto* c = Mut(index)) c->leftTangent = t; }
    void SetRightTangent(int index, Vector3 t) { if (auto* c = Mut(index)) c->rightTangent = t; }
    void SetHeight(int index, float h) { if (auto* c = Mut(index)) c->height = h; }
    void SetCorner(int index, bool corner) { if (auto* c = Mut(index)) c->corner = corner; }

    const std::vector<SplineControlPoint>& points() const { return _points; }
    // Changes with every edit, so a shape knows when to rebuild.
    uint64_t version() const { return _version; }

private:
    const SplineControlPoint& At(int index) const;
    SplineControlPoint* Mut(int index);
    std::vector<SplineControlPoint> _points;
    uint64_t _version = 0;
};

// One point of the tessellated outline.
struct OutlinePoint {
    Vector2 position;
    float height = 1;
    bool corner = false;  // a control point with its corner flag; samples inside curves never are
};

// The outline of the spline: every control point, plus detail - 1 samples inside each curved segment
// (a segment whose tangents leave the straight line between its ends). Straight segments add no
// samples. A closed spline's last segment runs back to the first point, which is not repeated.
std::vector<OutlinePoint> TessellateSpline(const Spline& spline, int detail);

}  // namespace vask
