// Unit stacks: the stat computation, levels, pictures, prices, XP costs, class repair and saves.
#include <gtest/gtest.h>

#include "CampaignTestSupport.h"
#include "engine/platform/Log.h"

namespace vask {
namespace {

using test::FakeCampaignManager;
using test::TestUnitModel;

// Slot n holds the branch chosen at level n, and -1 means none. Order matters: (100 + 10) * 1.5 =
// 165, while multiplying first would give 160. With the first level skipped, 100 * 1.5 = 150.
TEST(UnitStatTest, UpgradeTypesApplyInSlotAndListOrder) {
    TestUnitModel m;
    struct Case {
        const char* name;
        std::vector<int> slots;
        float health;
    };
    const Case cases[] = {
        {"no upgrades give the base value", {}, 100},
        {"additive", {0}, 110},
        {"additive then multiplicative", {0, 0}, 165},
        {"absolute replaces what came before, later changes apply on top", {0, 1}, 55},
        {"a template may skip a level", {-1, 0}, 150},
        {"a class change changes no stat", {0, 0, 0}, 165},
    };
    for (const Case& c : cases) {
        GarrisonUnit u = m.Stack(c.slots);
        EXPECT_FLOAT_EQ(u.UnitStat(&m.health), c.health) << c.name;
        // The damage check runs for each case, so an upgrade that leaks into a stat it does not
        // name is caught.
        EXPECT_FLOAT_EQ(u.UnitStat(&m.damage), 10) << c.name << ": other stats stay";
    }
}

// A bad slot costs only its own change, and the good slots still count. Each block has its own
// LogCapture, so a message from an earlier block cannot satisfy a later check.
TEST(UnitStatTest, BadSlotsAreLoggedAndLeftOut) {
    TestUnitModel m;
    {
        LogCapture log;
        // The first slot still adds its 10 to the base of 100; index 2 lies past the branches of
        // level 1 and is skipped.
        EXPECT_FLOAT_EQ(m.Stack({0, 2}).UnitStat(&m.health), 110);
        EXPECT_TRUE(log.Contains("Upgrade index 2 out of range at level 1 for class Tester", LogLevel::Warning));
    }
    {
        LogCapture log;
        // The class has three levels, so a choice in slot 4 has no level to read. This is logged
        // as an error, while a bad branch within an existing level is a warning.
        EXPECT_FLOAT_EQ(m.Stack({0, -1, -1, -1, 0}).UnitStat(&m.health), 110);
        EXPECT_TRUE(log.Contains("Level 4 upgrade selected, but UnitClass Tester does not have that many levels",
                                 LogLevel::Error));
    }
    {
        LogCapture log;
        m.Stack({0, 0, 0}).UnitStat(&m.health);
        EXPECT_TRUE(log.Contains("Selected upgrade at level 2 for class Tester is a class change", LogLevel::Warning));
    }
    {
        LogCapture log;
        // The negative results tell two failures apart: -1 means the class lacks the stat, -2
        // means that the stat or the class record is null. Callers must not use either as a real
        // value.
        EXPECT_FLOAT_EQ(m.Stack({}).UnitStat(&m.speed), -1);
        EXPECT_TRUE(log.Contains("Requesting UnitStat: Move Speed, which is not present on UnitClass: Tester"));
        EXPECT_FLOAT_EQ(m.Stack({}).UnitStat(nullptr), -2);
        EXPECT_TRUE(log.Contains("UnitStat or UnitClass is null! (stat none, class ", LogLevel::Error));
        GarrisonUnit classless;
        // The enumeration alone is not enough for UnitStat, which needs the record pointer; the
        // enumeration serves only to name the class in the log.
        classless.unitClassEnum = UnitClass::Archer;
        EXPECT_FLOAT_EQ(classless.UnitStat(&m.health), -2);
        EXPECT_TRUE(log.Contains("UnitStat or UnitClass is null! (stat " + m.health.assetName + ", class Archer from no record)",
                                 LogLevel::Error));
    }
}

// A packaged stat past float range would read as infinity and stall the battle's physics.
TEST(UnitClassRecordTest, BaseStatsThatAreNoFloatAreLoggedAndLeftOut) {
    // The largest float is about 3.4e38, so 1e39 and -1e300 are valid JSON numbers that do not
    // fit. The text "x" is refused in the same way, and the healthy entry beside them is kept.
    LogCapture log;
    auto c = UnitClassSO::FromJson(
        Json::parse(R"({"baseStats":{"Stats/Health":60,"Stats/MoveSpeed":1e39,"Stats/Damage":-1e300,"Stats/AttackSpeed":"x"}})"),
        "Units/Test");
    ASSERT_TRUE(c);
    float value = 0;
    EXPECT_TRUE(c->TryGetBaseStat(UnitStatSO::Load("Stats/Health"), value));
    EXPECT_EQ(value, 60);
    for (const char* stat : {"Stats/MoveSpeed", "Stats/Damage", "Stats/AttackSpeed"}) {
        SCOPED_TRACE(stat);
        EXPECT_FALSE(c->TryGetBaseStat(UnitStatSO::Load(stat), value));
        EXPECT_TRUE(log.Contains(std::string("UnitClassSO Units/Test: base stat \"") + stat + "\" is unknown or not a number",
                                 LogLevel::Error));
    }
    // The message quotes the refused value, so the faulty entry can be found in the data.
    EXPECT_TRUE(log.Contains("(1e+39)", LogLevel::Error));
}

// The index is that of the last filled slot, and the level is the index plus 2: no upgrades give
// -1 and level 1, slot 1 gives level 3. Gaps before the last filled slot do not lower it.
TEST(UnitLevelTest, LevelsFollowTheLastFilledSlot) {
    TestUnitModel m;
    GarrisonUnit fresh;
    EXPECT_EQ(fresh.UnitLevelIndex(), -1);
    EXPECT_EQ(fresh.UnitLevel(), 1);
    EXPECT_EQ(m.Stack({-1, 1}).UnitLevelIndex(), 1);
    EXPECT_EQ(m.Stack({-1, 1}).UnitLevel(), 3);
    GarrisonUnit noArray;
    noArray.unitUpgrades.reset();
    EXPECT_EQ(noArray.UnitLevelIndex(), -1);
    // A missing array gives level -1, not 1, which sets it apart from a fresh unit whose slots are
    // all empty.
    EXPECT_EQ(noArray.UnitLevel(), -1);
}

TEST(UnitLevelTest, UpgradeFillsTheNextSlotAndNeverWritesPastTheArray) {
    TestUnitModel m;
    GarrisonUnit u = m.Stack({0});
    // The argument is the branch to take, not the level; the level comes from the first slot after
    // the last filled one.
    EXPECT_TRUE(u.UpgradeUnitLevel(1));
    EXPECT_EQ((*u.unitUpgrades)[1], 1);
    EXPECT_EQ(u.UnitLevel(), 3);

    std::vector<int> full(GarrisonUnit::UpgradeSlotCount, 0);
    u.unitUpgrades = full;
    EXPECT_FALSE(u.UpgradeUnitLevel(0));
    EXPECT_EQ(u.unitUpgrades->size(), 12u);

    // The array is not grown here, even though it holds fewer than the usual twelve slots.
    // CheckForErrors and ApplySave do the padding, so a short array has to pass through one of
    // them before the unit can level up.
    u.unitUpgrades = std::vector<int>{0, 0};  // a short authored array
    EXPECT_FALSE(u.UpgradeUnitLevel(0));
    EXPECT_EQ(u.unitUpgrades->size(), 2u);
    u.unitUpgrades.reset();
    EXPECT_FALSE(u.UpgradeUnitLevel(0));
}

// The last filled slot decides the picture, which is looked up from the most specific to the most
// general: branch, level, class icon. A missing picture is not an error, and a stack without a
// class record gives empty text.
TEST(UnitSpriteTest, PictureOfLevelAndBranch) {
    TestUnitModel m;
    struct Case {
        std::vector<int> slots;
        const char* sprite;
    };
    const Case cases[] = {
        {{}, "tester"},                 // no upgrades: the class icon
        {{0}, "tester_l2"},             // a single-branch level shows its level picture
        {{0, 1}, "tester_l3_b1"},       // a branch with a picture
        {{0, 0}, "tester_l3"},          // a branch without one falls back to the level's
        {{0, 2}, "tester_l3"},          // a branch the level lacks, too
        {{0, 0, 0}, "tester"},          // a level without a picture shows the class icon
        {{0, 0, 0, 0}, "tester"},       // beyond the class's levels
    };
    for (const Case& c : cases) EXPECT_EQ(m.Stack(c.slots).UnitSprite(), c.sprite) << ::testing::PrintToString(c.slots);
    GarrisonUnit classless;
    EXPECT_EQ(classless.UnitSprite(), "");
}

// A null unit is priced like a fresh recruit, at the class's default price.
TEST(UnitPriceTest, PriceMarksUpFirstBranchCosts) {
    TestUnitModel m;
    EXPECT_EQ(m.unitClass.PurchasePriceForUnit(nullptr), 10);
    GarrisonUnit fresh = m.Stack({});
    EXPECT_EQ(m.unitClass.PurchasePriceForUnit(&fresh), 10);
    // Two filled slots on costs 10 and 15 at markup 3: + 75, whichever branch was taken.
    GarrisonUnit two = m.Stack({0, 1});
    EXPECT_EQ(m.unitClass.PurchasePriceForUnit(&two), 85);
    // The skipped first level is charged too, because levels count up to the last filled slot: 10
    // + 3 * (10 + 15) = 85.
    GarrisonUnit skipped = m.Stack({-1, 1});
    EXPECT_EQ(m.unitClass.PurchasePriceForUnit(&skipped), 85);

    struct Case {
        float markup;
        int cost;
        int extra;
    };
    // Halves round to the even neighbour. Rounding halves away from zero would give 3 and 13 for
    // the second and third case.
    for (Case c : {Case{2.5f, 3, 8}, {2.5f, 1, 2}, {2.5f, 5, 12}, {3, 0, 0}}) {  // 7.5 -> 8, 2.5 -> 2, 12.5 -> 12
        // A new model for each case keeps one case's changed cost and markup out of the next.
        TestUnitModel priced;
        priced.unitClass.recruitUpgradeMarkup = c.markup;
        priced.unitClass.classLevels[0]->levelUpgrades[0]->upgradeCost = c.cost;
        GarrisonUnit one = priced.Stack({0});
        EXPECT_EQ(priced.unitClass.PurchasePriceForUnit(&one), 10 + c.extra) << c.markup << " x " << c.cost;
    }

    UnitClassSO levelless;
    levelless.classDefaultPrice = 7;
    // Without level data the filled slots of the stack add nothing, and only the default price of
    // 7 remains.
    EXPECT_EQ(levelless.PurchasePriceForUnit(&two), 7);
}

// The argument is a UnitLevelIndex result, so -1 stands for a fresh unit and the answer describes
// the level after it. The coin costs of 10 and 15 are the same unmarked upgrade costs that the
// purchase price builds on.
TEST(UnitPriceTest, XpAndCoinsToNextLevel) {
    TestUnitModel m;
    EXPECT_EQ(m.unitClass.XpToNextLevel(-1), 5);
    EXPECT_EQ(m.unitClass.XpToNextLevel(0), 12);
    EXPECT_EQ(m.unitClass.XpToNextLevel(2), -1);  // the last level
    EXPECT_EQ(m.unitClass.CoinsToNextLevel(-1), 10);
    EXPECT_EQ(m.unitClass.CoinsToNextLevel(0), 15);
    EXPECT_EQ(m.unitClass.CoinsToNextLevel(2), -1);

    // Broken data answers "no next level" instead of failing.
    m.unitClass.classLevels[1]->levelUpgrades.clear();
    // The coin cost is read from a branch of the next level, so a level without branches has no
    // cost to give.
    EXPECT_EQ(m.unitClass.CoinsToNextLevel(0), -1);
    UnitClassSO levelless;
    EXPECT_EQ(levelless.GetLevelData(0), nullptr);
    EXPECT_EQ(levelless.XpToNextLevel(-1), -1);
    EXPECT_EQ(levelless.CoinsToNextLevel(-1), -1);
    // GetLevelData clamps to the last level, whereas the cost methods answer -1 past it. A
    // non-null result therefore does not prove that the requested level exists.
    EXPECT_EQ(m.unitClass.GetLevelData(99), &*m.unitClass.classLevels[2]);  // clamped
}

TEST(UnitUpkeepTest, UpkeepIsTheConsumptionStats) {
    TestUnitModel m;
    UnitStatSO coin{10, "", "Coin Consumption", "coin"}, food{10, "", "Food Consumption", "food"};
    m.unitClass.baseStats.push_back({&coin, 1.5f});
    m.unitClass.baseStats.push_back({&food, 0.5f});
    // baseStats holds the amounts, and these two pointers tell the class which of its stats mean
    // coins and food. The records are only pointed to, so they must outlive the calls below.
    m.unitClass.statCoinsConsumption = &coin;
    m.unitClass.statFoodConsumption = &food;
    m.unitClass.classLevels[0]->levelUpgrades[0]->levelUpgradeValues.push_back(TestUnitModel::Add(&coin, 0.25f));
    EXPECT_FLOAT_EQ(m.unitClass.CoinConsumptionPerUnit(m.Stack({})), 1.5f);
    EXPECT_FLOAT_EQ(m.unitClass.CoinConsumptionPerUnit(m.Stack({0})), 1.75f);
    EXPECT_FLOAT_EQ(m.unitClass.FoodConsumptionPerUnit(m.Stack({0})), 0.5f);
}

// Trailing -1 entries carry no choice, so arrays of different length can be equal, and a missing
// array equals one without upgrades. A filled slot on one side only keeps the stacks apart.
TEST(StackingTest, UpgradesEqualForStacking) {
    std::vector<int> a{0}, a2{0, -1}, b{1}, empty{}, twelve(12, -1), zero{0};
    struct Case {
        const char* name;
        const std::vector<int>* x;
        const std::vector<int>* y;
        bool equal;
    };
    const Case cases[] = {
        {"same array", &a, &a, true},     {"both missing", nullptr, nullptr, true},
        {"[0] and [0,-1]", &a, &a2, true}, {"[0] and [1]", &a, &b, false},
        {"[] and twelve -1", &empty, &twelve, true}, {"[] and [0]", &empty, &zero, false},
        {"missing and twelve -1", nullptr, &twelve, true}, {"missing and [0]", &zero, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GarrisonUnit::UpgradesEqualForStacking(c.x, c.y), c.equal) << c.name;
        // Swapping the arguments catches a comparison that looks only at the slots of its first
        // array.
        EXPECT_EQ(GarrisonUnit::UpgradesEqualForStacking(c.y, c.x), c.equal) << c.name << " (swapped)";
    }
}

// A stack names its class twice, by record pointer and by enumeration. CheckForErrors fills in
// whichever is missing and also repairs the upgrade slots.
TEST(CheckForErrorsTest, ReconcilesClassFieldsThroughTheCampaignManager) {
    TestUnitModel warrior, knight;
    GarrisonUnit u;
    u.unitClass = &warrior.unitClass;
    u.unitUpgrades.reset();
    u.CheckForErrors();  // no campaign manager: nothing happens
    EXPECT_EQ(u.unitClassEnum, UnitClass::None);
    EXPECT_FALSE(u.unitUpgrades);

    // The manager is never passed to CheckForErrors; constructing it is enough to make it found.
    // It must therefore come after the first call, which expects none.
    FakeCampaignManager gm;
    gm.classes = {{UnitClass::Warrior, &warrior.unitClass}, {UnitClass::Knight, &knight.unitClass}};
    u.CheckForErrors();
    EXPECT_EQ(u.unitClassEnum, UnitClass::Warrior);
    EXPECT_EQ(*u.unitUpgrades, GarrisonUnit::NewUpgradeSlots());

    // A save carries only the enumeration, so the record pointer has to be looked up from it.
    GarrisonUnit fromSave;
    fromSave.unitClassEnum = UnitClass::Knight;
    fromSave.CheckForErrors();
    EXPECT_EQ(fromSave.unitClass, &knight.unitClass);

    GarrisonUnit mismatched;  // the enumeration wins
    mismatched.unitClass = &warrior.unitClass;
    mismatched.unitClassEnum = UnitClass::Knight;
    mismatched.CheckForErrors();
    EXPECT_EQ(mismatched.unitClass, &knight.unitClass);

    TestUnitModel stranger;  // an unregistered record stays as it is
    GarrisonUnit unknown;
    unknown.unitClass = &stranger.unitClass;
    unknown.unitUpgrades = std::vector<int>{0, 1};
    unknown.CheckForErrors();
    EXPECT_EQ(unknown.unitClassEnum, UnitClass::None);
    EXPECT_EQ(unknown.unitClass, &stranger.unitClass);
    EXPECT_EQ(unknown.unitUpgrades->size(), 12u);  // a short array gets its missing slots
    EXPECT_EQ((*unknown.unitUpgrades)[1], 1);
    EXPECT_EQ((*unknown.unitUpgrades)[2], -1);
}

// The class record is shared between stack and clone, but the slots are copied, so a change made
// during a battle does not reach the garrison's stack. The count drops from 9 to 1 while the
// experience stays.
TEST(StackCopyTest, BattleCloneIsOneSeparateSoldier) {
    TestUnitModel m;
    GarrisonUnit u = m.Stack({0, 1}, 9);
    u.unitExp = 7;
    auto clone = u.CloneForBattleInstance();
    EXPECT_EQ(clone->unitCount, 1);
    EXPECT_EQ(clone->unitClass, &m.unitClass);
    EXPECT_EQ(clone->unitClassEnum, UnitClass::Warrior);
    EXPECT_EQ(clone->unitExp, 7);
    EXPECT_EQ(*clone->unitUpgrades, *u.unitUpgrades);
    (*clone->unitUpgrades)[2] = 0;
    EXPECT_EQ((*u.unitUpgrades)[2], -1);

    u.unitUpgrades.reset();
    // A clone always gets an array, even from a stack without one, so its slots can be read
    // without a null check.
    EXPECT_EQ(*u.CloneForBattleInstance()->unitUpgrades, GarrisonUnit::NewUpgradeSlots());
}

TEST(StackSaveTest, SaveAndApplyRoundTripAndPadShortArrays) {
    TestUnitModel m;
    GarrisonUnit u = m.Stack({0, 1}, 9);
    u.unitClassEnum = UnitClass::Archer;
    u.unitExp = 33;
    GarrisonUnitSave save = u.GetSave();
    // The save stores the class as the enumeration's number, here 4, and not the record. ApplySave
    // therefore needs the record from its caller.
    EXPECT_EQ(save.unitClassName, 4);

    Json j = save;
    // The exact text pins member names and order as well as values, because existing saves depend
    // on the names.
    EXPECT_EQ(j.dump(), R"({"unitCount":9,"unitClassName":4,"unitUpgrades":[0,1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1],"unitExp":33})");
    GarrisonUnitSave read = j.get<GarrisonUnitSave>();
    GarrisonUnit back;
    back.ApplySave(read, &m.unitClass);
    EXPECT_EQ(back.unitCount, 9);
    EXPECT_EQ(back.unitClassEnum, UnitClass::Archer);
    EXPECT_EQ(back.unitClass, &m.unitClass);
    EXPECT_EQ(back.unitExp, 33);
    EXPECT_EQ(*back.unitUpgrades, *u.unitUpgrades);

    // A hand-edited or old file with a short array: padded, so the stack can still level up.
    auto shortSave = Json::parse(R"({"unitCount":2,"unitClassName":1,"unitUpgrades":[0],"unitExp":0})").get<GarrisonUnitSave>();
    GarrisonUnit padded;
    padded.ApplySave(shortSave, &m.unitClass);
    ASSERT_EQ(padded.unitUpgrades->size(), 12u);
    EXPECT_EQ(padded.UnitLevel(), 2);
    // Slot 0 is filled, so the upgrade needs slot 1, which exists only because the array was
    // padded from one entry to twelve.
    EXPECT_TRUE(padded.UpgradeUnitLevel(0));

    // Null survives reading and writing, so a save is not altered just by passing through. Only
    // ApplySave replaces it with twelve empty slots, and that also clears the upgrades the stack
    // had before. The missing unitExp reads as 0.
    auto nullSave = Json::parse(R"({"unitCount":2,"unitClassName":1,"unitUpgrades":null})").get<GarrisonUnitSave>();
    EXPECT_FALSE(nullSave.unitUpgrades);
    EXPECT_EQ(Json(nullSave).dump(), R"({"unitCount":2,"unitClassName":1,"unitUpgrades":null,"unitExp":0})");
    padded.ApplySave(nullSave, &m.unitClass);
    EXPECT_EQ(*padded.unitUpgrades, GarrisonUnit::NewUpgradeSlots());
}

TEST(StackSaveTest, GarrisonSaveRoundTripAndDeepClone) {
    // A garrison that was never saved is written as null, which stays distinct from an empty list.
    GarrisonSave fresh;
    EXPECT_EQ(Json(fresh).dump(), R"({"garrisonUnitsSave":null})");
    EXPECT_FALSE(Json::parse(R"({"garrisonUnitsSave":null})").get<GarrisonSave>().garrisonUnitsSave);

    GarrisonUnitSave a, b;
    a.unitCount = 3;
    a.unitClassName = 1;
    b.unitCount = 4;
    b.unitClassName = 5;
    b.unitUpgrades.reset();
    GarrisonSave save;
    save.garrisonUnitsSave = std::vector<GarrisonUnitSave>{a, b};
    Json j = save;
    GarrisonSave read = j.get<GarrisonSave>();
    ASSERT_TRUE(read.garrisonUnitsSave);
    ASSERT_EQ(read.garrisonUnitsSave->size(), 2u);
    EXPECT_EQ((*read.garrisonUnitsSave)[1].unitClassName, 5);
    EXPECT_FALSE((*read.garrisonUnitsSave)[1].unitUpgrades);
    EXPECT_EQ(Json(read).dump(), j.dump());

    // Null entries in a file are left out.
    auto holes = Json::parse(R"({"garrisonUnitsSave":[null,{"unitCount":1,"unitClassName":2},7]})").get<GarrisonSave>();
    ASSERT_EQ(holes.garrisonUnitsSave->size(), 1u);
    EXPECT_EQ((*holes.garrisonUnitsSave)[0].unitClassName, 2);

    // Clone must copy the nested slot arrays too. One write goes to a slot and the other to a
    // count, so sharing at either depth would show up in the original.
    GarrisonSave copy = save.Clone();
    (*(*copy.garrisonUnitsSave)[0].unitUpgrades)[0] = 3;
    (*copy.garrisonUnitsSave)[1].unitCount = 40;
    EXPECT_EQ((*(*save.garrisonUnitsSave)[0].unitUpgrades)[0], -1);
    EXPECT_EQ((*save.garrisonUnitsSave)[1].unitCount, 4);
}

}  // namespace
}  // namespace vask
