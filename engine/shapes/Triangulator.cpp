// Ear clipping over a linked ring, with the reflex points bucketed in a grid so each ear test only
// looks at the points near its triangle; that keeps outlines of thousands of points fast.
#include "engine/shapes/Triangulator.h"

#include <algorithm>
#include <cmath>

namespace vask {

namespace {

struct Node {
    uint32_t index;  // into the input polygon
    double x, y;
    int prev, next;
    bool removed = false;
};

double Area(const Node& a, const Node& b, const Node& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Inclusive of the edges: a reflex point on the triangle's border also blocks the ear.
bool InTriangle(const Node& a, const Node& b, const Node& c, const Node& p) {
    return Area(a, b, p) >= 0 && Area(b, c, p) >= 0 && Area(c, a, p) >= 0;
}

bool SamePlace(const Node& a, const Node& b) { return a.x == b.x && a.y == b.y; }

class Clipper {
public:
    Clipper(std::span<const Vector2> polygon, bool reverse) {
        size_t n = polygon.size();
        _nodes.reserve(n);
        for (size_t k = 0; k < n; ++k) {
            size_t i = reverse ? n - 1 - k : k;
            Node node{static_cast<uint32_t>(i), polygon[i].x, polygon[i].y, 0, 0};
            if (!_nodes.empty() && SamePlace(_nodes.back(), node)) continue;
            _nodes.push_back(node);
        }
        while (_nodes.size() > 1 && SamePlace(_nodes.front(), _nodes.back())) _nodes.pop_back();
        int m = static_cast<int>(_nodes.size());
        for (int i = 0; i < m; ++i) {
            _nodes[i].prev = (i + m - 1) % m;
            _nodes[i].next = (i + 1) % m;
        }
        _alive = m;
        BuildGrid();
    }

    // Returns false when an ear had to be forced (the outline crosses itself).
    bool Run(std::vector<uint32_t>& out) {
        bool clean = true;
        if (_alive < 3) return true;
        int ear = 0;
        int sinceClip = 0;
        while (_alive > 3) {
            Node& b = _nodes[ear];
            Node& a = _nodes[b.prev];
            Node& c = _nodes[b.next];
            double area = Area(a, b, c);
            if (area == 0) {
                // A point on a straight line, or the tip of a spike with no width: it holds no area.
                ear = Remove(ear);
                sinceClip = 0;
                continue;
            }
            if (area > 0 && IsEar(a, b, c, ear)) {
                Emit(a, b, c, out);
                ear = Remove(ear);
                sinceClip = 0;
                continue;
            }
            ear = b.next;
            if (++sinceClip > _alive) {
                // A whole lap without an ear: only a crossing outline does that. Cut the first convex
                // point (or any point) so the fill still finishes.
                clean = false;
                int start = ear, pick = -1;
                do {
                    const Node& q = _nodes[ear];
                    if (Area(_nodes[q.prev], q, _nodes[q.next]) > 0) { pick = ear; break; }
                    ear = q.next;
                } while (ear != start);
                if (pick < 0) pick = start;
                const Node& q = _nodes[pick];
                if (Area(_nodes[q.prev], q, _nodes[q.next]) > 0) Emit(_nodes[q.prev], q, _nodes[q.next], out);
                ear = Remove(pick);
                sinceClip = 0;
            }
        }
        const Node& b = _nodes[ear];
        const Node& a = _nodes[b.prev];
        const Node& c = _nodes[b.next];
        if (Area(a, b, c) > 0) Emit(a, b, c, out);
        else if (Area(a, b, c) < 0) clean = false;
        return clean;
    }

private:
    void Emit(const Node& a, const Node& b, const Node& c, std::vector<uint32_t>& out) {
        out.push_back(a.index);
        out.push_back(b.index);
        out.push_back(c.index);
    }

    int Remove(int i) {
        Node& n = _nodes[i];
        n.removed = true;
        _nodes[n.prev].next = n.next;
        _nodes[n.next].prev = n.prev;
        --_alive;
        return n.next;
    }

    void BuildGrid() {
        int m = static_cast<int>(_nodes.size());
        if (m < 3) return;
        _minX = _maxX = _nodes[0].x;
        _minY = _maxY = _nodes[0].y;
        for (const Node& n : _nodes) {
            _minX = std::min(_minX, n.x), _maxX = std::max(_maxX, n.x);
            _minY = std::min(_minY, n.y), _maxY = std::max(_maxY, n.y);
        }
        std::vector<int> reflex;
        for (int i = 0; i < m; ++i) {
            const Node& n = _nodes[i];
            if (Area(_nodes[n.prev], n, _nodes[n.next]) <= 0) reflex.push_back(i);
        }
        int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(reflex.size()) / 2.0)));
        _cols = _rows = side;
        double w = std::max(_maxX - _minX, 1e-9), h = std::max(_maxY - _minY, 1e-9);
        _cellW = w / _cols;
        _cellH = h / _rows;
        _cellStart.assign(static_cast<size_t>(_cols * _rows) + 1, 0);
        for (int i : reflex) ++_cellStart[static_cast<size_t>(Cell(_nodes[i].x, _nodes[i].y)) + 1];
        for (size_t k = 1; k < _cellStart.size(); ++k) _cellStart[k] += _cellStart[k - 1];
        _cellItems.resize(reflex.size());
        std::vector<int> fill(_cellStart.begin(), _cellStart.end() - 1);
        for (int i : reflex) _cellItems[static_cast<size_t>(fill[static_cast<size_t>(Cell(_nodes[i].x, _nodes[i].y))]++)] = i;
    }

    int Col(double x) const { return std::clamp(static_cast<int>((x - _minX) / _cellW), 0, _cols - 1); }
    int Row(double y) const { return std::clamp(static_cast<int>((y - _minY) / _cellH), 0, _rows - 1); }
    int Cell(double x, double y) const { return Row(y) * _cols + Col(x); }

    // No point that is reflex now lies inside the triangle. Points only ever turn from reflex to
    // convex as ears go, so the grid of the first reflex points holds every candidate.
    bool IsEar(const Node& a, const Node& b, const Node& c, int self) const {
        int c0 = Col(std::min({a.x, b.x, c.x})), c1 = Col(std::max({a.x, b.x, c.x}));
        int r0 = Row(std::min({a.y, b.y, c.y})), r1 = Row(std::max({a.y, b.y, c.y}));
        for (int r = r0; r <= r1; ++r)
            for (int col = c0; col <= c1; ++col) {
                size_t cell = static_cast<size_t>(r * _cols + col);
                for (int k = _cellStart[cell]; k < _cellStart[cell + 1]; ++k) {
                    int i = _cellItems[static_cast<size_t>(k)];
                    const Node& p = _nodes[i];
                    if (p.removed || i == self || i == b.prev || i == b.next) continue;
                    if (SamePlace(p, a) || SamePlace(p, b) || SamePlace(p, c)) continue;
                    if (Area(_nodes[p.prev], p, _nodes[p.next]) > 0) continue;  // convex by now
                    if (InTriangle(a, b, c, p)) return false;
                }
            }
        return true;
    }

    std::vector<Node> _nodes;
    int _alive = 0;
    double _minX = 0, _minY = 0, _maxX = 0, _maxY = 0, _cellW = 1, _cellH = 1;
    int _cols = 1, _rows = 1;
    std::vector<int> _cellStart, _cellItems;
};

}  // namespace

double PolygonArea2(std::span<const Vector2> polygon) {
    double area = 0;
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        Vector2 a = polygon[i], b = polygon[(i + 1) % n];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return area;
}

bool TriangulatePolygon(std::span<const Vector2> polygon, std::vector<uint32_t>& triangles) {
    if (polygon.size() < 3) return false;
    double area = PolygonArea2(polygon);
    if (area == 0 || !std::isfinite(area)) return false;
    Clipper clipper(polygon, area < 0);
    return clipper.Run(triangles);
}

}  // namespace vask
