// The strategic layer's rules as plain data and functions: how each diplomatic action moves a
// pair's relation, the price of peace, siege lengths, travel days, the faction AI's target score
// and army size. The services apply them to the record; tests call them directly.
//
// Advantage products, scores, distances and travel days are single precision, so ties and day
// boundaries follow the float positions of the map.
#pragma once

#include "strategy/DiplomacyRelationChange.h"

namespace vask::DiplomacyRules {

enum class RelationAction { DeclareWar, MakePeace, CreateAlliance, BreakAlliance, TruceExpiry };

// Which of the four specific bus events announces a change.
enum class RelationEvent { WarDeclared, PeaceMade, AllianceChanged, TruceExpired };

// What an action does to a pair in a given relation.
struct RelationTransition {
    bool changes = false;      // the action's result
    DiplomacyRelationState to = DiplomacyRelationState::Peace;
    bool warns = false;        // a refusal that is logged as a warning
    RelationEvent event = RelationEvent::WarDeclared;
    bool startsTruce = false;  // truce days set from the balance; every other change sets 0
    bool countsWar = false;    // the pair's count of declared wars rises
};

// The whole table: every action from every relation. A truce expiry applies only to a truce that
// has run out; alliances are created only while the balance enables them.
RelationTransition Transition(RelationAction action, DiplomacyRelationState from, bool alliancesEnabled);

// base + modifier x captures (negative sums count as none), within base..max; no overflow.
int PeacePrice(int basePeaceCost, int peaceCaptureModifier, int maxPeaceCost, long long captures);

// 15, 12, 9 or 5 days for an attacker-to-defender ratio below 1.25, 1.5, 2.0 and from 2.0 on.
int GetSiegeDuration(float ratio);

// The smallest whole power not below advantage x defender, multiplied in single precision.
int RequiredAttackPower(float advantage, int defenderPower);

// ceil(distance / 18), within 1 to 6.
int TravelDaysForDistance(float distance);
// The distance assumed when either end has no live settlement on the map.
inline constexpr float UnknownDistance = 25.0f;

// Lower is better: weak, near and rich targets.
float TargetScore(int defenderPower, float distance, int baseIncome);

// Units an army may have: floor(net x window / max(1, average unit power)); 0 for no income. The
// average is the source garrison's power over its units (whole numbers), 25 for an empty garrison.
int ArmyBudget(int dailyNetIncome, int budgetWindowDays, int sourcePower, int sourceUnits);

}  // namespace vask::DiplomacyRules
