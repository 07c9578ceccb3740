// Islands, exterior fills, traced outlines and their clean-up on ASCII-art cell fixtures.
#include <gtest/gtest.h>

#include "CellArt.h"
#include "engine/platform/Log.h"
#include "map/TileIslandGeometry.h"

namespace vask::test {

using G = TileIslandGeometry;
using Loop = std::vector<Vector2Int>;

namespace {
// Outline of a fixture drawn as one island.
Loop OutlineOf(const std::vector<std::string>& rows) {
    auto islands = G::FindIslands(CellsOf(rows));
    // The check on the island count is non-fatal, because googletest's ASSERT macros need a
    // function returning void. Execution therefore goes on with no islands, and the empty loop
    // below avoids indexing an empty list.
    EXPECT_EQ(islands.size(), 1u);
    return islands.empty() ? Loop{} : G::BuildBoundaryLoopGrid(islands[0]);
}
}  // namespace

// Cells join an island only through a shared side; a shared corner leaves them apart, so a
// diagonal of three gives three islands. In the fixtures the last string is the row y = 0.
TEST(TileIslands, FollowTheScanAndSideNeighboursOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<size_t> sizes;
    };
    const Case cases[] = {
        {"single cell", {"#"}, {1}},
        {"touching at a corner only", {"#.", ".#"}, {1, 1}},
        {"diagonal line", {"..#", ".#.", "#.."}, {1, 1, 1}},
        {"ring with a hole", {"###", "#.#", "###"}, {8}},
        {"two blobs", {"##..#", "#...#", "...##"}, {4, 3}},
        {"U joined at the bottom", {"#.#", "#.#", "###"}, {7}},
    };
    for (const Case& c : cases) {
        auto islands = G::FindIslands(CellsOf(c.rows));
        // Fatal, because the loop below uses one index for both lists and needs them equally long.
        ASSERT_EQ(islands.size(), c.sizes.size()) << c.name;
        for (size_t i = 0; i < islands.size(); ++i) EXPECT_EQ(islands[i].size(), c.sizes[i]) << c.name << " island " << i;
    }
    // Numbering follows the seeds in scan order; cells follow the breadth-first queue from the seed,
    // neighbours taken up, down, left, right.
    auto islands = G::FindIslands(CellsOf({"##..#", "#...#", "...##"}));
    // The scan finishes row y = 0 before it moves up, so the seed (3, 0) numbers its island before
    // the one seeded at (0, 1), although that one lies further left.
    EXPECT_EQ(islands[0], (std::vector<Vector3Int>{{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}}));
    EXPECT_EQ(islands[1], (std::vector<Vector3Int>{{0, 1, 0}, {0, 2, 0}, {1, 2, 0}}));
    auto plus = G::FindIslands(CellsOf({".#.", "###", ".#."}));
    // The seed (1, 0) queues (1, 1) alone; that cell then adds (1, 2) above, finds its lower
    // neighbour already taken, and adds (0, 1) and (2, 1).
    EXPECT_EQ(plus[0], (std::vector<Vector3Int>{{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {0, 1, 0}, {2, 1, 0}}));
    EXPECT_TRUE(G::FindIslands({}).empty());
}

// Empty cells connect through corners as well as sides, while island cells connect through sides
// only. A ring broken at one corner thus has an inside that belongs to the exterior.
TEST(TileIslands, ExteriorReachesPocketsThroughDiagonalGapsButNotHoles) {
    // The pocket of the first ring opens to the outside at its top-left corner only diagonally.
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool insideIsExterior;
    };
    const Case cases[] = {
        {"closed ring", {"####", "#..#", "#..#", "####"}, false},
        {"corner-to-corner gap", {".###", "#..#", "#..#", "####"}, true},
        {"side gap", {"##.#", "#..#", "#..#", "####"}, true},
    };
    for (const Case& c : cases) {
        auto cells = CellsOf(c.rows);
        // The mask starts at (-1, -1) and is 6 x 6, which puts an empty margin of one cell around
        // the 4 x 4 art so that the fill can run right round it. Marks are stored row by row: cell
        // (0, 0) is at index 1 * 6 + 1 = 7.
        CellMask occupied{-1, -1, 6, 6, std::vector<uint8_t>(36, 0)};
        for (Vector3Int v : cells) occupied.marks[static_cast<size_t>(v.y + 1) * 6 + (v.x + 1)] = 1;
        CellMask ext = G::FloodFillExteriorEmpty(occupied, -1, -1, 4, 4);
        // The pocket spans (1, 1) to (2, 2). In the corner case the fill enters from the empty
        // cell (0, 3) diagonally to (1, 2), then reaches both probes.
        EXPECT_EQ(ext.Contains(1, 1), c.insideIsExterior) << c.name;
        EXPECT_EQ(ext.Contains(2, 2), c.insideIsExterior) << c.name;
        EXPECT_TRUE(ext.Contains(-1, -1) && ext.Contains(4, 4)) << c.name;
        EXPECT_FALSE(ext.Contains(0, 0)) << c.name << ": island cells are never exterior";
    }
}

TEST(TileOutline, EdgeCasesOfTheTrace) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Loop expected;  // normalised, counter-clockwise from the smallest vertex; simplified below
    };
    const Case cases[] = {
        {"single cell", {"#"}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"ring with its hole filled", {"###", "#.#", "###"}, {{0, 0}, {3, 0}, {3, 3}, {0, 3}}},
        {"bar", {"####"}, {{0, 0}, {4, 0}, {4, 1}, {0, 1}}},
        {"L", {"#.", "##"}, {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
    };
    for (const Case& c : cases) {
        Loop raw = OutlineOf(c.rows);
        // Twice the signed area is positive for a counter-clockwise loop. The raw loop is tested,
        // so the winding is shown to come from the trace and not from the simplification.
        EXPECT_GT(G::SignedArea2X(raw), 0) << c.name;
        EXPECT_EQ(G::SimplifyCollinearGrid(raw), c.expected) << c.name << ": " << Describe(raw);
    }
}

TEST(TileOutline, RingOpenThroughACornerKeepsItsPocketOutside) {
    // The pocket counts as exterior, so the outline runs round it and encloses exactly the 11 cells.
    auto cells = CellsOf({".###", "#..#", "#..#", "####"});
    Loop raw = OutlineOf({".###", "#..#", "#..#", "####"});
    ASSERT_GT(raw.size(), 2u);
    // Eleven cells give a doubled area of 22. Had the four pocket cells been filled like a closed
    // hole, the result would be 30.
    EXPECT_EQ(G::SignedArea2X(raw), 2 * static_cast<int64_t>(cells.size())) << Describe(raw);
    EXPECT_EQ(raw.front(), (Vector2Int{0, 0}));
}

// A trace that reaches the limit returns an empty loop, not a partial outline. Length 1023 has
// 2048 unit edges and still closes; length 1024 has 2050 and does not.
TEST(TileOutline, TraceStopsAtTheSafetyLimit) {
    struct Case {
        int length;  // a 1-cell-high bar: 2 * length + 2 unit edges
        bool closes;
    };
    for (Case c : {Case{1023, true}, Case{1024, false}, Case{1500, false}}) {
        std::vector<Vector3Int> bar;
        for (int x = 0; x < c.length; ++x) bar.push_back({x, 0, 0});
        // A fresh capture for each length keeps the warning count below to a single trace.
        LogCapture log;
        Loop outline = G::BuildBoundaryLoopGrid(bar, "Generator");
        EXPECT_EQ(!outline.empty(), c.closes) << c.length;
        EXPECT_EQ(log.Contains("Boundary loop tracing hit safety limit.", LogLevel::Warning), !c.closes) << c.length;
        if (!c.closes) {
            EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one warning per trace that reaches the limit";
        }
    }
}

TEST(TileOutline, TurnScoresAreaAndNormalisation) {
    struct Turn {
        Vector2Int in, out;
        int score;
    };
    // The score grows as the turn swings from left to right: coming in along (1, 0), left is 0,
    // straight on 1, right 2 and a reversal 3. An incoming direction of zero scores like a
    // reversal.
    for (Turn t : {Turn{{1, 0}, {0, 1}, 0}, Turn{{1, 0}, {1, 0}, 1}, Turn{{1, 0}, {0, -1}, 2}, Turn{{1, 0}, {-1, 0}, 3},
                   Turn{{0, 0}, {1, 0}, 3}})
        EXPECT_EQ(G::GetTurnPreferenceScore(t.in, t.out), t.score) << t.in.x << "," << t.in.y << " -> " << t.out.x << "," << t.out.y;

    // A 3 x 2 rectangle listed clockwise: area 6, doubled and negative, gives -12.
    Loop cw = {{2, 2}, {2, 4}, {5, 4}, {5, 2}};
    EXPECT_EQ(G::SignedArea2X(cw), -12);
    // The flag selects the winding, false for counter-clockwise and true for clockwise. Both
    // results start at the smallest vertex, (2, 2).
    EXPECT_EQ(G::NormalizeLoop(cw, false), (Loop{{2, 2}, {5, 2}, {5, 4}, {2, 4}}));
    EXPECT_EQ(G::NormalizeLoop(cw, true), (Loop{{2, 2}, {2, 4}, {5, 4}, {5, 2}}));
    EXPECT_EQ(G::NormalizeLoop({{3, 1}, {0, 0}}, false), (Loop{{3, 1}, {0, 0}})) << "two points stay as they are";
}

// A vertex is dropped when the path continues through it in the same direction, and the test wraps
// round the end: (0, 1) goes because it lies between the last corner (0, 2) and the first (0, 0).
// At (3, 0) in the reversal case the path goes +3 and then -2 along x, so the point stays although
// its neighbours share its line.
TEST(TileOutline, CollinearSimplification) {
    struct Case {
        const char* name;
        Loop in, out;
    };
    const Case cases[] = {
        {"straight runs merge", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"a repeated corner keeps one copy", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"a repeat on a straight run goes with the run", {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}},
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"reversal stays", {{0, 0}, {3, 0}, {1, 0}, {1, 2}}, {{0, 0}, {3, 0}, {1, 0}, {1, 2}}},
        {"diagonal run merges", {{0, 0}, {1, 1}, {2, 2}, {0, 2}}, {{0, 0}, {2, 2}, {0, 2}}},
        {"two points untouched", {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(G::SimplifyCollinearGrid(c.in), c.out) << c.name;
}

TEST(TileOutline, StaircasesBecomeDiagonals) {
    struct Case {
        const char* name;
        Loop in, out;
        // The fewest alternating unit steps that are turned into a diagonal. At 3, an ordinary
        // corner, which is a run of 2, stays square.
        int minimum = 3;
    };
    // Each pair of steps in a run becomes one diagonal step. In the staircase of 3, the six steps
    // left and down from (3, 3) become a single edge to (0, 0). In the split case the same six
    // steps are cut by the first point (1, 2) into two runs of three, each giving a diagonal and a
    // single step. The staircase of 2 has a run of four, too short for a minimum of 5.
    const Case cases[] = {
        {"single cell stays square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"2 x 2 block: runs of 2 stay square corners", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        // Staircase of 2: left, down, left, down from (2, 2) is one 45-degree edge.
        {"staircase of 2", {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}, {{0, 0}, {2, 0}, {2, 2}}},
        {"staircase of 3", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}, {{0, 0}, {3, 0}, {3, 3}}},
        // Right, up, right: one diagonal step and one step right.
        {"odd run keeps its last step", {{0, 0}, {1, 0}, {1, 1}, {3, 1}, {3, 3}, {0, 3}}, {{0, 0}, {1, 1}, {3, 1}, {3, 3}, {0, 3}}},
        // Starting inside a staircase: the steps do not wrap, so the run splits at the first point.
        {"split at the first point", {{1, 2}, {1, 1}, {0, 1}, {0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 2}},
         {{1, 2}, {0, 1}, {0, 0}, {3, 0}, {3, 3}, {2, 2}}},
        {"a longer minimum keeps the staircase", {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {0, 1}},
         {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(G::MakeOctalinear(c.in, c.minimum), c.out) << c.name << ": " << Describe(G::MakeOctalinear(c.in, c.minimum));

    // A traced plus sign: four odd runs, each a diagonal and one step; the run that would cross the
    // first point (down into it, then right and down out of it) is split there.
    Loop plus = OutlineOf({".#.", "###", ".#."});
    // The smallest vertex is found by x before y, so (0, 1) comes ahead of (1, 0).
    EXPECT_EQ(plus.front(), (Vector2Int{0, 1}));
    EXPECT_EQ(G::MakeOctalinear(plus, 3), (Loop{{0, 1}, {1, 0}, {2, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 2}}))
        << Describe(G::MakeOctalinear(plus, 3));

    // A slanted edge gives no steps and is logged.
    LogCapture log;
    // The edge from (2, 0) to (0, 2) changes both coordinates, so it cannot be split into unit
    // steps along one axis.
    G::ExpandToUnitSteps({{0, 0}, {2, 0}, {0, 2}});
    EXPECT_TRUE(log.Contains("Boundary contains non-axis-aligned edge before octalinearization.", LogLevel::Warning));
}

TEST(TileOutline, AlternatingRunsAndStepHelpers) {
    std::vector<Vector2Int> steps = {{1, 0}, {0, 1}, {1, 0}, {0, 1}, {0, 1}};
    int length = 0;
    Vector2Int d1, d2;
    // The run takes right, up, right, up and ends at the second up in a row, where right was due.
    // The two directions returned are its first two steps.
    EXPECT_TRUE(G::TryGetAlternatingRun(steps, 0, 3, length, d1, d2));
    EXPECT_EQ(length, 4);
    EXPECT_EQ(d1, (Vector2Int{1, 0}));
    EXPECT_EQ(d2, (Vector2Int{0, 1}));
    EXPECT_FALSE(G::TryGetAlternatingRun(steps, 3, 3, length, d1, d2)) << "up, up is no alternation";
    EXPECT_FALSE(G::TryGetAlternatingRun(steps, 4, 3, length, d1, d2)) << "the run needs a second step";
    // Both conditions are needed: opposite directions share an axis, and (1, 1) is perpendicular
    // to neither axis and not cardinal.
    EXPECT_FALSE(G::AreOrthogonalCardinal({1, 0}, {-1, 0}));
    EXPECT_FALSE(G::AreOrthogonalCardinal({1, 1}, {0, 1}));
    Loop list = {{0, 0}};
    G::AddIfDifferent(list, {0, 0});
    G::AddIfDifferent(list, {1, 0});
    EXPECT_EQ(list.size(), 2u);
    // Edges are ordered by their start, x before y, so (0, 5) precedes (1, 0). With equal starts
    // the end decides in the same way, (1, 1) before (2, 0).
    EXPECT_LT(G::CompareEdge({{0, 5}, {1, 5}}, {{1, 0}, {1, 1}}), 0);
    EXPECT_LT(G::CompareEdge({{1, 0}, {1, 1}}, {{1, 0}, {2, 0}}), 0);
}

}  // namespace vask::test
