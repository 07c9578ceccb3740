// The packaged campaign data passes the data check and keeps its balance promises; the check
// catches the faults it is there for.
#include <gtest/gtest.h>

#include <map>

#include "TestSupport.h"
#include "campaign/CampaignDataCheck.h"
#include "engine/assets/Assets.h"
#include "campaign/GarrisonUnit.h"
#include "campaign/RelationShipData.h"
#include "campaign/WorldDefinitionSO.h"
#include "campaign/CurrencyIds.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/text/TextSprites.h"
#include <set>

namespace vask {
namespace {

using Relationships::OwnerType;
using SettlementData::SettlementType;

// Runs CheckCampaignData over two sets of data: the packaged records, which must give no errors or
// warnings, and a temporary folder of damaged ones, where expected issues are matched by level,
// record and message fragment. Between these, other tests load packaged records directly and check
// unit classes, pictures and the strength of the default world's factions. Loaded records stay in
// caches shared by the whole process, so the caches have to be cleared whenever the asset root
// changes, which the fixture does on the way in and on the way out.
TEST(CampaignDataCheckTest, PackagedDataPasses) {
    ClearCampaignRecordCaches();
    DataCheckReport report = CheckCampaignData();
    EXPECT_EQ(report.ErrorCount(), 0) << report.Describe(DataIssueLevel::Error);
    EXPECT_EQ(report.Count(DataIssueLevel::Warning), 0) << report.Describe(DataIssueLevel::Warning);
    // Info issues do not fail the test; their number is printed only when it is above zero.
    if (int pictures = report.Count(DataIssueLevel::Info))
        std::printf("data check: %d info lines (pictures not drawn yet and the like)\n", pictures);
}

TEST(CampaignDataCheckTest, PackagedUnitClassesLoadByName) {
    for (UnitClass c : AllUnitClasses) {
        const UnitClassSO* so = UnitClassSO::LoadForClass(c);
        ASSERT_NE(so, nullptr) << UnitClassName(c);
        EXPECT_FALSE(so->ClassName().empty());
        // A stack with no branch chosen, so the stats and the price read below are the class's own
        // starting values.
        GarrisonUnit fresh;
        fresh.unitClass = so;
        EXPECT_GT(fresh.UnitStat(so->statHealth), 0);
        // The bound lies above zero so that a speed that is positive but almost nothing fails as
        // well.
        EXPECT_GT(fresh.UnitStat(so->statAttackSpeed), 0.05f);
        EXPECT_EQ(so->PurchasePriceForUnit(&fresh), so->classDefaultPrice);
        // Stats are shared records: every class names the same health stat object.
        EXPECT_EQ(so->statHealth, UnitClassSO::LoadForClass(UnitClass::Warrior)->statHealth);
        // The same pointer must come back with the extension written out; a second copy of the
        // record would break code that compares classes by address.
        EXPECT_EQ(UnitClassSO::Load(so->assetName + ".json"), so);
    }
}

// Every picture the records name is drawn: each stack's sprite at every level and branch, the
// currency icons (also as inline rich-text icons) and the settlement kinds' map sprites.
TEST(CampaignDataCheckTest, EverySpriteTheRecordsNameResolves) {
    // Both caches are emptied so that every lookup below starts from the data and not from what an
    // earlier test left behind.
    ClearCampaignRecordCaches();
    SpriteRegistry::Clear();
    // Capturing starts before the first lookup, because the test ends by requiring that none of
    // them logged a warning.
    LogCapture log;
    std::set<std::string> seen;
    // Checks one picture name and remembers it. The name goes into the set even when a check
    // fails, and a name met twice counts once.
    auto check = [&](const std::string& name, const std::string& where) {
        EXPECT_FALSE(name.empty()) << where;
        EXPECT_NE(SpriteRegistry::Find(name), nullptr) << where << " names " << name;
        seen.insert(name);
    };
    for (UnitClass c : AllUnitClasses) {
        const UnitClassSO* so = UnitClassSO::LoadForClass(c);
        ASSERT_NE(so, nullptr);
        // This stack climbs the levels with branch 0 in each lower slot. Branches are therefore
        // tried on top of a 0, 0, ... path, not in every combination with the branches below them.
        GarrisonUnit stack;
        stack.unitClass = so;
        check(stack.UnitSprite(), so->assetName + " without upgrades");
        // fill the slots one level at a time, trying each branch of the level
        for (int level = 0; level < so->LevelCount(); ++level) {
            // the level's own picture shows when a branch has none
            check(so->GetLevelData(level)->classLevelSprite, so->assetName + " level " + std::to_string(level));
            int branches = static_cast<int>(so->GetLevelData(level)->levelUpgrades.size());
            for (int b = 0; b < branches; ++b) {
                // The branch is tried on a copy. At level 2, for example, slots 0 and 1 hold 0
                // while slot 2 runs through each b; afterwards the stack itself takes 0 there and
                // moves on.
                GarrisonUnit upgraded = stack;
                (*upgraded.unitUpgrades)[level] = b;
                check(upgraded.UnitSprite(), so->assetName + " level " + std::to_string(level) + " branch " + std::to_string(b));
            }
            (*stack.unitUpgrades)[level] = 0;
        }
    }
    for (const char* id : {"COIN", "FOOD", "XP", "GEM", "ENERGY"}) {
        check(CurrencyIds::GetSprite(id), id);
        // A currency needs two registrations: the sprite checked above and a separate entry for
        // use inside rich text. Having one does not prove the other.
        EXPECT_NE(TextSprites::Find(CurrencyIds::GetTextSpriteName(id)), nullptr) << id << " in rich text";
    }
    for (const char* kind : {"Capital", "Town", "Fort", "Village"}) {
        auto record = Assets::LoadJson(std::string("SettlementTemplates/Settlement_") + kind);
        ASSERT_TRUE(record.has_value()) << kind;
        // A missing key reads as an empty string, so it fails the check's test for an empty name
        // and is reported with the kind.
        check(record->value("settlementVisual", std::string()), kind);
    }
    // The sum is 65 class pictures, 5 currencies and 4 settlement kinds, 74 in all. Since the set
    // holds distinct names, two records that share a picture lower the count and can fail this
    // even though each name resolves.
    EXPECT_GE(seen.size(), 5u * 13 + 5 + 4) << "a distinct picture per class level and branch";
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    // Drops the rich-text icons so that they do not carry over into later tests.
    TextSprites::Clear();
}

// The default world keeps the player small and the factions strong but spread.
TEST(CampaignDataCheckTest, DefaultWorldBalance) {
    const WorldDefinitionSO* world = WorldDefinitionSO::Load("worlds/default");
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->settlementLayout, nullptr);
    auto start = Assets::LoadJson(world->worldStartConfig);
    ASSERT_TRUE(start);
    int startArmy = 0;
    // The player's starting strength is the sum over all starting stacks; the limits below are
    // relative to it, so changing the start army moves them too.
    for (const Json& stack : (*start)["playerGarrisonUnits"]) startArmy += stack["unitCount"].get<int>();

    // Totals for one owner; largest is the soldier count of its strongest single settlement.
    struct Faction {
        int settlements = 0, capitals = 0, soldiers = 0, largest = 0;
    };
    std::map<OwnerType, Faction> factions;
    // Stays -1 if the layout never lists the settlement, so the check for more than 0 catches both
    // a missing settlement and an empty garrison.
    int beliza = -1;
    for (const auto* def : world->settlementLayout->GetSettlementDefinitions()) {
        // The first settlement of an owner creates a zeroed entry, so the map's size is the number
        // of different owners in the layout.
        Faction& f = factions[def->ownerType];
        int soldiers = 0;
        for (const auto& seed : def->defenseStackSeeds) soldiers += seed.unitCount;
        ++f.settlements;
        f.capitals += def->settlementType == SettlementType::Capital;
        f.soldiers += soldiers;
        f.largest = std::max(f.largest, soldiers);
        if (def->SettlementId() == "main.ctr_beliza") beliza = soldiers;
    }
    EXPECT_FALSE(factions.contains(OwnerType::Player));  // the player starts with an army only
    ASSERT_EQ(factions.size(), 5u);
    for (const auto& [owner, f] : factions) {
        SCOPED_TRACE(std::string(Relationships::OwnerTypeName(owner)));
        EXPECT_EQ(f.settlements, 10);
        EXPECT_EQ(f.capitals, 1);
        // With a start army of 50, a faction needs more than 400 soldiers. If it has 450, its
        // largest garrison must stay below 150, so no single settlement may hold a third of the
        // whole.
        EXPECT_GT(f.soldiers, 8 * startArmy);  // stronger than the player...
        EXPECT_LT(f.largest, f.soldiers / 3);  // ...but spread over their settlements
    }
    EXPECT_GT(beliza, 0);
    // With a start army of 50 the garrison may hold from 1 to 24 soldiers.
    EXPECT_LT(beliza, startArmy / 2);  // the tutorial's first conquest is an easy one
}

// A small data folder with one of each fault the check is for.
class BrokenDataTest : public ::testing::Test {
protected:
    // Points the asset root at the temporary folder and fills it with records. The old root is
    // saved first for TearDown, and the caches are cleared because packaged records loaded by
    // earlier tests would otherwise be returned in place of these.
    void SetUp() override {
        _previousRoot = Assets::Root();
        Assets::SetRoot(_folder.path());
        ClearCampaignRecordCaches();
        // Both stats exist as records, so the warrior's missing statDamage is a fault of the class
        // and not of an absent stat file.
        for (const char* stat : {"Health", "Damage"}) Write(std::string("Stats/") + stat, R"({"statName":"x"})");
        // Health is the only base stat, so attack and move speed count as 0 when the battle row
        // further down is compared with them.
        Write("Units/UnitClass_Warrior", R"({"classDefaultPrice":10,"baseStats":{"Stats/Health":10},
            "classDefaultIcon":"Sprites/Units/Undrawn",
            "statHealth":"Stats/Health","classLevels":[]})");
        // Two ways to lack a first branch: level 0 has an empty list, level 1 has null in first
        // place. The branch after the null must still be read, since it holds the change to a
        // missing class.
        Write("Units/UnitClass_Knight", R"({"classDefaultPrice":10,"classLevels":[{"levelUpgrades":[]},
            {"levelUpgrades":[null,{"levelUpgradeValues":[{"upgradeType":3,"upgradeChangeClass":"Units/Nope"}]}]}]})");
        Write("RelationShipData", R"({"_ownerColors":[{"ownerType":1,"mainColor":"#FF0000"}]})");
        // An id made only of dots normalises to an empty one, which the check must refuse.
        Write("worlds/broken", R"({"worldId":"..","settlementLayout":"worlds/default/SettlementLayout"})");
        Write("worlds/default", R"({"worldId":"default","settlementLayout":"worlds/default/SettlementLayout"})");
        // Once trimmed and lower-cased this id equals that of the record above, so the two worlds
        // collide although their texts differ.
        Write("worlds/also_default", R"({"worldId":" Default ","settlementLayout":"worlds/default/SettlementLayout"})");
        Write("worlds/default/SettlementLayout", R"({"entries":[
            {"settlementData":"Settlements/ownerless"},
            {"settlementData":"Settlements/stranger"},
            {"settlementData":"Settlements/twin_a"},
            {"settlementData":"Settlements/twin_b"},
            {"settlementData":"Settlements/missing"}]})");
        Write("Settlements/ownerless", R"({"settlementId":"test.ownerless","Garrison":5})");
        // The seed takes branch 0 at level 0, which neither class in this folder offers.
        Write("Settlements/stranger", R"({"settlementId":"test.stranger","OwnerType":7,"Garrison":5,
            "defenseStackSeeds":[{"unitCount":3,"stackUnitClass":1,"tier0Choice":0}]})");
        Write("Settlements/twin_a", R"({"settlementId":"test.twin","OwnerType":1,"Garrison":5})");
        // Differs from its twin only by a leading space and capitals, so the duplicate shows only
        // if ids are normalised before they are compared.
        Write("Settlements/twin_b", R"({"settlementId":" Test.Twin","OwnerType":2,"Garrison":5})");
        Write("Settlements/unused", R"({"settlementId":"test.unused","OwnerType":2})");
        // No other record refers to this one, so it is found only if the check goes through the
        // files themselves and does not just follow references.
        Write("Units/corrupt", "{ not json");
        Files::CreateFolder(Files::Join(_folder.path(), "Shop"));
        Write("Shop/Offer_BattleAd", R"({"rewardID":"COIN","rewardAmount":5,"useRewardedAdAsPrice":true,"adReason":3,
            "adRewardAmount":5})");
        // The card shows the special amount, 15, while the advertisement pays 10; the plain reward
        // of 10 would have matched.
        Write("Shop/Offer_ShortAd", R"({"rewardID":"GEM","rewardAmount":10,"hasSpecialRewardAmount":true,
            "specialRewardAmount":15,"useRewardedAdAsPrice":true,"adReason":1,"adRewardAmount":10})");
        // 5,000,000,000 is above 4,294,967,295, the largest unsigned 32-bit number. The currency
        // is given through OTHER, so the check must resolve otherRewardID before it knows this is
        // energy.
        Write("Shop/Offer_HugeEnergy", R"({"rewardID":"OTHER","otherRewardID":"ENERGY","rewardAmount":5000000000})");
        // The second GEM is written as OTHER with its own id, and a null stands between the two;
        // both must be handled to find the repeat.
        Write("Shop/Offer_Twice", R"({"useMultipleCurrenciesAsPrice":true,"rewardID":"COIN","rewardAmount":1,
            "currencyPrices":[{"currencyId":"GEM","amount":1},null,{"currencyId":"OTHER","otherCurrencyId":"GEM","amount":2}]})");
        // The control record: reward and advertisement both give 3, and the repeated GEM sits in a
        // list that has no effect here.
        Write("Shop/Offer_Fine", R"({"rewardID":"GEM","rewardAmount":3,"useRewardedAdAsPrice":true,"adReason":1,
            "adRewardAmount":3,"useMultipleCurrenciesAsPrice":true,"currencyPrices":[{"currencyId":"GEM"},{"currencyId":"GEM"}]})");
        Write("Shop/ShopScreen", R"({"offers":["Shop/Offer_Fine","Shop/Offer_Gone"]})");
        // The only soldier row, so the knight has none. Its dispersion of 3 exceeds the warrior's
        // attack of 0, and its speed spread of 0.5 reaches a move speed that was never set.
        Write("Battle/BattleNPCData", R"({"_npcs":[{"npcType":1,"IS_AUTO_FINDING_NEW_ENEMIES":false,
            "CONST_ATTACK_DISPERSION":3,"CONST_DISTANCE_TO_START_ATTACKING":0,"CONST_SPEED_OF_MOVE_DISPERSION":0.5}]})");
    }
    // Clears the caches so that no record from the temporary folder reaches a later test, and
    // restores the root before the folder member is destroyed with the fixture.
    void TearDown() override {
        ClearCampaignRecordCaches();
        Assets::SetRoot(_previousRoot);
    }
    // Takes a record name as the report prints it, without extension. A failed write leaves only
    // this helper, so SetUp goes on to the next record, but the fatal failure keeps the test body
    // from running.
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::WriteText(Files::Join(_folder.path(), name + ".json"), text));
    }

    test::TempDataFolder _folder;
    std::string _previousRoot;
};

TEST_F(BrokenDataTest, EveryFaultIsReportedWithoutACrash) {
    DataCheckReport r = CheckCampaignData();
    // Attaches the full report to each failure below, so a missing issue can be compared with what
    // was found.
    SCOPED_TRACE(r.Describe());
    using L = DataIssueLevel;
    // One expected issue; the fragment need only be part of the message, so the wording around it
    // may change.
    struct Case {
        DataIssueLevel level;
        const char* record;
        const char* fragment;
    };
    const Case cases[] = {
        {L::Error, "Units/corrupt", "is not valid JSON"},
        {L::Error, "Units/UnitClass_Warrior", "class has no level"},
        {L::Error, "Units/UnitClass_Warrior", "statDamage is not set"},
        {L::Error, "Units/UnitClass_Knight", "level 0 has no first branch"},
        {L::Error, "Units/UnitClass_Knight", "level 1 has no first branch"},
        {L::Error, "Units/UnitClass_Knight", "changes class to a missing class record"},
        {L::Error, "Units/UnitClass_Cavalry", "unit class record is missing"},
        {L::Error, "Battle/BattleNPCData", "no soldier row for Knight"},
        {L::Error, "Battle/BattleNPCData", "Warrior soldiers never look for a new enemy"},
        {L::Error, "Battle/BattleNPCData", "Warrior soldiers have no attack range"},
        {L::Error, "Battle/BattleNPCData", "Warrior attack dispersion 3 is above its attack 0"},
        {L::Error, "Battle/BattleNPCData", "Warrior speed spread reaches its move speed"},
        {L::Error, "RelationShipData", "no owner colour for Tundras"},
        {L::Error, "RelationShipData", "no relationship colour for Neutral"},
        {L::Error, "worlds/broken", "world id '..' is invalid"},
        {L::Error, "worlds/default", "duplicate world id 'default'"},
        {L::Error, "worlds/default/SettlementLayout", "entry 4 has no settlement definition"},
        {L::Error, "worlds/default/SettlementLayout", "duplicate settlement id test.twin"},
        {L::Error, "worlds/default/SettlementLayout", "the tutorial settlement main.ctr_beliza is missing"},
        {L::Error, "Settlements/ownerless", "settlement has no owner"},
        {L::Error, "Settlements/stranger", "owner 7 is outside the owner enumeration"},
        {L::Error, "Settlements/stranger", "takes branch 0 at level 0"},
        {L::Warning, "worlds/default/SettlementLayout", "legacy settlement main.ctr_beliza is missing"},
        {L::Info, "Settlements/unused", "no world layout places this settlement"},
        {L::Warning, "Sprites/Units/Undrawn", "no atlas holds this sprite"},
        {L::Error, "Shop/Offer_BattleAd", "priced by an advertisement whose reason 3 grants nothing itself"},
        {L::Error, "Shop/Offer_ShortAd", "its advertisement pays 10 but its card shows 15"},
        {L::Error, "Shop/Offer_HugeEnergy", "energy reward 5000000000 is outside 32 bits"},
        {L::Error, "Shop/Offer_Twice", "its price names GEM twice"},
        {L::Error, "Shop/ShopScreen", "lists a missing offer \"Shop/Offer_Gone\""},
    };
    // Uses EXPECT so that one run lists each issue that is missing. Issues beyond the table do not
    // fail here.
    for (const Case& c : cases) EXPECT_TRUE(r.Has(c.level, c.record, c.fragment)) << c.record << ": " << c.fragment;
    // An advertisement price ignores its currency list, and a sound offer is not reported.
    for (const DataIssue& i : r.issues) EXPECT_NE(i.record, "Shop/Offer_Fine") << i.message;
}

TEST_F(BrokenDataTest, BrokenClassesAreHandledByTheUnitModel) {
    const UnitClassSO* knight = UnitClassSO::LoadForClass(UnitClass::Knight);
    ASSERT_NE(knight, nullptr);
    EXPECT_EQ(knight->CoinsToNextLevel(-1), -1);  // level 0 has no branch
    GarrisonUnit u;
    u.unitClass = knight;
    (*u.unitUpgrades)[0] = 0;
    (*u.unitUpgrades)[1] = 0;
    // Both chosen slots lead to no usable branch and the record names no picture at all, so the
    // result is empty.
    EXPECT_EQ(u.UnitSprite(), "");
    // Neither slot adds a cost, which leaves the class's default price of 10.
    EXPECT_EQ(knight->PurchasePriceForUnit(&u), 10);
    const UnitClassSO* warrior = UnitClassSO::LoadForClass(UnitClass::Warrior);
    ASSERT_NE(warrior, nullptr);
    EXPECT_EQ(warrior->GetLevelData(0), nullptr);
    // The slots keep their 0, 0 from the knight, but this class has no levels, so only the base
    // health of 10 remains.
    u.unitClass = warrior;
    EXPECT_FLOAT_EQ(u.UnitStat(warrior->statHealth), 10);  // slots beyond the class are logged and skipped
    EXPECT_EQ(UnitClassSO::LoadForClass(UnitClass::Cavalry), nullptr);
}

}  // namespace
}  // namespace vask
