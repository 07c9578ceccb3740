// The formation layouts, their grids and the spawn positions derived from them.
#include "battle/BattleFormation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/math/Random.h"

namespace vask::BattleFormation {

using Relationships::RelationshipType;
using Bucket = ClassFormationSpatialBucket;
using Role = ClassFormationRoleKind;

namespace {

// Layout tables give anchors in units of group spacing, so x and y are scaled separately here. For
// example, x = -0.82 with gx = 5 puts a group 4.1 to the left.
Vector3 At(float x, float y, float gx, float gy) { return {x * gx, y * gy, 0}; }

}  // namespace

// The generator is local and seeded from the salt alone, so the roll neither reads nor disturbs
// other random state. Going through uint32_t keeps a negative salt from being sign-extended into
// the 64-bit seed.
BattleFormationLayout RollFormationLayout(int salt) {
    Random generator(static_cast<uint64_t>(static_cast<uint32_t>(salt)));
    return static_cast<BattleFormationLayout>(generator.Range(0, BattleFormationLayoutCount));
}

// A class without its own case stands in the Front role, so a newly added unit class still gets a
// place.
ClassFormationRoleKind ResolveFormationRoleKind(UnitClass unitClass) {
    switch (unitClass) {
        case UnitClass::Knight: return Role::Heavy;
        case UnitClass::Cavalry: return Role::Wing;
        case UnitClass::Archer: return Role::Rear;
        default: return Role::Front;
    }
}

// Applies only to the cell spacing inside a group. The distance between groups and the column
// count taken from the zone's width use the unscaled settings.
float FormationCellSpacingMultiplier(BattleFormationLayout layout) {
    switch (layout) {
        case BattleFormationLayout::RefusedLeft:
        case BattleFormationLayout::RefusedRight: return 1.03f;
        case BattleFormationLayout::Wedge: return 1.02f;
        case BattleFormationLayout::LooseOrder: return 1.1f;
        default: return 1.0f;
    }
}

WingDeploymentStyle WingDeploymentStyleForLayout(BattleFormationLayout layout) {
    if (layout == BattleFormationLayout::RefusedLeft) return WingDeploymentStyle::AllOnLeft;
    if (layout == BattleFormationLayout::RefusedRight) return WingDeploymentStyle::AllOnRight;
    return WingDeploymentStyle::AlternateHalves;
}

// A soft cap: FormationPreferredColsForSlot raises it to the zone's column count when that is
// larger, and ignores it when the settings fix a column number. BuildClassFormationOffsets sets
// its own caps for Front and Heavy in MixedShockLine, HollowHorns and RangedCore, so a change to
// those values must be made there too.
int MaxPreferredColumnsForFormation(BattleFormationLayout layout, ClassFormationRoleKind role) {
    struct Caps {
        int front, heavy, rear, wing;
    };
    Caps caps{8, 6, 5, 4};
    switch (layout) {
        case BattleFormationLayout::MixedShockLine: caps = {11, 11, 5, 4}; break;
        case BattleFormationLayout::RangedCore: caps = {7, 7, 11, 4}; break;
        case BattleFormationLayout::RefusedLeft:
        case BattleFormationLayout::RefusedRight: caps = {8, 6, 5, 6}; break;
        case BattleFormationLayout::LooseOrder: caps = {8, 6, 5, 5}; break;
        default: break;
    }
    switch (role) {
        case Role::Front: return caps.front;
        case Role::Heavy: return caps.heavy;
        case Role::Rear: return caps.rear;
        case Role::Wing: return caps.wing;
    }
    return caps.front;
}

// Before mirroring, y grows towards the rear: heavies lead at -1, Front follows at -0.18 and Rear
// stands at 1.05. The other layout tables use the same direction.
Vector3 FormationBucketOffsetsStandardLine(Bucket bucket, float gx, float gy) {
    switch (bucket) {
        case Bucket::Front: return At(0, -0.18f, gx, gy);
        case Bucket::HeavyCenter: return At(0, -1, gx, gy);
        case Bucket::Rear: return At(0, 1.05f, gx, gy);
        case Bucket::WingLeft: return At(-0.82f, -0.28f, gx, gy);
        case Bucket::WingRight: return At(0.82f, -0.28f, gx, gy);
    }
    return {};
}

// Heavies form the tip at -0.95, and the wings sit at +0.15, behind Front at -0.42, which gives
// the sloping sides.
Vector3 FormationBucketOffsetsWedge(Bucket bucket, float gx, float gy) {
    switch (bucket) {
        case Bucket::Front: return At(0, -0.42f, gx, gy);
        case Bucket::HeavyCenter: return At(0, -0.95f, gx, gy);
        case Bucket::Rear: return At(0, 1, gx, gy);
        case Bucket::WingLeft: return At(-0.95f, 0.15f, gx, gy);
        case Bucket::WingRight: return At(0.95f, 0.15f, gx, gy);
    }
    return {};
}

Vector3 FormationBucketOffsetsLooseOrder(Bucket bucket, float gx, float gy) {
    switch (bucket) {
        case Bucket::Front: return At(0, -0.19f, gx, gy);
        case Bucket::HeavyCenter: return At(0, -1.02f, gx, gy);
        case Bucket::Rear: return At(0, 1.1f, gx, gy);
        case Bucket::WingLeft: return At(-1, -0.31f, gx, gy);
        case Bucket::WingRight: return At(1, -0.31f, gx, gy);
    }
    return {};
}

// With the strong side on the left, the wing goes out to -1.05 while the centre groups shift
// slightly right, Front by 0.12. The wing units themselves are all sent to one side by
// WingDeploymentStyleForLayout.
Vector3 FormationBucketOffsetsRefusedFlank(Bucket bucket, float gx, float gy, bool strongOnLeft) {
    // Built for the strong side on the left; the other flank is its mirror image in x.
    if (!strongOnLeft && bucket == Bucket::WingLeft) bucket = Bucket::WingRight;
    else if (!strongOnLeft && bucket == Bucket::WingRight) bucket = Bucket::WingLeft;
    Vector3 v;
    switch (bucket) {
        case Bucket::Front: v = At(0.12f, -0.18f, gx, gy); break;
        case Bucket::HeavyCenter: v = At(0.08f, -1, gx, gy); break;
        case Bucket::Rear: v = At(0.05f, 1.05f, gx, gy); break;
        case Bucket::WingLeft: v = At(-1.05f, -0.32f, gx, gy); break;
        case Bucket::WingRight: v = At(1.05f, -0.32f, gx, gy); break;
    }
    // The bucket swap above and this sign change belong together. For a strong right, WingRight is
    // looked up as WingLeft at -1.05 and negated to +1.05, so it stays on the right while the
    // centre shifts left. With only one of the two, the wings would change sides.
    if (!strongOnLeft) v.x = -v.x;
    return v;
}

// The role picks the position and the bucket only the side, with every bucket except WingLeft
// counting as right. Front and Heavy therefore need a wing bucket from the caller, while Rear
// stays in the middle whatever its bucket.
Vector3 FormationBucketOffsetsHollowHorns(Bucket bucket, Role role, float gx, float gy) {
    float side = bucket == Bucket::WingLeft ? -1.0f : 1.0f;
    switch (role) {
        case Role::Front: return At(0.82f * side, -0.34f, gx, gy);
        case Role::Heavy: return At(0.82f * side, -0.48f, gx, gy);
        case Role::Rear: return At(0, 1.06f, gx, gy);
        case Role::Wing: return At(1.1f * side, -0.26f, gx, gy);
    }
    return {};
}

// Front and Heavy split left and right by role, whatever their bucket, leaving the middle to Rear,
// which stands at 0.38 instead of about 1. Only the wings read the bucket.
Vector3 FormationBucketOffsetsRangedCore(Bucket bucket, Role role, float gx, float gy) {
    switch (role) {
        case Role::Front: return At(-0.52f, -0.15f, gx, gy);
        case Role::Heavy: return At(0.52f, -0.15f, gx, gy);
        case Role::Rear: return At(0, 0.38f, gx, gy);
        case Role::Wing: return At(bucket == Bucket::WingLeft ? -1.05f : 1.05f, -0.27f, gx, gy);
    }
    return {};
}

// MixedShockLine uses the standard anchors through the default case; what sets it apart is the
// merging of Front and Heavy into one grid in BuildClassFormationOffsets.
Vector3 FormationAnchor(BattleFormationLayout layout, Bucket spatial, Role rk, float gx, float gy) {
    switch (layout) {
        case BattleFormationLayout::Wedge: return FormationBucketOffsetsWedge(spatial, gx, gy);
        case BattleFormationLayout::LooseOrder: return FormationBucketOffsetsLooseOrder(spatial, gx, gy);
        case BattleFormationLayout::RefusedLeft: return FormationBucketOffsetsRefusedFlank(spatial, gx, gy, true);
        case BattleFormationLayout::RefusedRight: return FormationBucketOffsetsRefusedFlank(spatial, gx, gy, false);
        case BattleFormationLayout::HollowHorns: return FormationBucketOffsetsHollowHorns(spatial, rk, gx, gy);
        case BattleFormationLayout::RangedCore: return FormationBucketOffsetsRangedCore(spatial, rk, gx, gy);
        default: return FormationBucketOffsetsStandardLine(spatial, gx, gy);
    }
}

// Fills row by row and centres the whole grid on zero, without centring a partly filled last row.
// With 5 units, spacing 1 and no preferred columns there are 3 columns and 2 rows: unit 0 lands at
// (-1, -0.5) and unit 4 at (0, 0.5). The index must not be negative.
Vector3 FormationGridOffset(int unitIndex, int totalUnits, float cellSpacing, int preferredColumns) {
    if (totalUnits <= 0 || cellSpacing <= 0) return {};
    int cols = preferredColumns > 0 ? preferredColumns
                                    : std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(totalUnits)))));
    int rows = std::max(1, static_cast<int>(std::ceil(static_cast<float>(totalUnits) / cols)));
    int col = unitIndex % cols;
    int row = unitIndex / cols;
    return {(col - (cols - 1) / 2.0f) * cellSpacing, (row - (rows - 1) / 2.0f) * cellSpacing, 0};
}

int FormationPreferredColsForSlot(int formationPreferredColumnsFallback, int regionTotal, int maxCols,
                                  int deployColumns) {
    // The larger of the role cap and the zone's columns: a wide zone lets a big region spread out.
    int cap = std::max(maxCols, deployColumns);
    // A fixed column count from the settings overrides both the role cap and the zone width.
    if (formationPreferredColumnsFallback > 0) return formationPreferredColumnsFallback;
    // Aims at a roughly square block, then applies the cap. For 30 units n is 6: with a role cap
    // of 5 and 12 zone columns the result is 6, with only 4 zone columns it is 5.
    int n = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(regionTotal))));
    if (n < 1) return 1;
    return std::min(n, cap);
}

// Without a zone it assumes 12 columns. The extents are half sizes, hence the doubling, and the
// 0.1 floor on the spacing prevents a division by zero. A zone 6 wide with 0.5 spacing gives 12.
int MaxFormationColumnsFromDeployWidth(const BattleFormationSettings& s, const std::optional<Bounds>& deployZone) {
    if (!deployZone) return 12;
    float width = deployZone->extents.x * 2;
    // The small allowance keeps a zone of exactly n cells at n columns despite float rounding.
    return std::max(1, static_cast<int>(std::floor(width / std::max(0.1f, s.formationCellSpacing) + 1e-4f)));
}

// Numbers Front and Heavy units in one shared roster-order sequence, so that both fill a single
// grid. Roles Front, Rear, Heavy give ordinals 0, -1, 1 and a total of 2. In other layouts the
// list stays empty and must not be indexed.
void BuildMeleeMergeData(BattleFormationLayout layout, const std::vector<Role>& roles, std::vector<int>& meleeOrdinal,
                         int& meleeTotal) {
    meleeOrdinal.clear();
    meleeTotal = 0;
    if (layout != BattleFormationLayout::MixedShockLine) return;
    meleeOrdinal.assign(roles.size(), -1);
    for (size_t i = 0; i < roles.size(); ++i)
        if (roles[i] == Role::Front || roles[i] == Role::Heavy) meleeOrdinal[i] = meleeTotal++;
}

// Deals the units of one role alternately to the left (0) and right (1) horn, with separate slot
// numbers per side. Five units give 3 left and 2 right. Units of other roles keep -1, and outside
// HollowHorns both lists stay empty. Each call starts on the left again, so an odd count puts the
// extra unit there.
void BuildHollowHornSplit(BattleFormationLayout layout, const std::vector<Role>& roles, Role onlyRole,
                          std::vector<int>& side, std::vector<int>& localSlot, int& totalLeft, int& totalRight) {
    side.clear();
    localSlot.clear();
    totalLeft = totalRight = 0;
    if (layout != BattleFormationLayout::HollowHorns) return;
    side.assign(roles.size(), -1);
    localSlot.assign(roles.size(), -1);
    bool nextLeft = true;
    for (size_t i = 0; i < roles.size(); ++i) {
        if (roles[i] != onlyRole) continue;
        side[i] = nextLeft ? 0 : 1;
        localSlot[i] = nextLeft ? totalLeft++ : totalRight++;
        nextLeft = !nextLeft;
    }
}

// Returns one offset from the army's anchor per roster entry, in roster order, so index i of the
// result belongs to entry i. A null or empty roster gives an empty list. Roles are counted first
// because centring a grid needs its final size before the first unit is placed.
std::vector<Vector3> BuildClassFormationOffsets(const BattleFormationSettings& s, const std::optional<Bounds>& deployZone,
                                                const BattleRosterSnapshot* snap, bool mirrorX,
                                                BattleFormationLayout layout) {
    int n = snap ? snap->TotalEntries() : 0;
    if (n <= 0) return {};
    // An entry that can't be read or has no unit keeps the Front role, so the indices still match
    // the roster.
    std::vector<Role> roles(n, Role::Front);
    for (int i = 0; i < n; ++i) {
        BattleRosterSpawnEntry e;
        if (snap->TryGetEntryAt(i, e) && e.Unit) roles[i] = ResolveFormationRoleKind(e.Unit->unitClassEnum);
    }
    int F = 0, H = 0, R = 0, W = 0;
    for (Role r : roles) {
        if (r == Role::Front) ++F;
        else if (r == Role::Heavy) ++H;
        else if (r == Role::Rear) ++R;
        else ++W;
    }
    std::vector<int> meleeOrdinal;
    int meleeTotal = 0;
    BuildMeleeMergeData(layout, roles, meleeOrdinal, meleeTotal);
    std::vector<int> frontSide, frontSlot, heavySide, heavySlot;
    int frontLeft = 0, frontRight = 0, heavyLeft = 0, heavyRight = 0;
    BuildHollowHornSplit(layout, roles, Role::Front, frontSide, frontSlot, frontLeft, frontRight);
    BuildHollowHornSplit(layout, roles, Role::Heavy, heavySide, heavySlot, heavyLeft, heavyRight);
    // The left half takes the odd unit because the alternation below starts on the left: 5 wings
    // make 3 left and 2 right. Changing the starting side means changing this rounding too.
    int wingLeftHalf = (W + 1) / 2;
    int wingRightHalf = W - wingLeftHalf;
    WingDeploymentStyle wingStyle = WingDeploymentStyleForLayout(layout);

    float c = s.formationCellSpacing * FormationCellSpacingMultiplier(layout);
    float gx = s.formationGroupSpacing.x * s.classFormationRoleSpread;
    float gy = s.formationGroupSpacing.y * s.classFormationRoleSpread;
    int deployCols = MaxFormationColumnsFromDeployWidth(s, deployZone);

    int frontCount = 0, heavyCount = 0, rearCount = 0, wingLeftCount = 0, wingRightCount = 0;
    bool nextWingLeft = true;
    std::vector<Vector3> offsets(n);
    for (int i = 0; i < n; ++i) {
        Role role = roles[i];
        Bucket bucket = Bucket::Front;
        // Slot is the unit's place within its group's grid and total is that grid's size. Both
        // must describe the same group, or the grid would be off centre.
        int slot = 0, total = 1, cap = MaxPreferredColumnsForFormation(layout, role);
        bool melee = role == Role::Front || role == Role::Heavy;
        if (layout == BattleFormationLayout::MixedShockLine && melee) {
            bucket = Bucket::Front;
            slot = meleeOrdinal[i];
            total = meleeTotal;
            cap = 11;
        } else if (layout == BattleFormationLayout::HollowHorns && melee) {
            // Front and Heavy keep separate grids on each horn, so side, slot and total all have
            // to come from the split of the unit's own role.
            bool front = role == Role::Front;
            int hornSide = front ? frontSide[i] : heavySide[i];
            bucket = hornSide == 0 ? Bucket::WingLeft : Bucket::WingRight;
            slot = front ? frontSlot[i] : heavySlot[i];
            total = front ? (hornSide == 0 ? frontLeft : frontRight) : (hornSide == 0 ? heavyLeft : heavyRight);
            cap = front ? 8 : 6;
        } else if (layout == BattleFormationLayout::RangedCore && melee) {
            bool front = role == Role::Front;
            bucket = front ? Bucket::WingLeft : Bucket::WingRight;
            slot = front ? frontCount++ : heavyCount++;
            total = front ? F : H;
            cap = 7;
        } else {
            switch (role) {
                case Role::Front:
                    bucket = Bucket::Front;
                    slot = frontCount++;
                    total = F;
                    break;
                case Role::Heavy:
                    bucket = Bucket::HeavyCenter;
                    slot = heavyCount++;
                    total = H;
                    break;
                case Role::Rear:
                    bucket = Bucket::Rear;
                    slot = rearCount++;
                    total = R;
                    break;
                case Role::Wing:
                    // With all wings on one side they share one grid, so the total is W and not a
                    // half.
                    if (wingStyle == WingDeploymentStyle::AllOnLeft) {
                        bucket = Bucket::WingLeft;
                        slot = wingLeftCount++;
                        total = W;
                    } else if (wingStyle == WingDeploymentStyle::AllOnRight) {
                        bucket = Bucket::WingRight;
                        slot = wingRightCount++;
                        total = W;
                    } else {
                        bucket = nextWingLeft ? Bucket::WingLeft : Bucket::WingRight;
                        slot = nextWingLeft ? wingLeftCount++ : wingRightCount++;
                        total = nextWingLeft ? wingLeftHalf : wingRightHalf;
                        // Flipped last, because bucket, slot and total above must all see the same
                        // side.
                        nextWingLeft = !nextWingLeft;
                    }
                    break;
            }
        }
        slot = std::max(0, slot);
        total = std::max(1, total);
        int cols = FormationPreferredColsForSlot(s.formationPreferredColumns, total, cap, deployCols);
        offsets[i] = FormationAnchor(layout, bucket, role, gx, gy) + FormationGridOffset(slot, total, c, cols);
        // Despite its name the flag negates y as well, a half turn about the anchor, so the army
        // faces the other way and its left wing ends up on the opposite side.
        if (mirrorX) {
            offsets[i].x = -offsets[i].x;
            offsets[i].y = -offsets[i].y;
        }
    }
    // Stretching has to wait until every unit is placed, since it measures the full span.
    return StretchFormationToDeployWidth(s, deployZone, std::move(offsets));
}

std::vector<Vector3> StretchFormationToDeployWidth(const BattleFormationSettings& s,
                                                   const std::optional<Bounds>& deployZone,
                                                   std::vector<Vector3> offsets) {
    if (offsets.size() < 2 || !deployZone) return offsets;
    float lo = offsets[0].x, hi = offsets[0].x;
    for (const Vector3& o : offsets) {
        lo = std::min(lo, o.x);
        hi = std::max(hi, o.x);
    }
    float width = hi - lo;
    // A single column has no width to scale, and dividing by it would blow up the factor.
    if (width <= 0.001f) return offsets;
    float factor = std::max(width, deployZone->extents.x * 2 * s.formationDeployWidthUsage) / width;
    if (factor > 1.001f)
        for (Vector3& o : offsets) o.x *= factor;
    return offsets;
}

// Moves the whole enemy formation up until its lowest unit is at least one cell above the zone's
// top edge, keeping its shape. With the top edge at 3, spacing 1 and the lowest unit at 2.5, the
// limit is 4 and the shift 1.5. A formation already higher up isn't pulled down.
Vector3 CalculateEnemyFormationWorldShift(const BattleFormationSettings& s, const std::optional<Bounds>& deployZone,
                                          const std::optional<Vector3>& enemyAnchor,
                                          const std::vector<Vector3>& enemyOffsets) {
    if (enemyOffsets.empty() || !deployZone || !enemyAnchor) return {};
    float lowest = enemyAnchor->y + enemyOffsets[0].y;
    for (const Vector3& o : enemyOffsets) lowest = std::min(lowest, enemyAnchor->y + o.y);
    float limit = deployZone->center.y + deployZone->extents.y + s.formationCellSpacing;
    if (lowest < limit) return {0, limit - lowest, 0};
    return {};
}

// Moves each side away from the other, enemies up and allies down. A setting of zero or less turns
// it off, and other relations get no offset.
Vector3 ReinforcementBacklineOffset(const BattleFormationSettings& s, RelationshipType relation) {
    if (s.reinforcementBacklineOffset <= 0) return {};
    if (relation == RelationshipType::Enemy) return {0, s.reinforcementBacklineOffset, 0};
    if (relation == RelationshipType::Ally) return {0, -s.reinforcementBacklineOffset, 0};
    return {};
}

Vector3 ClampToZone(const std::optional<Bounds>& zone, Vector3 p) {
    if (zone) {
        Vector3 lo = zone->min(), hi = zone->max();
        p.x = Mathf::Clamp(p.x, lo.x, hi.x);
        p.y = Mathf::Clamp(p.y, lo.y, hi.y);
    }
    // Flattened even when there is no zone to clamp to.
    p.z = 0;
    return p;
}

Bounds InsetDeployZone(Bounds box, float padding) {
    if (padding > 0) {
        // Takes the padding off each side but leaves at least 0.01 of the full size, so a large
        // padding can't turn the box inside out. A half size of 3 with padding 0.5 becomes 2.5;
        // 0.4 with padding 1 becomes 0.005. A box already thinner than 0.01 stays as it is.
        auto inset = [padding](float e) { return e - std::min(2 * padding, std::max(0.0f, 2 * e - 0.01f)) / 2; };
        box.extents.x = inset(box.extents.x);
        box.extents.y = inset(box.extents.y);
    }
    return box;
}

// Turns a unit's index into a world position: anchor, plus planned offset, plus the backline
// offset for units beyond the plan, then the side's own correction. Without an anchor for the
// relation it returns a default vector.
Vector3 GetSpawnWorldPositionForBatch(const SpawnPlacement& p, RelationshipType relation, int index) {
    static const BattleFormationSettings defaults;
    const BattleFormationSettings& s = p.settings ? *p.settings : defaults;
    std::optional<Vector3> anchor;
    const std::vector<Vector3>* offsets = nullptr;
    if (relation == RelationshipType::Enemy) {
        anchor = p.enemyAnchor;
        offsets = p.enemyOffsets;
    } else if (relation == RelationshipType::Ally) {
        anchor = p.allyAnchor;
        offsets = p.allyOffsets;
    } else {
        anchor = p.otherAnchor;
    }
    if (!anchor) return {};
    int count = offsets ? static_cast<int>(offsets->size()) : 0;
    // True for units beyond the planned formation. They reuse its slots in turn: with 10 offsets,
    // index 13 takes slot 3, moved back by the backline offset.
    bool overflow = relation != RelationshipType::None && count > 0 && index >= count;
    Vector3 offset;
    // Without any planned offsets, the unit gets the last place in a grid sized for index + 1
    // units; a negative index counts as the first unit.
    if (index >= 0 && index < count) offset = (*offsets)[index];
    else if (!overflow)
        offset = FormationGridOffset(std::max(0, index), std::max(1, index + 1), s.formationCellSpacing,
                                     s.formationPreferredColumns);
    else offset = (*offsets)[index % count];
    Vector3 position = *anchor + offset;
    if (overflow) position = position + ReinforcementBacklineOffset(s, relation);
    if (relation == RelationshipType::Enemy) return position + p.enemyShift;
    // Clamping comes last because the backline offset can push an ally out below the zone. Enemies
    // are shifted but not clamped, as they belong above it.
    if (relation == RelationshipType::Ally) return ClampToZone(p.deployZone, position);
    return position;
}

}  // namespace vask::BattleFormation
