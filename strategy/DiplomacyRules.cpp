// The transition table and the strategic layer's small formulas.
#include "strategy/DiplomacyRules.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vask::DiplomacyRules {

namespace {
using State = DiplomacyRelationState;

RelationTransition Change(State to, RelationEvent event) {
    RelationTransition t;
    t.changes = true;
    t.to = to;
    t.event = event;
    return t;
}
// Keeps `to` equal to `from`, so `to` holds the current relation after a refusal as well.
RelationTransition Refusal(State from, bool warns) {
    RelationTransition t;
    t.to = from;
    t.warns = warns;
    return t;
}
int SaturateToInt(double value) {
    // The negated comparison also catches NaN, which becomes 0. With both bounds handled first,
    // the cast never sees a value outside the int range, which would be undefined behaviour.
    if (!(value > static_cast<double>(INT_MIN))) return value != value ? 0 : INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}
}  // namespace

RelationTransition Transition(RelationAction action, State from, bool alliancesEnabled) {
    switch (action) {
        case RelationAction::DeclareWar: {
            if (from == State::War) return Refusal(from, false);
            // An alliance or a truce blocks the declaration with a warning, while a war already
            // running is refused silently.
            if (from != State::Peace) return Refusal(from, true);
            RelationTransition t = Change(State::War, RelationEvent::WarDeclared);
            t.countsWar = true;
            return t;
        }
        case RelationAction::MakePeace: {
            if (from != State::War) return Refusal(from, true);
            RelationTransition t = Change(State::Truce, RelationEvent::PeaceMade);
            t.startsTruce = true;
            return t;
        }
        case RelationAction::CreateAlliance:
            if (!alliancesEnabled) return Refusal(from, true);
            return Change(State::Alliance, RelationEvent::AllianceChanged);
        case RelationAction::BreakAlliance:
            if (from != State::Alliance) return Refusal(from, false);
            return Change(State::Peace, RelationEvent::AllianceChanged);
        case RelationAction::TruceExpiry:
            if (from != State::Truce) return Refusal(from, false);
            return Change(State::Peace, RelationEvent::TruceExpired);
    }
    return Refusal(from, false);
}

int PeacePrice(int basePeaceCost, int peaceCaptureModifier, int maxPeaceCost, long long captures) {
    // Negative captures count as none, and the upper bound keeps the product below within long
    // long for any int modifier.
    long long counted = std::clamp(captures, 0LL, static_cast<long long>(INT_MAX) * 2);
    long long price = static_cast<long long>(basePeaceCost) + static_cast<long long>(peaceCaptureModifier) * counted;
    // Raising `high` to at least the base keeps the clamp's bounds in order. With base 100,
    // modifier 20 and maximum 300, 5 captures cost 200 and 15 cost 300 instead of 400.
    long long low = basePeaceCost, high = std::max(basePeaceCost, maxPeaceCost);
    return static_cast<int>(std::clamp(price, low, high));
}

// A ratio exactly on a limit falls in the shorter band: 1.25 gives 12, not 15.
int GetSiegeDuration(float ratio) {
    if (ratio < 1.25f) return 15;
    if (ratio < 1.5f) return 12;
    if (ratio < 2.0f) return 9;
    return 5;
}

// Rounds up, so an advantage of 1.5 over 25 needs 38, not 37.
int RequiredAttackPower(float advantage, int defenderPower) {
    float product = advantage * static_cast<float>(defenderPower);
    return SaturateToInt(std::ceil(product));
}

int TravelDaysForDistance(float distance) {
    float days = std::ceil(distance / 18.0f);
    // Zero, negative and NaN distances all end here as one day; a distance of 40 gives 3.
    if (!(days >= 1.0f)) return 1;
    // The cap is tested before the cast, so a huge or infinite distance never reaches the
    // conversion.
    return days >= 6.0f ? 6 : static_cast<int>(days);
}

float TargetScore(int defenderPower, float distance, int baseIncome) {
    return 0.04f * static_cast<float>(defenderPower) + 8.0f * distance - 0.2f * static_cast<float>(baseIncome);
}

int ArmyBudget(int dailyNetIncome, int budgetWindowDays, int sourcePower, int sourceUnits) {
    if (dailyNetIncome <= 0) return 0;
    // Integer division gives 0 when there are more units than power, hence the `max` in the
    // divisor below. Income 100 over 7 days with power 300 in 10 units gives 700 / 30 = 23.
    int average = sourcePower >= 1 && sourceUnits >= 1 ? sourcePower / sourceUnits : 25;
    long long budget = static_cast<long long>(dailyNetIncome) * budgetWindowDays / std::max(1, average);
    return static_cast<int>(std::min<long long>(budget, INT_MAX));
}

}  // namespace vask::DiplomacyRules
