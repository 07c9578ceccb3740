// Target selection for the controller's soldiers: an exhaustive best-target pass when combat
// begins, random sampling afterwards, and random fill-in after new soldiers appear.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/BattleManager.h"
#include "battle/BattleWarrior.h"
#include "engine/math/Random.h"

namespace vask {

using Relationships::RelationshipType;

// Picks opponents for soldiers by score, where lower is better and the formula depends on the
// seeker's class. ReassignAllBattleTargets drops current targets and scans the whole opposing list
// for each soldier, GetRandomNPC scores a few random candidates for one seeker, and
// SetEnemiesToAllNPC gives a random opponent to soldiers lacking a valid one. The searches share
// AllNPCs, whose lists may hold null entries.
float BattleManager::ScoreTargetForWarrior(const BattleWarrior* seeker, const BattleWarrior* candidate) const {
    if (!seeker || !candidate) return FLT_MAX;
    Vector3 a = seeker->Position(), b = candidate->Position();
    float dx = b.x - a.x, dy = b.y - a.y;
    // The armies face each other along y: archers and cavalry prefer targets straight ahead.
    switch (seeker->GetUnitClass()) {
        // With a penalty of 2, a target 3 to the side and 4 ahead scores 4 + 6 = 10, while one
        // straight ahead at 9 scores 9 and wins despite being farther away.
        case UnitClass::Archer: return std::fabs(dy) + archerLateralTargetPenalty * std::fabs(dx);
        case UnitClass::Cavalry: return std::fabs(dy) + cavalryLateralTargetPenalty * std::fabs(dx);
        // The squared distance orders candidates as the distance would, without a root. It is on
        // another scale than the scores above, so scores compare only for the same seeker.
        default: return dx * dx + dy * dy;
    }
}

BattleWarrior* BattleManager::GetBestNPC(RelationshipType relation, const BattleWarrior* seeker) const {
    auto it = AllNPCs.find(relation);
    if (it == AllNPCs.end()) return nullptr;
    BattleWarrior* best = nullptr;
    float bestScore = FLT_MAX;
    for (BattleWarrior* w : it->second) {
        if (!w) continue;
        float score = ScoreTargetForWarrior(seeker, w);
        // Testing for no best yet lets the first soldier in the list win even with a score of
        // FLT_MAX. On equal scores the earlier one stays.
        if (!best || score < bestScore) {
            best = w;
            bestScore = score;
        }
    }
    return best;
}

void BattleManager::GetRandomNPC(RelationshipType relation, BattleWarrior* seeker) {
    auto it = AllNPCs.find(relation);
    if (it == AllNPCs.end() || it->second.empty()) return;
    const auto& list = it->second;
    int k = std::max(CONST_COUNT_OF_ATTEMPTS_TO_FIND_CLOSEST_ENEMY, targetSearchCandidateCount);
    if (k < 1) return;
    // The number of draws is capped by the list size, but draws may repeat: with 3 opponents and k
    // = 5 there are 3 draws, possibly of the same soldier. The nearest opponent can therefore be
    // missed.
    int picks = std::min(k, static_cast<int>(list.size()));
    BattleWarrior* best = nullptr;
    float bestScore = FLT_MAX;
    for (int i = 0; i < picks; ++i) {
        BattleWarrior* w = list[Random::SharedRange(0, static_cast<int>(list.size()))];
        if (!w) continue;
        float score = ScoreTargetForWarrior(seeker, w);
        if (!best || score < bestScore) {
            best = w;
            bestScore = score;
        }
    }
    // If the draws hit only null entries, the seeker keeps the target it had.
    if (best && seeker) seeker->SetEnemyGO(best);
}

void BattleManager::ReassignAllBattleTargets() {
    // Old targets are invalidated before the check for an empty side, so this happens even when
    // there is nobody to assign.
    for (auto& [relation, list] : AllNPCs)
        for (BattleWarrior* w : list)
            if (w) w->InvalidateLockedTarget();
    auto& allies = AllNPCs[RelationshipType::Ally];
    auto& enemies = AllNPCs[RelationshipType::Enemy];
    if (allies.empty() || enemies.empty()) return;
    for (BattleWarrior* e : enemies)
        if (e)
            if (BattleWarrior* t = GetBestNPC(RelationshipType::Ally, e)) e->SetEnemyGO(t);
    for (BattleWarrior* a : allies)
        if (a)
            if (BattleWarrior* t = GetBestNPC(RelationshipType::Enemy, a)) a->SetEnemyGO(t);
}

// Leaves valid targets alone and picks the rest without scoring, which costs one draw per soldier
// instead of a scan of the other army.
void BattleManager::SetEnemiesToAllNPC() {
    auto& allies = AllNPCs[RelationshipType::Ally];
    auto& enemies = AllNPCs[RelationshipType::Enemy];
    if (allies.empty() || enemies.empty()) return;
    for (BattleWarrior* e : enemies)
        if (e && !e->IsCurrentEnemyTargetValid())
            e->SetEnemyGO(allies[Random::SharedRange(0, static_cast<int>(allies.size()))]);
    for (BattleWarrior* a : allies)
        if (a && !a->IsCurrentEnemyTargetValid())
            a->SetEnemyGO(enemies[Random::SharedRange(0, static_cast<int>(enemies.size()))]);
}

}  // namespace vask
