// The strategic layer's rules on their own: siege lengths, required power, travel days, scores,
// army budgets and peace prices, each against hand-worked values.
#include <gtest/gtest.h>

#include <climits>

#include "strategy/DiplomacyRules.h"

namespace vask::test {
namespace {

using namespace DiplomacyRules;

TEST(DiplomacyRulesTest, SiegeDurationStepsAtStrictBounds) {
    struct Case { float ratio; int days; };
    for (Case c : {Case{0.0f, 15}, Case{1.2f, 15}, Case{1.25f, 12}, Case{1.49f, 12}, Case{1.5f, 9},
                   Case{1.99f, 9}, Case{2.0f, 5}, Case{40.0f, 5}})
        EXPECT_EQ(GetSiegeDuration(c.ratio), c.days) << c.ratio;
}

TEST(DiplomacyRulesTest, RequiredPowerRoundsTheSinglePrecisionProductUp) {
    EXPECT_EQ(RequiredAttackPower(1.15f, 1000), 1150);
    EXPECT_EQ(RequiredAttackPower(1.15f, 0), 0);
    EXPECT_EQ(RequiredAttackPower(1.15f, 7), 9);  // 8.05 up
    EXPECT_EQ(RequiredAttackPower(1.0f, 20), 20);
    // Far past any int: saturates rather than wrapping to a negative requirement.
    EXPECT_EQ(RequiredAttackPower(1.15f, INT_MAX), INT_MAX);
}

TEST(DiplomacyRulesTest, TravelDaysAreDistanceOverEighteenRoundedUpWithinOneToSix) {
    struct Case { float distance; int days; };
    for (Case c : {Case{5, 1}, Case{UnknownDistance, 2}, Case{40, 3}, Case{36, 2}, Case{200, 6}, Case{0, 1},
                   Case{108, 6}, Case{90.5f, 6}, Case{90, 5}})
        EXPECT_EQ(TravelDaysForDistance(c.distance), c.days) << c.distance;
}

TEST(DiplomacyRulesTest, ScoreFavoursWeakNearAndRichTargets) {
    EXPECT_FLOAT_EQ(TargetScore(1000, 10, 50), 40.0f + 80.0f - 10.0f);
    EXPECT_LT(TargetScore(500, 10, 50), TargetScore(1000, 10, 50));
    EXPECT_LT(TargetScore(1000, 5, 50), TargetScore(1000, 10, 50));
    EXPECT_LT(TargetScore(1000, 10, 90), TargetScore(1000, 10, 50));
}

TEST(DiplomacyRulesTest, ArmyBudgetIsTwoDaysOfIncomeInAverageUnits) {
    EXPECT_EQ(ArmyBudget(300, 2, 2500, 100), 24);  // average 25
    EXPECT_EQ(ArmyBudget(300, 2, 0, 0), 24);       // an empty garrison counts 25 a unit
    EXPECT_EQ(ArmyBudget(0, 2, 2500, 100), 0);
    EXPECT_EQ(ArmyBudget(-40, 2, 2500, 100), 0);
    EXPECT_EQ(ArmyBudget(10, 1, 30, 100), 10);     // average 0 counts as 1
    EXPECT_EQ(ArmyBudget(INT_MAX, 5, 1, 1), INT_MAX);
}

TEST(DiplomacyRulesTest, PeacePriceRisesPerCaptureUpToTheCap) {
    struct Case { long long captures; int price; };
    for (Case c : {Case{0, 1000}, Case{3, 4000}, Case{9, 10000}, Case{15, 10000}, Case{-5, 1000},
                   Case{2LL * INT_MAX, 10000}})
        EXPECT_EQ(PeacePrice(1000, 1000, 10000, c.captures), c.price) << c.captures;
    // A cap below the base is the base.
    EXPECT_EQ(PeacePrice(1000, 1000, 500, 3), 1000);
}

TEST(DiplomacyRulesTest, TruceExpiryTurnsOnlyATruceIntoPeace) {
    RelationTransition t = Transition(RelationAction::TruceExpiry, DiplomacyRelationState::Truce, false);
    EXPECT_TRUE(t.changes);
    EXPECT_EQ(t.to, DiplomacyRelationState::Peace);
    EXPECT_EQ(t.event, RelationEvent::TruceExpired);
    EXPECT_FALSE(Transition(RelationAction::TruceExpiry, DiplomacyRelationState::War, false).changes);
}

}  // namespace
}  // namespace vask::test
