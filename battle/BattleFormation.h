// Formations: eight layouts in which every unit class has its place, computed per battle as one
// offset per roster slot around a side's spawn anchor. The enemy stands above the player's deploy
// zone with its front row facing down; the player's formation is the same built turned half a turn.
#pragma once

#include <optional>
#include <vector>

#include "battle/BattleRosterSnapshot.h"
#include "campaign/OwnerType.h"
#include "engine/math/Math.h"

namespace vask {

enum class BattleFormationLayout : int {
    StandardLine = 0,
    MixedShockLine = 1,
    HollowHorns = 2,
    RangedCore = 3,
    RefusedLeft = 4,
    RefusedRight = 5,
    Wedge = 6,
    LooseOrder = 7,
};
inline constexpr int BattleFormationLayoutCount = 8;

enum class BattleFormationPickMode : int { ManualInspector = 0, RandomEachSide = 1, RandomSameForBothSides = 2 };

enum class ClassFormationRoleKind : int { Front = 0, Heavy = 1, Rear = 2, Wing = 3 };
enum class ClassFormationSpatialBucket : int { Front = 0, HeavyCenter = 1, Rear = 2, WingLeft = 3, WingRight = 4 };
enum class WingDeploymentStyle : int { AlternateHalves = 0, AllOnLeft = 1, AllOnRight = 2 };

// The formation values a battlefield scene sets on its controller.
struct BattleFormationSettings {
    float formationCellSpacing = 1.2f;
    int formationPreferredColumns = 0;
    Vector2 formationGroupSpacing{6, 4};
    float classFormationRoleSpread = 1;
    float formationDeployWidthUsage = 0.85f;
    float reinforcementBacklineOffset = 8;
};

// The layout maths; the controller's formation members forward here with their own fields.
namespace BattleFormation {

BattleFormationLayout RollFormationLayout(int salt);
ClassFormationRoleKind ResolveFormationRoleKind(UnitClass unitClass);
float FormationCellSpacingMultiplier(BattleFormationLayout layout);
WingDeploymentStyle WingDeploymentStyleForLayout(BattleFormationLayout layout);
int MaxPreferredColumnsForFormation(BattleFormationLayout layout, ClassFormationRoleKind role);

Vector3 FormationAnchor(BattleFormationLayout layout, ClassFormationSpatialBucket spatial, ClassFormationRoleKind rk,
                        float gx, float gy);
Vector3 FormationBucketOffsetsStandardLine(ClassFormationSpatialBucket bucket, float gx, float gy);
Vector3 FormationBucketOffsetsWedge(ClassFormationSpatialBucket bucket, float gx, float gy);
Vector3 FormationBucketOffsetsLooseOrder(ClassFormationSpatialBucket bucket, float gx, float gy);
Vector3 FormationBucketOffsetsRefusedFlank(ClassFormationSpatialBucket bucket, float gx, float gy, bool strongOnLeft);
Vector3 FormationBucketOffsetsHollowHorns(ClassFormationSpatialBucket bucket, ClassFormationRoleKind role, float gx,
                                          float gy);
Vector3 FormationBucketOffsetsRangedCore(ClassFormationSpatialBucket bucket, ClassFormationRoleKind role, float gx,
                                         float gy);

Vector3 FormationGridOffset(int unitIndex, int totalUnits, float cellSpacing, int preferredColumns);
int FormationPreferredColsForSlot(int formationPreferredColumnsFallback, int regionTotal, int maxCols,
                                  int deployColumns);
// Columns that fit the deploy zone: 12 without one.
int MaxFormationColumnsFromDeployWidth(const BattleFormationSettings& s, const std::optional<Bounds>& deployZone);

void BuildMeleeMergeData(BattleFormationLayout layout, const std::vector<ClassFormationRoleKind>& roles,
                         std::vector<int>& meleeOrdinal, int& meleeTotal);
void BuildHollowHornSplit(BattleFormationLayout layout, const std::vector<ClassFormationRoleKind>& roles,
                          ClassFormationRoleKind onlyRole, std::vector<int>& side, std::vector<int>& localSlot,
                          int& totalLeft, int& totalRight);

std::vector<Vector3> BuildClassFormationOffsets(const BattleFormationSettings& s, const std::optional<Bounds>& deployZone,
                                                const BattleRosterSnapshot* snap, bool mirrorX,
                                                BattleFormationLayout layout);
std::vector<Vector3> StretchFormationToDeployWidth(const BattleFormationSettings& s,
                                                   const std::optional<Bounds>& deployZone,
                                                   std::vector<Vector3> offsets);
Vector3 CalculateEnemyFormationWorldShift(const BattleFormationSettings& s, const std::optional<Bounds>& deployZone,
                                          const std::optional<Vector3>& enemyAnchor,
                                          const std::vector<Vector3>& enemyOffsets);
Vector3 ReinforcementBacklineOffset(const BattleFormationSettings& s, Relationships::RelationshipType relation);

// The deploy zone's clamp: x and y into the zone (unchanged without one), z = 0.
Vector3 ClampToZone(const std::optional<Bounds>& zone, Vector3 worldPosition);
// The box inset by padding on every side, never narrower than 0.01 (a narrower box keeps its size).
Bounds InsetDeployZone(Bounds box, float padding);

// Everything a spawn position needs.
struct SpawnPlacement {
    const BattleFormationSettings* settings = nullptr;
    std::optional<Bounds> deployZone;
    std::optional<Vector3> otherAnchor, enemyAnchor, allyAnchor;  // SpawnPoses 0, 1 and 2
    const std::vector<Vector3>* enemyOffsets = nullptr;
    const std::vector<Vector3>* allyOffsets = nullptr;
    Vector3 enemyShift;
};
Vector3 GetSpawnWorldPositionForBatch(const SpawnPlacement& p, Relationships::RelationshipType relation,
                                      int formationIndex);

}  // namespace BattleFormation
}  // namespace vask
