// Island search, exterior fill, boundary tracing and outline clean-up on grid cells. Dense arrays over
// each island's box stand in for hashed sets: the same answers, far fewer allocations on big maps.
#include "map/TileIslandGeometry.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <unordered_map>

#include "engine/platform/Log.h"

namespace vask {

namespace {
void Warn(std::string_view message, std::string_view context) {
    if (context.empty()) Log::Warning(message);
    else Log::Warning("{} ({})", message, context);
}

// The products are widened to 64 bits before they are multiplied, so large coordinates don't
// overflow int. With y pointing up, a positive result means b turns left of a: (1,0) and (0,1)
// give 1, the reverse order gives -1.
int64_t Cross(Vector2Int a, Vector2Int b) {
    return static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(a.y) * b.x;
}
int64_t Dot(Vector2Int a, Vector2Int b) { return static_cast<int64_t>(a.x) * b.x + static_cast<int64_t>(a.y) * b.y; }

// Cell index of every occupied cell: dense over the cells' box when it is small enough, hashed
// otherwise (a few cells spread far apart).
class CellIndex {
public:
    // Indexes the list by position. When a cell is listed twice, the dense table keeps the later
    // position, while the hashed map holds both and Find returns one of them. An empty list leaves
    // the dense mode on with zero width and height, so every Find then answers -1.
    explicit CellIndex(const std::vector<Vector3Int>& cells) {
        if (cells.empty()) return;
        Vector3Int mn = cells[0], mx = cells[0];
        for (const Vector3Int& c : cells) {
            mn = {std::min(mn.x, c.x), std::min(mn.y, c.y), std::min(mn.z, c.z)};
            mx = {std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z)};
        }
        _min = mn;
        _w = static_cast<int64_t>(mx.x) - mn.x + 1;
        _h = static_cast<int64_t>(mx.y) - mn.y + 1;
        int64_t d = static_cast<int64_t>(mx.z) - mn.z + 1;
        int64_t volume = _w * _h * d;
        // The table may hold 4,194,304 slots or eight per cell, whichever is more. A thousand
        // cells strung along a row five million wide are therefore hashed, while a million cells
        // may fill a box of up to eight million slots.
        _dense = volume <= std::max<int64_t>(int64_t{1} << 22, static_cast<int64_t>(cells.size()) * 8);
        if (_dense) _slots.assign(static_cast<size_t>(volume), -1);
        for (size_t i = 0; i < cells.size(); ++i) {
            if (_dense) _slots[Slot(cells[i])] = static_cast<int>(i);
            else _hashed.emplace(Key(cells[i]), static_cast<int>(i));
        }
    }
    // Index into the cell list, or -1.
    int Find(Vector3Int c) const {
        if (_dense) {
            if (c.x < _min.x || c.y < _min.y || c.z < _min.z) return -1;
            int64_t ix = c.x - _min.x, iy = c.y - _min.y, iz = c.z - _min.z;
            // The depth is not stored, so z has no bound of its own here. Once x and y are known
            // to be in range, the slot number passes the end of the table exactly when z is above
            // the box. Without the x and y tests, a cell beyond the right edge would land in the
            // next row.
            if (ix >= _w || iy >= _h || static_cast<size_t>((iz * _h + iy) * _w + ix) >= _slots.size()) return -1;
            return _slots[static_cast<size_t>((iz * _h + iy) * _w + ix)];
        }
        auto it = _hashed.find(Key(c));
        return it == _hashed.end() ? -1 : it->second;
    }

private:
    // Row-major order: x runs fastest, then y, then z. With the minimum at (2,3,0), width 4 and
    // height 2, cell (3,4,1) gets (1 * 2 + 1) * 4 + 1 = 13. There is no range check, so it may be
    // used only for cells inside the box; Find repeats the formula after its own tests.
    size_t Slot(Vector3Int c) const {
        return static_cast<size_t>(((static_cast<int64_t>(c.z) - _min.z) * _h + (c.y - _min.y)) * _w + (c.x - _min.x));
    }
    static uint64_t Key(Vector3Int c) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(c.x)) * 0x9E3779B97F4A7C15ull) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(c.y)) << 21) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(c.z)) << 42) ^ static_cast<uint32_t>(c.y);
    }
    struct Hash {
        size_t operator()(uint64_t k) const { return static_cast<size_t>(k ^ (k >> 29)); }
    };
    Vector3Int _min{};
    int64_t _w = 0, _h = 0;
    bool _dense = true;
    std::vector<int> _slots;
    std::unordered_multimap<uint64_t, int, Hash> _hashed;
};
}  // namespace

int CellMask::Count() const { return static_cast<int>(std::count(marks.begin(), marks.end(), uint8_t{1})); }

// ---- islands ---------------------------------------------------------------------------------

std::vector<std::vector<Vector3Int>> TileIslandGeometry::FindIslands(const std::vector<Vector3Int>& cells) {
    // Breadth-first search over the four side neighbours in the same z plane. Cells that touch
    // only at a corner, or lie on different planes, go to separate islands: (0,0), (1,0) and (2,1)
    // give two. Islands come out in the order in which their first cell is listed.
    std::vector<std::vector<Vector3Int>> islands;
    if (cells.empty()) return islands;
    // A hashed index keys on the whole cell, so equal cells listed twice count once.
    CellIndex index(cells);
    std::vector<uint8_t> visited(cells.size(), 0);
    std::vector<int> queue;
    static constexpr Vector3Int Neighbours[4] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (size_t seed = 0; seed < cells.size(); ++seed) {
        // Going through the index instead of using the loop counter maps each copy of a repeated
        // cell to one position. The visited flag is kept at that position, so later copies are
        // skipped here.
        int seedIndex = index.Find(cells[seed]);
        if (seedIndex < 0 || visited[static_cast<size_t>(seedIndex)]) continue;
        std::vector<Vector3Int> island;
        queue.clear();
        queue.push_back(seedIndex);
        visited[static_cast<size_t>(seedIndex)] = 1;
        for (size_t head = 0; head < queue.size(); ++head) {
            Vector3Int c = cells[static_cast<size_t>(queue[head])];
            island.push_back(c);
            for (Vector3Int d : Neighbours) {
                int n = index.Find({c.x + d.x, c.y + d.y, c.z + d.z});
                if (n < 0 || visited[static_cast<size_t>(n)]) continue;
                // Marked when queued, not when taken out, because two queued cells can share this
                // neighbour and would otherwise both add it.
                visited[static_cast<size_t>(n)] = 1;
                queue.push_back(n);
            }
        }
        islands.push_back(std::move(island));
    }
    return islands;
}

// ---- exterior ----------------------------------------------------------------------------------

CellMask TileIslandGeometry::FloodFillExteriorEmpty(const CellMask& occupied, int minX, int minY, int maxX, int maxY) {
    // Marks the empty cells that can be reached from the corner (minX, minY), and only from there.
    // The caller must leave an empty ring around the shape: if that corner is occupied the mask
    // comes back blank, and without a ring, outside areas cut off by the shape would be missed.
    // Enclosed holes stay unmarked. Inverted bounds give a mask of zero size.
    CellMask out;
    out.minX = minX;
    out.minY = minY;
    out.width = std::max(0, maxX - minX + 1);
    out.height = std::max(0, maxY - minY + 1);
    out.marks.assign(static_cast<size_t>(out.width) * out.height, 0);
    if (out.width == 0 || out.height == 0 || occupied.Contains(minX, minY)) return out;
    // Diagonal moves let the outside slip between two cells that meet only at a corner, the
    // counterpart of islands joining by sides only. Take the eight cells around (1,1) and remove
    // (0,0): the middle is then reached through that gap, though all four of its side neighbours
    // are occupied.
    static constexpr int Dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    std::vector<int> queue;
    queue.push_back(0);
    out.marks[0] = 1;
    for (size_t head = 0; head < queue.size(); ++head) {
        int ix = queue[head] % out.width, iy = queue[head] / out.width;
        for (const auto& d : Dirs) {
            int nx = ix + d[0], ny = iy + d[1];
            if (nx < 0 || ny < 0 || nx >= out.width || ny >= out.height) continue;
            size_t slot = static_cast<size_t>(ny) * out.width + nx;
            if (out.marks[slot] || occupied.Contains(minX + nx, minY + ny)) continue;
            out.marks[slot] = 1;
            queue.push_back(static_cast<int>(slot));
        }
    }
    return out;
}

// ---- edges and tracing -------------------------------------------------------------------------

std::vector<GridEdge> TileIslandGeometry::BuildBoundaryEdges(const std::vector<Vector3Int>& island,
                                                             const CellMask& exterior) {
    // Each side of a cell that faces the exterior becomes one directed edge, running
    // counterclockwise round the cell so that the cell is on its left. The tracing and its turn
    // preference depend on this direction. Sides facing another cell or an enclosed hole give no
    // edge, so such holes never appear in the outline.
    std::vector<GridEdge> edges;
    edges.reserve(island.size() * 2);
    // A cell listed on two z planes projects to one square: its edges go in once.
    CellMask done;
    done.minX = exterior.minX;
    done.minY = exterior.minY;
    done.width = exterior.width;
    done.height = exterior.height;
    done.marks.assign(exterior.marks.size(), 0);
    for (const Vector3Int& c : island) {
        int ix = c.x - done.minX, iy = c.y - done.minY;
        if (ix < 0 || iy < 0 || ix >= done.width || iy >= done.height) continue;
        uint8_t& seen = done.marks[static_cast<size_t>(iy) * done.width + ix];
        if (seen) continue;
        seen = 1;
        int x = c.x, y = c.y;
        if (exterior.Contains(x, y - 1)) edges.push_back({{x, y}, {x + 1, y}});
        if (exterior.Contains(x + 1, y)) edges.push_back({{x + 1, y}, {x + 1, y + 1}});
        if (exterior.Contains(x, y + 1)) edges.push_back({{x + 1, y + 1}, {x, y + 1}});
        if (exterior.Contains(x - 1, y)) edges.push_back({{x, y + 1}, {x, y}});
    }
    return edges;
}

TileIslandGeometry::EdgeGraph TileIslandGeometry::EdgeGraph::Build(std::vector<GridEdge> edges) {
    // Groups the edges by their starting vertex in two flat arrays: the edges leaving vertex slot
    // s are out[firstOut[s]] up to, but not including, out[firstOut[s + 1]]. The box covers both
    // ends of the edges, so every vertex a trace can arrive at has a slot, even one that no edge
    // leaves.
    EdgeGraph g;
    g.edges = std::move(edges);
    if (g.edges.empty()) return g;
    int minX = g.edges[0].from.x, minY = g.edges[0].from.y, maxX = minX, maxY = minY;
    for (const GridEdge& e : g.edges)
        for (Vector2Int p : {e.from, e.to}) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    g.minX = minX;
    g.minY = minY;
    g.width = maxX - minX + 1;
    g.height = maxY - minY + 1;
    size_t vertices = static_cast<size_t>(g.width) * g.height;
    g.firstOut.assign(vertices + 1, 0);
    auto slot = [&](Vector2Int p) { return static_cast<size_t>(p.y - minY) * g.width + (p.x - minX); };
    // Counts go one slot too high so that the running sum turns them into range starts. Edges
    // leaving slots 0, 0 and 2 of three vertices give 0,2,0,1 and then 0,2,2,3, which leaves slot
    // 1 an empty range.
    for (const GridEdge& e : g.edges) ++g.firstOut[slot(e.from) + 1];
    for (size_t i = 1; i <= vertices; ++i) g.firstOut[i] += g.firstOut[i - 1];
    g.out.resize(g.edges.size());
    // A moving copy of the range starts, since firstOut itself must stay intact for lookups. Edges
    // from one vertex keep their input order, which decides ties when the trace picks a turn.
    std::vector<int> fill(g.firstOut.begin(), g.firstOut.end() - 1);
    for (size_t i = 0; i < g.edges.size(); ++i) g.out[static_cast<size_t>(fill[slot(g.edges[i].from)]++)] = static_cast<int>(i);
    return g;
}

// Returns a begin and end pair into the out array, valid only while the graph lives and is
// unchanged. A vertex outside the box gives two null pointers, which compare equal and so read as
// an empty range.
std::pair<const int*, const int*> TileIslandGeometry::EdgeGraph::Outgoing(Vector2Int v) const {
    int ix = v.x - minX, iy = v.y - minY;
    if (ix < 0 || iy < 0 || ix >= width || iy >= height) return {nullptr, nullptr};
    size_t s = static_cast<size_t>(iy) * width + ix;
    return {out.data() + firstOut[s], out.data() + firstOut[s + 1]};
}

std::optional<std::vector<Vector2Int>> TileIslandGeometry::TraceBoundaryLoop(int startEdge, const EdgeGraph& graph,
                                                                             std::vector<uint8_t>& unvisited,
                                                                             std::string_view context) {
    // Follows edges from the start edge until the trace first comes back to its starting vertex,
    // and returns the vertices without repeating that one. Every edge taken is cleared in
    // unvisited, even when the trace fails, so the caller can't be handed the same start edge
    // again. A vertex with no unused way out ends the trace without a loop.
    const GridEdge& first = graph.edges[static_cast<size_t>(startEdge)];
    Vector2Int s = first.from;
    std::vector<Vector2Int> points{s};
    unvisited[static_cast<size_t>(startEdge)] = 0;
    Vector2Int previous = s, current = first.to;
    int steps = 0;
    while (true) {
        points.push_back(current);
        if (current == s) {
            points.pop_back();
            return points;
        }
        auto [begin, end] = graph.Outgoing(current);
        if (begin == end) return std::nullopt;
        Vector2Int incoming = current - previous;
        int chosen = -1, best = 0;
        for (const int* it = begin; it != end; ++it) {
            if (!unvisited[static_cast<size_t>(*it)]) continue;
            // The lowest score wins, and the earlier edge wins a tie. This matters where two cells
            // meet only at a corner and two edges leave the vertex. Going up the right side of
            // cell (0,0) to (1,1), the edge to (0,1) turns left and scores 0, while the bottom
            // edge of cell (1,1) turns right and scores 2, so the trace stays on the cell it was
            // following.
            int score = GetTurnPreferenceScore(incoming, graph.edges[static_cast<size_t>(*it)].to - current);
            if (chosen < 0 || score < best) chosen = *it, best = score;
        }
        // The closing edge back to the start is one of the outgoing edges, so nothing else can qualify.
        if (chosen < 0) return std::nullopt;
        unvisited[static_cast<size_t>(chosen)] = 0;
        previous = current;
        current = graph.edges[static_cast<size_t>(chosen)].to;
        if (++steps >= TraceStepLimit) {
            Warn("Boundary loop tracing hit safety limit.", context);
            return std::nullopt;
        }
    }
}

// Ranks a turn for edges that keep their cell on the left: left is 0, straight on 1, right 2, and
// turning back 3. A zero vector also ends up at 3, as both products are then 0.
int TileIslandGeometry::GetTurnPreferenceScore(Vector2Int in, Vector2Int out) {
    int64_t cross = Cross(in, out), dot = Dot(in, out);
    if (cross > 0) return 0;
    if (cross == 0 && dot > 0) return 1;
    if (cross < 0) return 2;
    return 3;
}

// Orders by x, then y. Both the choice of starting edges and the starting vertex of a normalized
// loop rest on this order, so changing it changes where outlines begin.
int TileIslandGeometry::CompareVector(Vector2Int a, Vector2Int b) {
    if (a.x != b.x) return a.x < b.x ? -1 : 1;
    if (a.y != b.y) return a.y < b.y ? -1 : 1;
    return 0;
}

int TileIslandGeometry::CompareEdge(const GridEdge& a, const GridEdge& b) {
    if (int c = CompareVector(a.from, b.from)) return c;
    return CompareVector(a.to, b.to);
}

std::vector<Vector2Int> TileIslandGeometry::BuildBoundaryLoopGrid(const std::vector<Vector3Int>& island,
                                                                  std::string_view context) {
    // Turns one island into a single counterclockwise outline: mask, outside fill, directed edges,
    // traced loops, and then the loop with the largest area. The z of the cells is ignored. The
    // result still holds every grid vertex along straight sides; it is empty when the island is
    // empty or no usable loop is found.
    if (island.empty()) return {};
    int minX = island[0].x, minY = island[0].y, maxX = minX, maxY = minY;
    for (const Vector3Int& c : island) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    CellMask occupied;
    // One empty cell is added on each side, so the fill starts on free ground and can get all the
    // way round. Cells from x = 4 to 6 give a mask that starts at 3 and is 5 wide, covering 3 to
    // 7.
    occupied.minX = minX - 1;
    occupied.minY = minY - 1;
    occupied.width = maxX - minX + 3;
    occupied.height = maxY - minY + 3;
    occupied.marks.assign(static_cast<size_t>(occupied.width) * occupied.height, 0);
    for (const Vector3Int& c : island)
        occupied.marks[static_cast<size_t>(c.y - occupied.minY) * occupied.width + (c.x - occupied.minX)] = 1;
    CellMask exterior = FloodFillExteriorEmpty(occupied, minX - 1, minY - 1, maxX + 1, maxY + 1);

    EdgeGraph graph = EdgeGraph::Build(BuildBoundaryEdges(island, exterior));
    if (graph.edges.empty()) return {};
    std::vector<uint8_t> unvisited(graph.edges.size(), 1);

    // The smallest unvisited edge starts each trace. Edges only ever leave the unvisited set, so a
    // cursor over the edges in sorted order finds it without rescanning.
    std::vector<int> order(graph.edges.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareEdge(graph.edges[static_cast<size_t>(a)], graph.edges[static_cast<size_t>(b)]) < 0;
    });
    size_t cursor = 0;
    std::vector<Vector2Int> choice;
    // Below any real area, so even a loop of zero area would be taken if nothing better came, and
    // a negative value at the end means that no loop was accepted.
    int64_t choiceArea = -1;
    while (true) {
        while (cursor < order.size() && !unvisited[static_cast<size_t>(order[cursor])]) ++cursor;
        if (cursor == order.size()) break;
        auto loop = TraceBoundaryLoop(order[cursor], graph, unvisited, context);
        // Simplifying here is only a test that real corners remain; the unsimplified loop is the
        // one kept. Skipping ahead can't hang, because the trace has already used up its start
        // edge and the cursor moves past it.
        if (!loop || loop->size() <= 2 || SimplifyCollinearGrid(*loop).size() <= 2) continue;
        // Compared as single-precision magnitudes, as the outline always was.
        int64_t area = static_cast<int64_t>(std::fabs(static_cast<float>(SignedArea2X(*loop))));
        // Strictly greater, so of loops with equal area the first traced stays, which is the one
        // with the smallest starting edge.
        if (area > choiceArea) {
            choiceArea = area;
            choice = std::move(*loop);
        }
    }
    if (choiceArea < 0) return {};
    return NormalizeLoop(choice, false);
}

// ---- loops ---------------------------------------------------------------------------------------

int64_t TileIslandGeometry::SignedArea2X(const std::vector<Vector2Int>& loop) {
    // Shoelace sum, left doubled so that it stays a whole number. It is positive for
    // counterclockwise loops: the unit square (0,0), (1,0), (1,1), (0,1) gives 2. The last point
    // is joined to the first, so the loop must not need a repeated closing point.
    int64_t sum = 0;
    for (size_t i = 0, n = loop.size(); i < n; ++i) {
        Vector2Int a = loop[i], b = loop[(i + 1) % n];
        sum += static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(b.x) * a.y;
    }
    return sum;
}

std::vector<Vector2Int> TileIslandGeometry::NormalizeLoop(const std::vector<Vector2Int>& loop, bool clockwise) {
    if (loop.size() <= 2) return loop;
    // Gives a loop a fixed direction and a fixed first vertex, so that the result doesn't depend
    // on where the trace began. Reversing has to come before the search, because it moves the
    // index of the smallest vertex. A loop of zero area has no direction and keeps its order.
    std::vector<Vector2Int> out = loop;
    int64_t area = SignedArea2X(out);
    if ((clockwise && area > 0) || (!clockwise && area < 0)) std::reverse(out.begin(), out.end());
    size_t smallest = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (CompareVector(out[i], out[smallest]) < 0) smallest = i;
    std::rotate(out.begin(), out.begin() + static_cast<long>(smallest), out.end());
    return out;
}

std::vector<Vector2Int> TileIslandGeometry::SimplifyCollinearGrid(const std::vector<Vector2Int>& input) {
    if (input.size() <= 2) return input;
    // Repeats go first: judged against each other, both copies of a repeated corner would drop out
    // and take the corner with them.
    std::vector<Vector2Int> points;
    points.reserve(input.size());
    for (Vector2Int p : input)
        if (points.empty() || points.back() != p) points.push_back(p);
    while (points.size() > 1 && points.back() == points.front()) points.pop_back();
    size_t n = points.size();
    if (n <= 2) return points;
    std::vector<Vector2Int> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Neighbours are read from the cleaned input, not from the output, so a whole straight run
        // drops out whatever was removed before it. The indices wrap, so the first and last points
        // are judged too. In (0,0), (1,0), (2,0), (2,2), (0,2) only (1,0) goes.
        Vector2Int a = points[i] - points[(i + n - 1) % n];
        Vector2Int b = points[(i + 1) % n] - points[i];
        // The dot product separates going straight on from doubling back, as both have a zero
        // cross product. The tip of a spike is a real corner and must stay.
        bool straight = Cross(a, b) == 0 && Dot(a, b) > 0;
        if (!straight) out.push_back(points[i]);
    }
    return out;
}

// ---- octalinear ----------------------------------------------------------------------------------

std::vector<Vector2Int> TileIslandGeometry::ExpandToUnitSteps(const std::vector<Vector2Int>& loop,
                                                              std::string_view context) {
    // Breaks each side, the closing one included, into steps of length one: (0,0) to (3,0) becomes
    // three steps of (1,0). Staircases can then be recognized by step pattern alone, whatever the
    // input's spacing of points. Sides must be horizontal or vertical; a slanted one is reported
    // and adds no steps.
    std::vector<Vector2Int> steps;
    size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        Vector2Int d = loop[(i + 1) % n] - loop[i];
        if (d.x == 0 && d.y == 0) continue;
        if (d.x == 0) steps.insert(steps.end(), static_cast<size_t>(std::abs(d.y)), {0, d.y > 0 ? 1 : -1});
        else if (d.y == 0) steps.insert(steps.end(), static_cast<size_t>(std::abs(d.x)), {d.x > 0 ? 1 : -1, 0});
        else Warn("Boundary contains non-axis-aligned edge before octalinearization.", context);
    }
    return steps;
}

bool TileIslandGeometry::AreOrthogonalCardinal(Vector2Int a, Vector2Int b) {
    return std::abs(a.x) + std::abs(a.y) == 1 && std::abs(b.x) + std::abs(b.y) == 1 && Dot(a, b) == 0;
}

bool TileIslandGeometry::TryGetAlternatingRun(const std::vector<Vector2Int>& steps, int start,
                                              int minimumAlternatingSteps, int& runLength, Vector2Int& d1,
                                              Vector2Int& d2) {
    // Measures how far two perpendicular steps keep alternating from start. Right, up, right, up,
    // up gives 4, since the fifth step should have been right. The length and both directions are
    // filled in even when the run is too short and the answer is false. The search doesn't wrap
    // past the end, so a staircase across the loop's start counts as two runs.
    runLength = 0;
    int count = static_cast<int>(steps.size());
    if (start < 0 || start + 1 >= count) return false;
    d1 = steps[static_cast<size_t>(start)];
    d2 = steps[static_cast<size_t>(start) + 1];
    if (!AreOrthogonalCardinal(d1, d2)) return false;
    int length = 2;
    while (start + length < count && steps[static_cast<size_t>(start + length)] == (length % 2 == 0 ? d1 : d2))
        ++length;
    runLength = length;
    return length >= minimumAlternatingSteps;
}

void TileIslandGeometry::AddIfDifferent(std::vector<Vector2Int>& list, Vector2Int point) {
    if (list.empty() || list.back() != point) list.push_back(point);
}

std::vector<Vector2Int> TileIslandGeometry::MakeOctalinear(const std::vector<Vector2Int>& loop,
                                                           int minimumAlternatingSteps, std::string_view context) {
    // Replaces staircases with diagonals and leaves other steps as they are. From (0,0), a run of
    // right, up, right, up, right with a minimum of 4 visits (1,1), (2,2) and (3,2), and the final
    // clean-up then drops (1,1). A minimum of 2 or less would make a single corner count as a
    // staircase and cut it off.
    if (loop.size() <= 2) return loop;
    std::vector<Vector2Int> steps = ExpandToUnitSteps(loop, context);
    if (steps.empty()) return loop;
    std::vector<Vector2Int> out{loop[0]};
    Vector2Int at = loop[0];
    int count = static_cast<int>(steps.size());
    for (int i = 0; i < count;) {
        int length = 0;
        Vector2Int d1, d2;
        if (TryGetAlternatingRun(steps, i, minimumAlternatingSteps, length, d1, d2)) {
            for (int k = 0; k < length / 2; ++k) {
                at = at + d1 + d2;
                AddIfDifferent(out, at);
            }
            // An odd run ends on its first direction, because even offsets hold d1. Leaving this
            // step out would shift everything after it and the loop would no longer close.
            if (length % 2 == 1) {
                at = at + d1;
                AddIfDifferent(out, at);
            }
            i += length;
        } else {
            at = at + steps[static_cast<size_t>(i)];
            AddIfDifferent(out, at);
            i += 1;
        }
    }
    // The steps include the closing side, so the walk ends where it began and the starting point
    // would otherwise be listed twice.
    if (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return SimplifyCollinearGrid(out);
}

}  // namespace vask
