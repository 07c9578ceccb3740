// The concrete collider shapes: circle, box, polygon outlines and edge chains.
#pragma once

#include <vector>

#include "engine/physics/Collider2D.h"

namespace vask {

class CircleCollider2D : public Collider2D {
public:
    explicit CircleCollider2D(float radius = 0.5f) : _radius(radius) {}
    float radius() const { return _radius; }
    void SetRadius(float radius);

protected:
    void AppendShapes(std::vector<Shape>& out) const override;

private:
    float _radius;
};

class BoxCollider2D : public Collider2D {
public:
    explicit BoxCollider2D(Vector2 size = {1, 1}) : _size(size) {}
    Vector2 size() const { return _size; }
    void SetSize(Vector2 size);

protected:
    void AppendShapes(std::vector<Shape>& out) const override;

private:
    Vector2 _size;
};

// One or more closed outlines of any simple shape; each is cut into convex pieces.
class PolygonCollider2D : public Collider2D {
public:
    PolygonCollider2D() = default;
    explicit PolygonCollider2D(std::vector<Vector2> points) { SetPoints(std::move(points)); }

    // The first path; setting it makes it the only one.
    const std::vector<Vector2>& points() const;
    void SetPoints(std::vector<Vector2> points);
    int pathCount() const { return static_cast<int>(_paths.size()); }
    void SetPathCount(int count);
    const std::vector<Vector2>& GetPath(int index) const;
    void SetPath(int index, std::vector<Vector2> points);
    // Replaces every path at once, with one rebuild however many paths there are.
    void SetPaths(std::vector<std::vector<Vector2>> paths);

protected:
    void AppendShapes(std::vector<Shape>& out) const override;

private:
    void Rebake();
    std::vector<std::vector<Vector2>> _paths;
    std::vector<Shape> _pieces;  // convex pieces of every path, cached until a path changes
};

// A line through points, two-sided; with loop the last point joins the first.
class EdgeCollider2D : public Collider2D {
public:
    EdgeCollider2D() = default;
    explicit EdgeCollider2D(std::vector<Vector2> points, bool loop = false) { SetPoints(std::move(points), loop); }

    const std::vector<Vector2>& points() const { return _points; }
    bool loop() const { return _loop; }
    void SetPoints(std::vector<Vector2> points, bool loop = false);

protected:
    void AppendShapes(std::vector<Shape>& out) const override;

private:
    std::vector<Vector2> _points;
    bool _loop = false;
};

}  // namespace vask
