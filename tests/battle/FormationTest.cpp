// Formation layouts: role anchors, grids and column caps, the stretch to the deploy zone, the enemy
// shift above the zone, the reserve line and the clamp of the player's positions into the zone.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "battle/BattleFormation.h"
#include "campaign/CampaignTestSupport.h"

namespace vask::test {
namespace {

using namespace BattleFormation;
using Relationships::RelationshipType;

// Calls the formation functions directly with small rosters and zones made by hand, so each
// expected position can be worked out on paper. A layout gives one offset for each roster entry,
// in roster order; those offsets are stretched to the deploy zone, turned round for the player,
// shifted above the zone for the enemy and at last added to an anchor to give a spawn position.
// The front of an unturned formation points to lower y. The fixture supplies default settings and
// a fake campaign manager with a class object for each unit class.
class FormationTest : public ::testing::Test {
protected:
    FormationTest() {
        // The manager gets plain pointers; the map in the fixture owns the class objects and keeps
        // them alive through the test.
        for (UnitClass c : AllUnitClasses) {
            classes[c] = std::make_unique<UnitClassSO>();
            gm.classes[c] = classes[c].get();
        }
    }
    // A roster in the given order, one entry per class listed.
    static BattleRosterSnapshot Roster(std::vector<std::pair<UnitClass, int>> groups) {
        // Each soldier becomes an entry of its own with a count of 1, so {Warrior, 4}, {Knight, 2}
        // gives six entries, with the knights at index 4 and 5. The tests use these positions to
        // find a soldier's offset.
        std::vector<BattleRosterSpawnEntry> entries;
        for (auto [c, n] : groups)
            for (int i = 0; i < n; ++i) {
                auto u = std::make_shared<GarrisonUnit>();
                u->unitCount = 1;
                u->unitClassEnum = c;
                entries.emplace_back(u, BattleUnitOrigin{"g", 0, i});
            }
        return BattleRosterSnapshot(std::move(entries));
    }
    // Takes full sizes, while the bounds reach half as far each way: Zone(20, 10) runs from -10 to
    // 10 in x and from -5 to 5 in y.
    static Bounds Zone(float width, float height = 10, Vector3 centre = {0, 0, 0}) {
        return Bounds(centre, {width, height, 0});
    }
    FakeCampaignManager gm;
    std::map<UnitClass, std::unique_ptr<UnitClassSO>> classes;
    BattleFormationSettings s;
};

TEST_F(FormationTest, NineWarriorsFormASquareThenStretchToTheZone) {
    auto roster = Roster({{UnitClass::Warrior, 9}});
    auto raw = BuildClassFormationOffsets(s, std::nullopt, &roster, false, BattleFormationLayout::StandardLine);
    ASSERT_EQ(raw.size(), 9u);
    // A 3 x 3 block of 1.2 around the front anchor (0, -0.18 x 4), row 0 at the front (lowest y).
    EXPECT_NEAR(raw[0].x, -1.2f, 1e-4);
    // The front row is one cell of 1.2 ahead of the anchor, at -1.92. Entries fill a row before
    // the next begins, so entry 4 is the centre and entry 8 the far corner.
    EXPECT_NEAR(raw[0].y, -0.72f - 1.2f, 1e-4);
    EXPECT_NEAR(raw[4].x, 0, 1e-4);
    EXPECT_NEAR(raw[4].y, -0.72f, 1e-4);
    EXPECT_NEAR(raw[8].x, 1.2f, 1e-4);

    std::optional<Bounds> zone = Zone(30);
    // 30 / 1.2 = 25 cells fit side by side.
    EXPECT_EQ(MaxFormationColumnsFromDeployWidth(s, zone), 25);
    auto wide = BuildClassFormationOffsets(s, zone, &roster, false, BattleFormationLayout::StandardLine);
    EXPECT_NEAR(wide[8].x - wide[0].x, 25.5f, 1e-3);  // 85% of the zone's width
    // Only x is stretched, from 2.4 units to 25.5; the rows keep their depth.
    EXPECT_NEAR(wide[0].y, raw[0].y, 1e-4);
    // The player's formation is the same turned half a turn.
    auto mine = BuildClassFormationOffsets(s, zone, &roster, true, BattleFormationLayout::StandardLine);
    // Half a turn changes the sign of both x and y, so the front faces the other way and left and
    // right change places too.
    EXPECT_NEAR(mine[0].x, -wide[0].x, 1e-4);
    EXPECT_NEAR(mine[0].y, -wide[0].y, 1e-4);
    // A formation already wider than the zone's share is never narrowed.
    std::vector<Vector3> broad{{-20, 0, 0}, {20, 0, 0}};
    // These two stand 40 apart, more than the 25.5 units the zone asks for, so they stay where
    // they are.
    EXPECT_EQ(StretchFormationToDeployWidth(s, zone, broad)[1].x, 20);
    EXPECT_TRUE(BuildClassFormationOffsets(s, zone, BattleRosterSnapshot::Empty().get(), false,
                                           BattleFormationLayout::Wedge)
                    .empty());
}

TEST_F(FormationTest, ClassesTakeTheirLayoutPlaces) {
    // The anchors in the table are multiples of these two spacings: {1.05, -0.32} means 1.05 x 6 =
    // 6.3 to the right and 0.32 x 4 = 1.28 to the front.
    const float gx = 6, gy = 4;
    struct Case {
        const char* name;
        BattleFormationLayout layout;
        std::vector<std::pair<UnitClass, int>> roster;
        int index;       // the entry whose block centre is checked
        Vector2 anchor;  // in units of gx, gy
    };
    const Case cases[] = {
        {"ranged core: warriors left of centre", BattleFormationLayout::RangedCore,
         {{UnitClass::Warrior, 4}, {UnitClass::Knight, 2}}, 0, {-0.52f, -0.15f}},
        {"ranged core: knights right of centre", BattleFormationLayout::RangedCore,
         {{UnitClass::Warrior, 4}, {UnitClass::Knight, 2}}, 4, {0.52f, -0.15f}},
        {"refused right: cavalry all on the right", BattleFormationLayout::RefusedRight, {{UnitClass::Cavalry, 6}}, 0,
         {1.05f, -0.32f}},
        {"refused left: cavalry all on the left", BattleFormationLayout::RefusedLeft, {{UnitClass::Cavalry, 6}}, 5,
         {-1.05f, -0.32f}},
        {"standard line: archers behind", BattleFormationLayout::StandardLine, {{UnitClass::Archer, 1}}, 0,
         {0, 1.05f}},
        {"standard line: knights ahead", BattleFormationLayout::StandardLine, {{UnitClass::Knight, 1}}, 0, {0, -1}},
        {"wedge: lone cavalry on the left wing", BattleFormationLayout::Wedge, {{UnitClass::Cavalry, 1}}, 0,
         {-0.95f, 0.15f}},
        {"hollow horns: second warrior in the right horn", BattleFormationLayout::HollowHorns,
         {{UnitClass::Warrior, 1}, {UnitClass::Warrior, 1}}, 1, {0.82f, -0.34f}},
    };
    for (const Case& c : cases) {
        auto roster = Roster(c.roster);
        auto offsets = BuildClassFormationOffsets(s, std::nullopt, &roster, false, c.layout);
        // Average the block that holds the entry: every entry of the same class and side.
        Vector3 sum;
        int n = 0;
        for (size_t i = 0; i < offsets.size(); ++i) {
            bool sameClass = roster.entries()[i].Unit->unitClassEnum == roster.entries()[c.index].Unit->unitClassEnum;
            // Hollow horns splits one class between left and right, so only soldiers on the same
            // side of x = 0 form a block there. In the other layouts a block may reach across the
            // centre line, and the sign of x must not divide it.
            bool sameSide = (offsets[i].x < 0) == (offsets[c.index].x < 0) || c.layout != BattleFormationLayout::HollowHorns;
            if (sameClass && sameSide) {
                sum = sum + offsets[i];
                ++n;
            }
        }
        // The soldiers are spread evenly around their anchor, so their average gives the anchor
        // back however many columns the block has.
        EXPECT_NEAR(sum.x / n, c.anchor.x * gx, 1e-3) << c.name;
        EXPECT_NEAR(sum.y / n, c.anchor.y * gy, 1e-3) << c.name;
    }
    // Refused right: six cavalry in three columns at cell 1.2 x 1.03.
    auto cav = Roster({{UnitClass::Cavalry, 6}});
    auto offsets = BuildClassFormationOffsets(s, std::nullopt, &cav, false, BattleFormationLayout::RefusedRight);
    std::set<int> columns;
    // Rounded to hundredths, so that tiny float differences within a column do not count as
    // further columns.
    for (auto& o : offsets) columns.insert(static_cast<int>(std::lround(o.x * 100)));
    EXPECT_EQ(columns.size(), 3u);
    EXPECT_NEAR(offsets[1].x - offsets[0].x, 1.2f * 1.03f, 1e-4);
}

// Tests the helpers that number soldiers before they are placed: the split into two horns, the
// shared count of melee roles and the choice of column count.
TEST_F(FormationTest, HornSplitMeleeMergeAndColumns) {
    using R = ClassFormationRoleKind;
    std::vector<R> roles(5, R::Front);
    std::vector<int> side, slot;
    int left = 0, right = 0;
    // Soldiers are dealt out in turn, left first: 0, 2 and 4 go left into slots 0, 1 and 2, and 1
    // and 3 go right into slots 0 and 1. With an odd number the left horn gets the extra one.
    BuildHollowHornSplit(BattleFormationLayout::HollowHorns, roles, R::Front, side, slot, left, right);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 2);
    EXPECT_EQ(side, (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(slot, (std::vector<int>{0, 0, 1, 1, 2}));
    // The vectors and counts still hold the first split here, so this shows that a layout without
    // horns clears them.
    BuildHollowHornSplit(BattleFormationLayout::Wedge, roles, R::Front, side, slot, left, right);
    EXPECT_TRUE(side.empty());
    EXPECT_EQ(left + right, 0);

    std::vector<int> ordinal;
    int total = 0;
    // In this layout front and heavy soldiers are numbered together as one block, giving 0 and 1;
    // the other roles get -1 and are not in the total.
    BuildMeleeMergeData(BattleFormationLayout::MixedShockLine, {R::Front, R::Rear, R::Heavy, R::Wing}, ordinal, total);
    EXPECT_EQ(ordinal, (std::vector<int>{0, -1, 1, -1}));
    EXPECT_EQ(total, 2);

    struct Case {
        int fallback, regionTotal, maxCols, deployCols, expected;
    };
    // Nine soldiers make a square, so 3 columns, and a preferred count of 4 is taken as it is.
    // Squares of 100 and 400 would need 10 and 20 columns; they end at the deploy width of 6 and
    // 12, above the caps of 5 and 8. An empty group still gets 1 column, so nothing later divides
    // by zero.
    for (const Case& c : {Case{0, 9, 8, 25, 3}, Case{4, 100, 5, 25, 4}, Case{0, 100, 5, 6, 6},
                          Case{0, 400, 8, 12, 12}, Case{0, 0, 8, 12, 1}}) {
        EXPECT_EQ(FormationPreferredColsForSlot(c.fallback, c.regionTotal, c.maxCols, c.deployCols), c.expected)
            << c.regionTotal << " in cap " << c.maxCols;
    }
    // A preferred column count makes even 100 archers four wide.
    s.formationPreferredColumns = 4;
    auto archers = Roster({{UnitClass::Archer, 100}});
    auto offsets = BuildClassFormationOffsets(s, std::nullopt, &archers, false, BattleFormationLayout::StandardLine);
    // With four columns entry 4 opens the second row: the same x as entry 0, one cell further
    // back.
    EXPECT_NEAR(offsets[4].x, offsets[0].x, 1e-4);
    EXPECT_NEAR(offsets[4].y - offsets[0].y, 1.2f, 1e-4);

    EXPECT_EQ(MaxPreferredColumnsForFormation(BattleFormationLayout::MixedShockLine, R::Heavy), 11);
    EXPECT_EQ(MaxPreferredColumnsForFormation(BattleFormationLayout::RangedCore, R::Rear), 11);
    EXPECT_EQ(MaxPreferredColumnsForFormation(BattleFormationLayout::LooseOrder, R::Wing), 5);
    EXPECT_EQ(MaxPreferredColumnsForFormation(BattleFormationLayout::Wedge, R::Wing), 4);
}

TEST_F(FormationTest, RolledLayoutsAreReproducibleAndCoverEveryLayout) {
    std::set<int> seen;
    // The salt alone decides the layout, so the same salt gives the same answer again. 200 salts
    // are enough to meet all eight layouts.
    for (int salt = 0; salt < 200; ++salt) {
        BattleFormationLayout a = RollFormationLayout(salt);
        EXPECT_EQ(a, RollFormationLayout(salt));
        seen.insert(static_cast<int>(a));
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_EQ(ResolveFormationRoleKind(UnitClass::Pikeman), ClassFormationRoleKind::Front);
    EXPECT_EQ(ResolveFormationRoleKind(UnitClass::Cavalry), ClassFormationRoleKind::Wing);
}

TEST_F(FormationTest, EnemyShiftReserveLineAndClampedAllies) {
    std::optional<Bounds> zone = Zone(20, 10);  // top at y = 5
    std::optional<Vector3> anchor = Vector3{0, 6, 0};
    std::vector<Vector3> offsets{{-1, -2, 0}, {1, 0, 0}};
    // Lowest row at 4 must come up to 5 + 1.2.
    Vector3 shift = CalculateEnemyFormationWorldShift(s, zone, anchor, offsets);
    EXPECT_NEAR(shift.y, 2.2f, 1e-5);
    // Already more than a cell above the zone: not moved.
    EXPECT_EQ(CalculateEnemyFormationWorldShift(s, zone, Vector3{0, 20, 0}, offsets).y, 0);
    // Without a zone there is no edge to stay clear of, so nothing is moved.
    EXPECT_EQ(CalculateEnemyFormationWorldShift(s, std::nullopt, anchor, offsets).y, 0);

    // Each enemy slot has its own index as x, so the x of a result tells which slot was used. The
    // one ally slot lies far below the zone to force the clamp.
    std::vector<Vector3> enemySlots(100), allySlots{{0, -50, 0}};
    for (int i = 0; i < 100; ++i) enemySlots[i] = {static_cast<float>(i), 0, 0};
    // The placement only points to the settings and the offset lists, so they have to live as long
    // as it is used.
    SpawnPlacement p;
    p.settings = &s;
    p.deployZone = zone;
    p.enemyAnchor = Vector3{0, 30, 0};
    p.allyAnchor = Vector3{3, -3, 5};
    p.otherAnchor = Vector3{7, 7, 0};
    p.enemyOffsets = &enemySlots;
    p.allyOffsets = &allySlots;
    p.enemyShift = {0, 1, 0};
    struct Case {
        const char* name;
        RelationshipType relation;
        int index;
        Vector3 expected;
    };
    // A position is anchor + slot + shift: enemy 50 stands at (0 + 50, 30 + 0 + 1). Past the last
    // slot the index wraps, 150 to slot 50, and the row moves 8 further back, to 39. The ally's y
    // of -3 - 50 = -53 is clamped to the zone's lower edge at -5, and its z of 5 to 0. The neutral
    // side uses neither slots nor clamp.
    const Case cases[] = {
        {"enemy slot", RelationshipType::Enemy, 50, {50, 31, 0}},
        {"enemy on the reserve line", RelationshipType::Enemy, 100, {0, 39, 0}},
        {"enemy 150th on slot 50", RelationshipType::Enemy, 150, {50, 39, 0}},
        {"ally clamped into the zone", RelationshipType::Ally, 0, {3, -5, 0}},
        {"ally reserve also clamped", RelationshipType::Ally, 1, {3, -5, 0}},
        {"other side: plain grid", RelationshipType::Neutral, 0, {7, 7, 0}},
    };
    for (const Case& c : cases) {
        Vector3 got = GetSpawnWorldPositionForBatch(p, c.relation, c.index);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4) << c.name;
        EXPECT_NEAR(got.z, c.expected.z, 1e-4) << c.name;
    }
    // No slots at all: the plain grid around the anchor.
    std::vector<Vector3> none;
    p.enemyOffsets = &none;
    Vector3 grid = GetSpawnWorldPositionForBatch(p, RelationshipType::Enemy, 3);
    // Soldier 3 is placed as the last of a grid of four, and the enemy shift still counts: 30 + 1
    // = 31.
    Vector3 expect = Vector3{0, 31, 0} + FormationGridOffset(3, 4, 1.2f, 0);
    EXPECT_NEAR(grid.x, expect.x, 1e-4);
    EXPECT_NEAR(grid.y, expect.y, 1e-4);
    p.enemyAnchor.reset();
    // Without an anchor the result is the origin; the shift of 1 is not added.
    EXPECT_EQ(GetSpawnWorldPositionForBatch(p, RelationshipType::Enemy, 0).y, 0);

    // The deploy zone's inset and clamp.
    Bounds inset = InsetDeployZone(Bounds({0, 0, 0}, {10, 0.006f, 2}), 0.5f);
    // The half width of 5 loses the inset of 0.5 on each side.
    EXPECT_NEAR(inset.extents.x, 4.5f, 1e-5);
    EXPECT_NEAR(inset.extents.y, 0.003f, 1e-6);  // already narrower than 0.01: keeps its size
    // Each axis is clamped on its own. The zone has no depth, so any z ends at its centre, 0.
    Vector3 clamped = ClampToZone(zone, {50, -50, 9});
    EXPECT_EQ(clamped.x, 10);
    EXPECT_EQ(clamped.y, -5);
    EXPECT_EQ(clamped.z, 0);
}

}  // namespace
}  // namespace vask::test
