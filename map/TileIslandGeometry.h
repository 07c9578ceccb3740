// The grid geometry behind terrain shapes: islands of occupied cells, the outer outline of an island
// traced along cell edges, and the clean-up of outlines into straight and 45-degree edges. Plain data
// and functions on grid cells, so the same layers always give the same outlines.
//
// Grid terms: cell (x, y) is the unit square with corners (x, y) and (x+1, y+1); a grid vertex is
// such a corner; an edge joins two vertices one unit apart and keeps its island on its left; a loop
// is a list of vertices closed implicitly (the last joins the first).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace vask {

struct GridEdge {
    Vector2Int from, to;
    constexpr bool operator==(const GridEdge&) const = default;
};

// Empty cells of a box, marked by whether a fill reached them. Cells outside the box read as not
// marked.
struct CellMask {
    int minX = 0, minY = 0, width = 0, height = 0;
    std::vector<uint8_t> marks;
    bool Contains(int x, int y) const {
        int ix = x - minX, iy = y - minY;
        return ix >= 0 && iy >= 0 && ix < width && iy < height && marks[static_cast<size_t>(iy) * width + ix];
    }
    int Count() const;
};

class TileIslandGeometry {
public:
    // The longest outline that a trace follows before it gives up.
    static constexpr int TraceStepLimit = 2049;

    // Islands of cells joined through their four side neighbours (cells touching only at a corner
    // are apart). `cells` in scan order; each island lists its cells in breadth-first order from its
    // seed (neighbours up, down, left, right), and islands follow the order of their seeds.
    static std::vector<std::vector<Vector3Int>> FindIslands(const std::vector<Vector3Int>& cells);

    // The island's outer outline, counter-clockwise from its smallest vertex: the largest loop traced
    // along the edges between the island and the empty cells reachable from outside it (holes get no
    // edges, so they end up filled). Empty when there is none. `context` names the caller in the
    // trace's warning.
    static std::vector<Vector2Int> BuildBoundaryLoopGrid(const std::vector<Vector3Int>& island,
                                                         std::string_view context = {});

    // Empty cells reachable from (minX, minY) through all eight neighbours inside the box (inclusive),
    // never entering an occupied cell. `occupied` holds the occupied cells of the box.
    static CellMask FloodFillExteriorEmpty(const CellMask& occupied, int minX, int minY, int maxX, int maxY);

    // The boundary edges of an island in the order they were found, with the edges leaving each
    // vertex listed in that order.
    struct EdgeGraph {
        std::vector<GridEdge> edges;
        int minX = 0, minY = 0, width = 0, height = 0;  // box of the vertices
        std::vector<int> firstOut;                      // per vertex, into out; one extra at the end
        std::vector<int> out;                           // edge indices grouped by start vertex
        static EdgeGraph Build(std::vector<GridEdge> edges);
        // Indices of the edges that start at v, in edge order.
        std::pair<const int*, const int*> Outgoing(Vector2Int v) const;
    };
    // Every edge between an island cell and an exterior cell, cell by cell in island order (below,
    // right, above, left of each).
    static std::vector<GridEdge> BuildBoundaryEdges(const std::vector<Vector3Int>& island, const CellMask& exterior);
    // Follows unvisited edges from startEdge, preferring left turns, until it is back at the start.
    // nullopt when it runs into a dead end or reaches TraceStepLimit steps (logged). Consumed edges
    // are cleared in `unvisited` (indexed like graph.edges) either way.
    static std::optional<std::vector<Vector2Int>> TraceBoundaryLoop(int startEdge, const EdgeGraph& graph,
                                                                    std::vector<uint8_t>& unvisited,
                                                                    std::string_view context = {});

    // 0 left turn, 1 straight on, 2 right turn, 3 turning back.
    static int GetTurnPreferenceScore(Vector2Int incoming, Vector2Int outgoing);
    // Twice the enclosed area; positive for counter-clockwise loops.
    static int64_t SignedArea2X(const std::vector<Vector2Int>& loop);
    // The loop wound as asked and rotated to start at its smallest vertex (by x, then y).
    static std::vector<Vector2Int> NormalizeLoop(const std::vector<Vector2Int>& loop, bool clockwise);
    // Drops repeated points (one copy stays) and points in the middle of a straight run (reversals
    // stay). Each point is judged against its neighbours in the input, not the output.
    static std::vector<Vector2Int> SimplifyCollinearGrid(const std::vector<Vector2Int>& points);

    // Turns alternating staircase runs of at least minimumAlternatingSteps unit steps into 45-degree
    // edges. An outline with a slanted edge is left without steps there (logged).
    static std::vector<Vector2Int> MakeOctalinear(const std::vector<Vector2Int>& loop, int minimumAlternatingSteps,
                                                  std::string_view context = {});
    static std::vector<Vector2Int> ExpandToUnitSteps(const std::vector<Vector2Int>& loop, std::string_view context = {});
    static bool TryGetAlternatingRun(const std::vector<Vector2Int>& steps, int start, int minimumAlternatingSteps,
                                     int& runLength, Vector2Int& d1, Vector2Int& d2);
    static bool AreOrthogonalCardinal(Vector2Int a, Vector2Int b);
    static void AddIfDifferent(std::vector<Vector2Int>& list, Vector2Int point);

    // Orders edges by start x, start y, end x, end y; vertices by x, then y. Negative, 0 or positive.
    static int CompareEdge(const GridEdge& a, const GridEdge& b);
    static int CompareVector(Vector2Int a, Vector2Int b);
};

}  // namespace vask
