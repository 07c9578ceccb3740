// The market's and the army menu's rules on plain stack lists: number formats, slider counts,
// totals beyond 32 bits, bought soldiers joining the army and leaving the mercenaries, upgrade
// costs and the split of upgraded soldiers, and the supply timer ids with their legacy forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "campaign/CampaignTestSupport.h"
#include "economy/MarketRules.h"

namespace vask::test {
namespace {

using namespace MarketRules;

TEST(MarketRulesTest, UpkeepKeepsThreeSignsAroundTenAndAHundredAndBelowZero) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0.00"},   {2.5f, "2.50"},   {9.99f, "9.99"},    {10.0f, "10.0"},   {45.0f, "45.0"},
        {99.94f, "99.9"}, {100.0f, "100"},  {150.0f, "150"},    {-0.5f, "-0.50"},  {-12.25f, "-12.3"},
        {-150.0f, "-150"}, {0.125f, "0.13"},  // a midpoint rounds away from zero
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTo3Signs(c.value), c.text) << c.value;
    EXPECT_EQ(FormatGeneral(0.5f), "0.5");
    EXPECT_EQ(FormatGeneral(0.6f), "0.6");
    EXPECT_EQ(FormatGeneral(12.0f), "12");
}

TEST(MarketRulesTest, SliderCountsRoundHalfToEvenAndTotalsNeverWrap) {
    EXPECT_EQ(SliderCount(2.5f), 2);
    EXPECT_EQ(SliderCount(3.5f), 4);
    EXPECT_EQ(SliderCount(3.4f), 3);
    EXPECT_EQ(SliderCount(-1.0f), 0);
    EXPECT_EQ(SliderCount(std::nanf("")), 0);
    // The slider over a stack of INT_MAX soldiers ends at 2^31 as a float: held at the top, not wrapped.
    EXPECT_EQ(SliderCount(static_cast<float>(std::numeric_limits<int>::max())), std::numeric_limits<int>::max());
    EXPECT_EQ(SliderCount(1e12f), std::numeric_limits<int>::max());
    EXPECT_EQ(PurchaseTotal(3, 40), 120);
    // 100,000 soldiers at 40,000 coins: 4e9, past 2^31, stays a price (a 32-bit product would be negative).
    EXPECT_EQ(PurchaseTotal(100000, 40000), int64_t{4'000'000'000});
    EXPECT_GT(PurchaseTotal(100000, 40000), int64_t{1} << 31);
}

class MarketStacksTest : public ::testing::Test {
protected:
    TestUnitModel model;
    GarrisonUnitPtr Stack(std::vector<int> leading, int count, int xp = 0) {
        auto s = std::make_shared<GarrisonUnit>(model.Stack(std::move(leading), count));
        s->unitExp = xp;
        return s;
    }
};

TEST_F(MarketStacksTest, BoughtSoldiersJoinAnEqualStackOrArriveAsANewOneWithoutXp) {
    GarrisonUnitPtr merc = Stack({}, 5, 40);
    GarrisonUnitPtr snapshot = CloneForPurchase(*merc, 3);
    EXPECT_EQ(snapshot->unitCount, 3);
    EXPECT_EQ(snapshot->unitExp, 0) << "bought soldiers bring no XP";
    EXPECT_EQ(snapshot->unitUpgrades, merc->unitUpgrades);

    // An army holding an equal stack: that stack grows and keeps its own XP.
    GarrisonUnitPtr veterans = Stack({}, 4, 17);
    std::vector<GarrisonUnitPtr> army{Stack({0}, 2), veterans};
    ArmyJoin joined = JoinArmy(army, snapshot.get(), 3);
    EXPECT_TRUE(joined.merged);
    EXPECT_EQ(joined.stack, veterans);
    EXPECT_EQ(veterans->unitCount, 7);
    EXPECT_EQ(veterans->unitExp, 17);
    EXPECT_EQ(army.size(), 2u);

    // An army without one: a new stack of 3 with XP 0, not the snapshot object itself.
    std::vector<GarrisonUnitPtr> other{Stack({0}, 2)};
    joined = JoinArmy(other, snapshot.get(), 3);
    EXPECT_FALSE(joined.merged);
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[1], joined.stack);
    EXPECT_NE(joined.stack, snapshot);
    EXPECT_EQ(joined.stack->unitCount, 3);
    EXPECT_EQ(joined.stack->unitExp, 0);

    // A saved stack near the top of an int is held there, never wrapped to a negative count that
    // the garrison would then drop with all its soldiers.
    other[1]->unitCount = std::numeric_limits<int>::max() - 1;
    JoinArmy(other, snapshot.get(), 3);
    EXPECT_EQ(other[1]->unitCount, std::numeric_limits<int>::max());

    EXPECT_FALSE(JoinArmy(other, snapshot.get(), 0).stack);
    EXPECT_FALSE(JoinArmy(other, nullptr, 2).stack);
}

TEST_F(MarketStacksTest, MercenariesLoseTheBoughtSoldiersAndABoughtOutStackGoes) {
    GarrisonUnitPtr first = Stack({}, 5), second = Stack({0}, 2);
    std::vector<GarrisonUnitPtr> mercs{first, second};
    EXPECT_TRUE(LeaveMercenaries(mercs, first.get(), 3));
    EXPECT_EQ(first->unitCount, 2);
    EXPECT_EQ(mercs.size(), 2u);
    // A stale copy of the second stack still finds it by class and upgrades.
    GarrisonUnit stale = *second;
    EXPECT_TRUE(LeaveMercenaries(mercs, &stale, 2));
    EXPECT_EQ(mercs, (std::vector<GarrisonUnitPtr>{first}));
    GarrisonUnit unknown = *Stack({1, 1}, 1);
    EXPECT_FALSE(LeaveMercenaries(mercs, &unknown, 1));
    EXPECT_EQ(first->unitCount, 2);
}

TEST_F(MarketStacksTest, UpgradeCostsAreCountTimesTheNextLevelAndZeroMeansNotForSale) {
    GarrisonUnitPtr recruits = Stack({}, 10);  // next level: 5 XP, 10 coins a soldier
    EXPECT_TRUE(HasUpgradeAvailable(recruits.get()));
    EXPECT_EQ(UpgradeXpCost(recruits.get(), 3), 15);
    EXPECT_EQ(UpgradeCoinCost(recruits.get(), 3), 30);
    EXPECT_EQ(UpgradeXpCost(recruits.get(), 0), 0);
    EXPECT_EQ(UpgradeXpCost(nullptr, 3), 0);

    GarrisonUnitPtr top = Stack({0, 0, 0}, 10);  // the last level
    EXPECT_FALSE(HasUpgradeAvailable(top.get()));
    EXPECT_EQ(UpgradeXpCost(top.get(), 3), 0);

    model.unitClass.classLevels[0]->requiredExp = 0;
    EXPECT_EQ(UpgradeXpCost(recruits.get(), 3), 0) << "a level that needs no XP costs 0 and cannot be bought";
    // A saved stack far above the data's sizes costs its whole price, never a wrapped or capped one.
    model.unitClass.classLevels[0]->levelUpgrades[0]->upgradeCost = 40000;
    EXPECT_EQ(UpgradeCoinCost(recruits.get(), 100000), int64_t{4'000'000'000});
}

TEST_F(MarketStacksTest, UpgradedSoldiersLeaveTheirStackOneLevelHigher) {
    GarrisonUnitPtr stack = Stack({}, 10, 40);
    GarrisonUnitPtr other = Stack({0}, 1);
    std::vector<GarrisonUnitPtr> army{stack, other};
    GarrisonUnitPtr upgraded = SplitUpgradedStack(army, stack, 3);
    ASSERT_TRUE(upgraded);
    EXPECT_EQ(army, (std::vector<GarrisonUnitPtr>{stack, other, upgraded}));
    EXPECT_EQ(stack->unitCount, 7) << "the same stack object keeps the rest";
    EXPECT_EQ(stack->UnitLevel(), 1);
    EXPECT_EQ(upgraded->unitCount, 3);
    EXPECT_EQ(upgraded->UnitLevel(), 2);
    EXPECT_EQ((*upgraded->unitUpgrades)[0], 0) << "the first branch";
    EXPECT_EQ(upgraded->unitExp, 40);

    // The whole stack: it leaves the list.
    GarrisonUnitPtr whole = SplitUpgradedStack(army, stack, 7);
    EXPECT_EQ(army, (std::vector<GarrisonUnitPtr>{other, upgraded, whole}));
    EXPECT_TRUE(IsSameUnitStack(whole.get(), upgraded.get()));
    EXPECT_TRUE(IsSameUnitStack(other.get(), upgraded.get()));
    EXPECT_FALSE(IsSameUnitStack(stack.get(), upgraded.get()));
    EXPECT_FALSE(IsSameUnitStack(nullptr, upgraded.get()));
    EXPECT_TRUE(IsSameUnitStack(stack.get(), stack.get()));
}

TEST(MarketRulesTest, SupplyTimerIdsAndTheirLegacyFormsInOrder) {
    EXPECT_EQ(SupplyTimerId("worlds/default", "main.ctr_beliza", "supply_0", "Supply_Food"),
              "worlds/default:main.ctr_beliza:supply_0:Supply_Food");
    EXPECT_EQ(LegacySupplyTimerIds("main.ctr_beliza", "supply_0", "Supply_Food", "shop-7", "06f3", "Food"),
              (std::vector<std::string>{"main.ctr_beliza:supply_0:Supply_Food", "shop-7:supply_0:Food",
                                        "06f3:supply_0:Food"}));
    EXPECT_EQ(LegacySupplyTimerIds("main.ctr_beliza", "supply_0", "Supply_Food", " ", "", "Food"),
              (std::vector<std::string>{"main.ctr_beliza:supply_0:Supply_Food"}));
}

}  // namespace
}  // namespace vask::test
