// Ear-clipping triangulation of a simple polygon (no holes) for shape fills.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Math.h"

namespace vask {

// Appends three indices into polygon per triangle, counter-clockwise whatever the outline's winding.
// Repeated points are skipped. A polygon with no area adds nothing and returns false. An outline that
// crosses itself is still cut (some triangles may then overlap) and returns false, so the caller can
// tell; a simple outline always returns true and its triangles cover exactly its area.
bool TriangulatePolygon(std::span<const Vector2> polygon, std::vector<uint32_t>& triangles);

// Twice the signed area, in double precision: positive for counter-clockwise outlines.
double PolygonArea2(std::span<const Vector2> polygon);

}  // namespace vask
