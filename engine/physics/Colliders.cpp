// The shapes each collider kind hands to the physics world, in its object's local space.
#include "engine/physics/Colliders.h"

#include <algorithm>

#include "engine/physics/PolygonDecomposition.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask {

namespace {
// Lower limit for a radius and for each box side, so zero or negative input still yields a shape.
constexpr float MinimumSize = 0.0001f;
}

void CircleCollider2D::SetRadius(float radius) {
    // Clamping before comparing means SetRadius(0) followed by SetRadius(-1) rebuilds at most
    // once, since both become 0.0001.
    radius = std::max(radius, MinimumSize);
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

void CircleCollider2D::AppendShapes(std::vector<Shape>& out) const {
    Shape s;
    s.kind = Shape::Circle;
    s.count = 1;
    s.points[0] = offset();
    // Clamped again because the constructor stores its radius as given.
    s.radius = std::max(_radius, MinimumSize);
    out.push_back(s);
}

void BoxCollider2D::SetSize(Vector2 size) {
    size = {std::max(size.x, MinimumSize), std::max(size.y, MinimumSize)};
    if (size == _size) return;
    _size = size;
    ShapeChanged();
}

void BoxCollider2D::AppendShapes(std::vector<Shape>& out) const {
    // Half extents around the offset: size (2, 1) at offset (1, 0) gives h = (1, 0.5) and corners
    // from (0, -0.5) to (2, 0.5), listed counter-clockwise.
    Vector2 h{std::max(_size.x, MinimumSize) * 0.5f, std::max(_size.y, MinimumSize) * 0.5f};
    Vector2 c = offset();
    Shape s;
    s.kind = Shape::Polygon;
    s.count = 4;
    s.points[0] = {c.x - h.x, c.y - h.y};
    s.points[1] = {c.x + h.x, c.y - h.y};
    s.points[2] = {c.x + h.x, c.y + h.y};
    s.points[3] = {c.x - h.x, c.y + h.y};
    out.push_back(s);
}

// ---- polygon ---------------------------------------------------------------------------------

const std::vector<Vector2>& PolygonCollider2D::points() const { return GetPath(0); }

void PolygonCollider2D::SetPoints(std::vector<Vector2> points) {
    _paths.clear();
    _paths.push_back(std::move(points));
    Rebake();
}

void PolygonCollider2D::SetPathCount(int count) {
    // Added paths start empty and yield no pieces; a negative count clears them all.
    _paths.resize(static_cast<size_t>(std::max(count, 0)));
    Rebake();
}

const std::vector<Vector2>& PolygonCollider2D::GetPath(int index) const {
    // One shared empty list lets a bad index return a valid reference.
    static const std::vector<Vector2> none;
    if (index < 0 || index >= pathCount()) return none;
    return _paths[static_cast<size_t>(index)];
}

void PolygonCollider2D::SetPath(int index, std::vector<Vector2> points) {
    if (index < 0) return;
    // Gaps are filled with empty paths: setting index 3 when one path exists leaves 1 and 2 empty.
    if (index >= pathCount()) _paths.resize(static_cast<size_t>(index) + 1);
    _paths[static_cast<size_t>(index)] = std::move(points);
    Rebake();
}

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vector2>> paths) {
    _paths = std::move(paths);
    Rebake();
}

// Cuts every path again into convex pieces, stored without the offset so that moving the offset
// never repeats the cutting.
void PolygonCollider2D::Rebake() {
    _pieces.clear();
    for (size_t i = 0; i < _paths.size(); ++i) {
        if (_paths[i].empty()) continue;
        bool crossed = false;
        // The limit of 8 matches the room in Shape::points.
        auto pieces = DecomposeConvex(_paths[i], 8, &crossed);
        if (crossed)
            Log::Warning("PolygonCollider2D on '{}': path {} crosses itself; its collider is approximate",
                         gameObject() ? gameObject()->name : std::string("?"), i);
        for (const auto& piece : pieces) {
            Shape s;
            s.kind = Shape::Polygon;
            s.count = static_cast<int>(std::min<size_t>(piece.size(), 8));
            for (int k = 0; k < s.count; ++k) s.points[k] = piece[static_cast<size_t>(k)];
            _pieces.push_back(s);
        }
    }
    // Called even when no pieces result, so an attached collider sheds its old fixtures.
    ShapeChanged();
}

void PolygonCollider2D::AppendShapes(std::vector<Shape>& out) const {
    Vector2 o = offset();
    // Each piece is copied by value, so adding the offset leaves the cache unchanged.
    for (Shape s : _pieces) {
        for (int k = 0; k < s.count; ++k) s.points[k] += o;
        out.push_back(s);
    }
}

// ---- edges ---------------------------------------------------------------------------------

void EdgeCollider2D::SetPoints(std::vector<Vector2> points, bool loop) {
    _points = std::move(points);
    _loop = loop;
    ShapeChanged();
}

void EdgeCollider2D::AppendShapes(std::vector<Shape>& out) const {
    size_t n = _points.size();
    if (n < 2) return;
    Vector2 o = offset();
    // Four points give 4 edges when looped and 3 when open. Two points give one edge either way,
    // since closing them would only repeat it.
    size_t edges = _loop && n > 2 ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        Shape s;
        s.kind = Shape::Edge;
        s.count = 2;
        s.points[0] = _points[i] + o;
        // The modulo wraps only on a loop's last edge, joining the final point to the first.
        s.points[1] = _points[(i + 1) % n] + o;
        out.push_back(s);
    }
}

}  // namespace vask
