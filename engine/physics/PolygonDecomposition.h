// Splits a simple polygon (any winding, convex or not) into convex pieces small enough for one
// physics polygon each, so baked outlines of any shape can become colliders.
#pragma once

#include <vector>

#include "engine/math/Math.h"

namespace vask {

// Convex pieces of at most maxVertices points each, counter-clockwise. Duplicate and collinear
// points are dropped first; a polygon with no area gives no pieces. A self-intersecting outline is
// still cut into triangles (some may overlap) rather than refused, and nonSimple is set.
std::vector<std::vector<Vector2>> DecomposeConvex(const std::vector<Vector2>& polygon, int maxVertices = 8,
                                                  bool* nonSimple = nullptr);

// Twice the signed area: positive for counter-clockwise outlines.
float SignedArea2(const std::vector<Vector2>& polygon);

}  // namespace vask
