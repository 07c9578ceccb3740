// Ear-clipping triangulation followed by a Hertel-Mehlhorn merge of triangles into convex pieces.
#include "engine/physics/PolygonDecomposition.h"

#include <algorithm>
#include <map>

namespace vask {

namespace {
// Points closer than this are one point (half the physics engine's linear slop, its own weld distance).
constexpr float WeldDistance = 0.0025f;

// Twice the signed area of triangle a-b-c, positive when the turn at b is to the left: (0,0),
// (1,0), (0,1) gives 1. Divided by the length of a-c it is the distance of b from that line.
float Cross(Vector2 a, Vector2 b, Vector2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Drops repeated points and points on a straight line between their neighbours.
std::vector<Vector2> Clean(const std::vector<Vector2>& in) {
    std::vector<Vector2> pts;
    pts.reserve(in.size());
    for (Vector2 p : in) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // Measured from the last point kept, not the last one read, so a run of tiny steps
        // collapses until it has gone a full weld.
        if (!pts.empty() && (p - pts.back()).SqrMagnitude() < WeldDistance * WeldDistance) continue;
        pts.push_back(p);
    }
    while (pts.size() > 1 && (pts.front() - pts.back()).SqrMagnitude() < WeldDistance * WeldDistance) pts.pop_back();
    bool changed = true;
    // Dropping a point gives its neighbours a new line to be judged by, so laps repeat until one
    // drops nothing. Fewer than three points may remain; DecomposeConvex rejects those.
    while (changed && pts.size() >= 3) {
        changed = false;
        for (size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
            Vector2 a = pts[(i + pts.size() - 1) % pts.size()], b = pts[i], c = pts[(i + 1) % pts.size()];
            // The limit is 0.00025: for (0,0), (1,0.0002), (2,0) the height is 0.0004 / 2 =
            // 0.0002, so the middle point goes. Testing len first avoids dividing by zero and
            // removes the tip of a spike whose ends meet.
            float len = (c - a).Magnitude();
            // Distance of b from the line a-c, relative to a weld.
            if (len < WeldDistance || std::fabs(Cross(a, b, c)) / len < WeldDistance * 0.1f) {
                pts.erase(pts.begin() + static_cast<long>(i));
                changed = true;
                // The next point has slid into this index, so it is tested again. At index 0 the
                // unsigned value wraps and ++i brings it back to 0.
                --i;
            }
        }
    }
    return pts;
}

// Expects a counter-clockwise ring of indices into pts. The small negative tolerance lets straight
// corners pass despite rounding.
bool IsConvex(const std::vector<Vector2>& pts, const std::vector<int>& ring) {
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
        if (Cross(pts[ring[i]], pts[ring[(i + 1) % n]], pts[ring[(i + 2) % n]]) < -1e-7f) return false;
    return true;
}

bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    // Negative, so points on an edge count as inside and block an ear whose cut would run through
    // them.
    constexpr float eps = -1e-7f;
    return Cross(a, b, p) >= eps && Cross(b, c, p) >= eps && Cross(c, a, p) >= eps;
}

// Needs at least three points in counter-clockwise order. Each cut takes one index off the ring,
// so n points give at most n - 2 triangles.
std::vector<std::vector<int>> Triangulate(const std::vector<Vector2>& pts, bool& nonSimple) {
    std::vector<int> ring(pts.size());
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
    std::vector<std::vector<int>> tris;
    size_t guard = 0;
    size_t i = 0;
    while (ring.size() > 3) {
        size_t n = ring.size();
        size_t ip = (i + n - 1) % n, in = (i + 1) % n;
        Vector2 a = pts[ring[ip]], b = pts[ring[i]], c = pts[ring[in]];
        bool ear = Cross(a, b, c) > 0;
        for (size_t k = 0; ear && k < n; ++k) {
            if (k == ip || k == i || k == in) continue;
            Vector2 p = pts[ring[k]];
            // An outline may touch itself at a corner; a point equal to one of the ear's own
            // corners must not block it.
            if (p == a || p == b || p == c) continue;
            if (InTriangle(p, a, b, c)) ear = false;
        }
        if (!ear && guard >= n) {
            // No ear in a whole lap: the outline crosses itself. Cut here anyway so we still finish.
            nonSimple = true;
            ear = true;
        }
        if (ear) {
            // A sliver gives no triangle, but its corner still leaves the ring below, so the loop
            // always advances.
            if (std::fabs(Cross(a, b, c)) > 1e-9f) tris.push_back({ring[ip], ring[i], ring[in]});
            ring.erase(ring.begin() + static_cast<long>(i));
            guard = 0;
            if (i >= ring.size()) i = 0;
        } else {
            ++guard;
            i = (i + 1) % n;
        }
    }
    if (std::fabs(Cross(pts[ring[0]], pts[ring[1]], pts[ring[2]])) > 1e-9f) tris.push_back(ring);
    return tris;
}

// P holds edge a->b and Q holds b->a; the result walks P from b round to a, then Q's other points.
std::vector<int> Merge(const std::vector<int>& p, const std::vector<int>& q, int a, int b) {
    std::vector<int> out;
    size_t pb = static_cast<size_t>(std::find(p.begin(), p.end(), b) - p.begin());
    for (size_t k = 0; k < p.size(); ++k) out.push_back(p[(pb + k) % p.size()]);
    size_t qa = static_cast<size_t>(std::find(q.begin(), q.end(), a) - q.begin());
    // Q's first and last points in this walk are a and b, which P already gave. With P = 0,1,2 and
    // Q = 0,2,3 sharing a = 2, b = 0, P gives 0,1,2 and Q adds only 3.
    for (size_t k = 1; k + 1 < q.size(); ++k) out.push_back(q[(qa + k) % q.size()]);
    return out;
}
}  // namespace

float SignedArea2(const std::vector<Vector2>& polygon) {
    float area = 0;
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        Vector2 a = polygon[i], b = polygon[(i + 1) % n];
        // Shoelace sum: the unit square taken counter-clockwise adds up to 2.
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

std::vector<std::vector<Vector2>> DecomposeConvex(const std::vector<Vector2>& polygon, int maxVertices,
                                                  bool* nonSimple) {
    // Set before the early return, so the caller's flag is defined even when there are no pieces.
    if (nonSimple) *nonSimple = false;
    maxVertices = std::max(3, maxVertices);
    std::vector<Vector2> pts = Clean(polygon);
    if (pts.size() < 3 || std::fabs(SignedArea2(pts)) < 1e-8f) return {};
    // The ear, convexity and merge tests all read a left turn as convex, so clockwise input is
    // turned round first.
    if (SignedArea2(pts) < 0) std::reverse(pts.begin(), pts.end());

    std::vector<int> all(pts.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    std::vector<std::vector<int>> pieces;
    bool crossed = false;
    // A convex outline with too many points is triangulated as well, then merged back up to the
    // limit.
    if (IsConvex(pts, all) && static_cast<int>(pts.size()) <= maxVertices) pieces.push_back(all);
    else pieces = Triangulate(pts, crossed);
    if (nonSimple) *nonSimple = crossed;

    // Hertel-Mehlhorn: drop inner diagonals while the union stays convex and small enough.
    std::vector<bool> alive(pieces.size(), true);
    // Keyed by directed edge. Neighbouring counter-clockwise pieces run along a shared diagonal in
    // opposite directions, so looking up b->a finds the piece across a->b; an outline edge
    // normally finds none.
    std::map<std::pair<int, int>, int> edgeOwner;
    for (size_t p = 0; p < pieces.size(); ++p)
        for (size_t k = 0; k < pieces[p].size(); ++k)
            edgeOwner[{pieces[p][k], pieces[p][(k + 1) % pieces[p].size()]}] = static_cast<int>(p);
    for (size_t p = 0; p < pieces.size(); ++p) {
        if (!alive[p]) continue;
        bool merged = true;
        while (merged) {
            merged = false;
            const std::vector<int>& piece = pieces[p];
            for (size_t k = 0; k < piece.size() && !merged; ++k) {
                int a = piece[k], b = piece[(k + 1) % piece.size()];
                auto it = edgeOwner.find({b, a});
                if (it == edgeOwner.end()) continue;
                int q = it->second;
                if (q == static_cast<int>(p) || !alive[static_cast<size_t>(q)]) continue;
                const std::vector<int>& other = pieces[static_cast<size_t>(q)];
                // The two shared points are counted once: two triangles make 3 + 3 - 2 = 4 points.
                if (static_cast<int>(piece.size() + other.size()) - 2 > maxVertices) continue;
                std::vector<int> joined = Merge(piece, other, a, b);
                if (!IsConvex(pts, joined)) continue;
                edgeOwner.erase({a, b});
                edgeOwner.erase({b, a});
                for (size_t e = 0; e < other.size(); ++e) {
                    auto key = std::make_pair(other[e], other[(e + 1) % other.size()]);
                    // The absorbed piece's remaining edges now belong to p, so later lookups reach
                    // the grown piece and not the dead one.
                    if (auto found = edgeOwner.find(key); found != edgeOwner.end()) found->second = static_cast<int>(p);
                }
                alive[static_cast<size_t>(q)] = false;
                // piece refers to pieces[p], so it is overwritten only after its last use. The
                // scan then starts again from the first edge of the larger piece.
                pieces[p] = std::move(joined);
                merged = true;
            }
        }
    }

    std::vector<std::vector<Vector2>> out;
    for (size_t p = 0; p < pieces.size(); ++p) {
        // Absorbed pieces stay in the list until here because edgeOwner stores positions in it.
        if (!alive[p]) continue;
        std::vector<Vector2> piece;
        for (int idx : pieces[p]) piece.push_back(pts[static_cast<size_t>(idx)]);
        out.push_back(std::move(piece));
    }
    return out;
}

}  // namespace vask
