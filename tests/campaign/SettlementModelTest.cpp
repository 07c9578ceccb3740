// Settlement ids, legacy names, the stable hash, the economy variety and settlement state helpers.
#include <gtest/gtest.h>

#include <set>

#include "campaign/SettlementDataSO.h"
#include "campaign/SettlementState.h"

namespace vask {
namespace {

using namespace SettlementData;

// Normalize trims the text, lower-cases it, turns inner white space into underscores and drops
// other characters outside the id alphabet. In "Fort #1" the space becomes an underscore while the
// # simply vanishes, which gives fort_1.
TEST(SettlementIdsTest, Normalize) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A hex escape takes in all hex digits that follow it, so "\xC3\x84" and "bc" have to be
    // separate literals; joined, the b and c would belong to the escape. The no-break space C2 A0
    // and the ideographic space E3 80 80 count as white space, a stray FF byte is dropped, and the
    // Kelvin sign E2 84 AA becomes a plain k instead of being dropped with the other non-ASCII
    // letters.
    for (Case c : {Case{"", ""}, {"   ", ""}, {" Main.Ctr Beliza ", "main.ctr_beliza"}, {"!!!", ""},
                   {"A b C", "a_b_c"}, {"A\tb\tC", "a_b_c"}, {"Fort #1", "fort_1"}, {"\xC3\x84" "bc", "bc"},
                   {"x-y.z_0", "x-y.z_0"}, {"a\xC2\xA0" "b", "a_b"}, {"\xC2\xA0" "ab\xE3\x80\x80", "ab"},
                   {"bad\xFF" "byte", "badbyte"}, {"\xE2\x84\xAA" "elvin", "kelvin"}}) {
        EXPECT_EQ(SettlementIds::Normalize(c.in), c.out) << c.in;
        // A second pass must change nothing, because an id that is already normalised can be
        // normalised again on its way to the hash.
        EXPECT_EQ(SettlementIds::Normalize(SettlementIds::Normalize(c.in)), c.out) << "twice: " << c.in;
    }
}

// Valid means already in normalised form, not empty and not made of dots alone. Upper case and
// outer spaces are refused here, not repaired.
TEST(SettlementIdsTest, IsValid) {
    EXPECT_TRUE(SettlementIds::IsValid("main.ctr_beliza"));
    EXPECT_TRUE(SettlementIds::IsValid("europe"));
    EXPECT_TRUE(SettlementIds::IsValid(".hidden"));
    for (const char* bad : {"Main.ctr_beliza", " main.ctr_beliza", "", "   ", "a b", ".", "..", "..."})
        EXPECT_FALSE(SettlementIds::IsValid(bad)) << '"' << bad << '"';
}

// The variety seed of a settlement is this hash, so a different result would shift the incomes and
// garrisons derived from existing ids.
TEST(SettlementIdsTest, StableHashGoldenValues) {
    // Empty text leaves the FNV-1a start value 0x811C9DC5, and clearing its top bit gives
    // 0x011C9DC5, which is 18652613.
    EXPECT_EQ(SettlementIds::StableHash(""), 0x011C9DC5);
    EXPECT_EQ(SettlementIds::StableHash(""), 18652613);
    EXPECT_EQ(SettlementIds::StableHash("main.ctr_beliza"), 1608995737);
    EXPECT_EQ(SettlementIds::StableHash("main.ctr_beliza"), 0x5FE75399);
    EXPECT_EQ(SettlementIds::StableHash("  MAIN.Ctr_Beliza "), 1608995737);  // normalised first
    EXPECT_EQ(SettlementIds::StableHash("a"), 0x640C292C);  // FNV-1a("a") is 0xE40C292C; the top bit goes
    // Without the top bit the result fits a signed 32-bit integer and is never negative.
    for (const char* id : {"default", "europe", "x", "main.lft_ingenhofen"}) EXPECT_GE(SettlementIds::StableHash(id), 0);
}

TEST(SettlementIdsTest, LegacyNames) {
    struct Case {
        int value;
        const char* id;
    };
    for (Case c : {Case{1, "main.san_conquest"}, {12, "main.tun_hrinbjuthveit"}, {25, "main.rgt_settlement"},
                   {39, "main.ctr_beliza"}, {50, "main.lft_ingenhofen"}}) {
        std::string id;
        EXPECT_TRUE(SettlementIds::TryGetLegacySettlementId(c.value, id));
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(SettlementIds::GetLegacySettlementId(static_cast<SettlementName>(c.value)), c.id);
    }
    // The preset text shows that a failed lookup leaves the output alone. Legacy values run from 1
    // to 50, so 0 and 51 are the nearest misses; GetLegacySettlementId has no flag to return and
    // answers with empty text.
    std::string id = "unchanged";
    EXPECT_FALSE(SettlementIds::TryGetLegacySettlementId(0, id));
    EXPECT_FALSE(SettlementIds::TryGetLegacySettlementId(51, id));
    EXPECT_FALSE(SettlementIds::TryGetLegacySettlementId(SettlementName::None, id));
    EXPECT_EQ(id, "unchanged");
    EXPECT_EQ(SettlementIds::GetLegacySettlementId(SettlementName::None), "");

    // Fifty distinct, valid ids.
    std::set<std::string> all;
    for (int n = 1; n <= LegacySettlementNameCount; ++n) {
        ASSERT_TRUE(SettlementIds::TryGetLegacySettlementId(n, id));
        EXPECT_TRUE(SettlementIds::IsValid(id)) << id;
        all.insert(id);
    }
    // The set drops duplicates, so fifty entries mean that no two legacy names share an id.
    EXPECT_EQ(all.size(), 50u);
    EXPECT_EQ(SettlementIds::CityGarrisonId("main.ctr_beliza"), "main.ctr_beliza.city");
    EXPECT_EQ(SettlementIds::MercGarrisonId("main.ctr_beliza"), "main.ctr_beliza.merc");
}

// Both the id and the kind feed the hash, so the expected numbers of the variety tests hold for
// this pair only.
SettlementDataSO Beliza() {
    SettlementDataSO d;
    d.settlementId = "main.ctr_beliza";
    d.settlementType = SettlementType::Village;
    return d;
}

TEST(SettlementVarietyTest, WorkedExample) {
    SettlementDataSO d = Beliza();
    EXPECT_EQ(d.GetStableVarietySeed(), 1608995737);
    EXPECT_NEAR(d.GetDeterministic01(17), 0.0811490f, 1e-6f);
    // The draw is a whole number divided by 2^24 - 1; both parts are exact as floats, which allows
    // the much tighter tolerance.
    EXPECT_NEAR(d.GetDeterministic01(17), 1361455.0f / 16777215.0f, 1e-9f);
    // The factor is 1 + variance * (2r - 1). With r = 0.081149 that is 1 - 0.14 * 0.837702 =
    // 0.882722. The first argument selects an independent draw, so one settlement can be poor and
    // still well defended.
    EXPECT_NEAR(d.GetDeterministicMultiplier(17, 0.14f), 0.882722f, 1e-6f);
    EXPECT_NEAR(d.GetDeterministicMultiplier(43, 0.18f), 0.965276f, 1e-6f);
    EXPECT_NEAR(d.GetDeterministicMultiplier(101, 0.08f), 0.932851f, 1e-6f);

    struct Case {
        int authored;
        int income;
        int garrison;
    };
    // Results round to the nearest whole number: 100 gives 88.27, so 88 income, and 96.53, so 97
    // soldiers. An authored 0 still yields 1.
    for (Case c : {Case{10, 9, 10}, {100, 88, 97}, {0, 1, 1}}) {
        d.baseIncome = c.authored;
        d.garrison = c.authored;
        EXPECT_EQ(d.GetRuntimeBaseIncome(), c.income) << c.authored;
        EXPECT_EQ(d.GetRuntimeGarrisonCount(), c.garrison) << c.authored;
    }
    // 10 * 0.932851 = 9.33 rounds to 9. Unlike income, a count of zero or less stays at 0, while a
    // positive count never falls below 1.
    EXPECT_EQ(d.GetRuntimeDefenseSeedCount(0, 10), 9);
    EXPECT_EQ(d.GetRuntimeDefenseSeedCount(0, 0), 0);
    EXPECT_EQ(d.GetRuntimeDefenseSeedCount(3, -4), 0);
    EXPECT_GE(d.GetRuntimeDefenseSeedCount(0, 1), 1);
}

TEST(SettlementVarietyTest, VarianceLimitsAndDependence) {
    SettlementDataSO d = Beliza();
    d.baseIncome = 37;
    d.garrison = 23;
    d.incomeVariance = 0;
    d.garrisonVariance = 0;
    EXPECT_EQ(d.GetRuntimeBaseIncome(), 37);
    EXPECT_EQ(d.GetRuntimeGarrisonCount(), 23);
    // A negative variance acts as 0, so the factor is exactly 1 whatever the draw.
    EXPECT_FLOAT_EQ(d.GetDeterministicMultiplier(17, -3), 1);

    // Above 1 acts as 1: the factor is 2 r, between 0 and 2.
    float r = d.GetDeterministic01(17);
    EXPECT_FLOAT_EQ(d.GetDeterministicMultiplier(17, 5), 2 * r);

    // The kind is part of the hash, and the legacy name seeds a definition without an id.
    SettlementDataSO town = Beliza();
    town.settlementType = SettlementType::Town;
    EXPECT_NE(town.GetDeterministic01(17), d.GetDeterministic01(17));
    SettlementDataSO legacy;
    legacy.settlementName = SettlementName::CtrBeliza;
    EXPECT_EQ(legacy.GetStableVarietySeed(), 1608995737);
    SettlementDataSO nameless;
    // With neither an id nor a legacy name the seed is 0, not 18652613, the hash of empty text.
    EXPECT_EQ(nameless.GetStableVarietySeed(), 0);

    // Stays inside the band for many ids.
    for (int i = 0; i < 200; ++i) {
        SettlementDataSO s;
        s.settlementId = "test." + std::to_string(i);
        float f = s.GetDeterministicMultiplier(43, 0.18f);
        // A variance of 0.18 allows 0.82 to 1.18; the small slack covers float rounding at the
        // edges.
        EXPECT_GE(f, 0.82f - 1e-6f);
        EXPECT_LE(f, 1.18f + 1e-6f);
    }
}

// The id falls back from the authored text to the legacy name. The display name goes from the
// trimmed authored name to the legacy enumerator's name, then to the last part of the asset path.
TEST(SettlementDefinitionTest, IdAndDisplayNameFallbacks) {
    SettlementDataSO d;
    d.settlementName = SettlementName::CtrBeliza;
    d.assetName = "Settlements/default/beliza";
    EXPECT_EQ(d.SettlementId(), "main.ctr_beliza");
    EXPECT_EQ(d.DefaultDisplayName(), "CtrBeliza");
    d.defaultDisplayName = "  Beliza ";
    EXPECT_EQ(d.DefaultDisplayName(), "Beliza");
    d.settlementId = " Main.Ctr Beliza ";
    EXPECT_EQ(d.SettlementId(), "main.ctr_beliza");

    SettlementDataSO bare;
    bare.assetName = "Settlements/default/nameless";
    EXPECT_EQ(bare.SettlementId(), "");
    EXPECT_EQ(bare.DefaultDisplayName(), "nameless");
}

TEST(SettlementDefinitionTest, RecordRoundTrip) {
    SettlementDataSO d = Beliza();
    d.ownerType = Relationships::OwnerType::Centerals;
    d.garrison = 6;
    d.baseIncome = 14;
    d.defenseStackSeeds.push_back({6, UnitClass::Archer, 0, 1, -1, -1});
    Json j;
    SettlementDataSO::ToJson(j, d);
    // Enumerations are stored as plain numbers, so renumbering them would change the meaning of
    // existing records.
    EXPECT_EQ(j["OwnerType"], 1);
    EXPECT_EQ(j["SettlementType"], 3);
    auto back = SettlementDataSO::FromJson(j, "x");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ownerType, Relationships::OwnerType::Centerals);
    EXPECT_EQ(back->garrison, 6);
    ASSERT_EQ(back->defenseStackSeeds.size(), 1u);
    EXPECT_EQ(back->defenseStackSeeds[0].stackUnitClass, UnitClass::Archer);
    EXPECT_EQ(back->defenseStackSeeds[0].tier1Choice, 1);

    // Members left out keep their defaults; a seed's defaults are one soldier of no class.
    auto sparse = SettlementDataSO::FromJson(Json::parse(R"({"defenseStackSeeds":[{}]})"), "y");
    EXPECT_EQ(sparse->settlementType, SettlementType::Village);
    EXPECT_FLOAT_EQ(sparse->incomeVariance, 0.14f);
    EXPECT_FLOAT_EQ(sparse->mercDailyRefillFraction, 0.25f);
    EXPECT_EQ(sparse->defenseStackSeeds[0].unitCount, 1);
    EXPECT_EQ(sparse->defenseStackSeeds[0].tier0Choice, -1);
}

// The name the player gave wins over the default name, and the id comes last. A name of spaces
// alone counts as missing.
TEST(SettlementStateTest, DisplayNameAndTemplateSums) {
    SettlementState s;
    s.settlementId = "main.ctr_beliza";
    EXPECT_EQ(s.DisplayName(), "main.ctr_beliza");
    s.defaultDisplayName = "  Beliza  ";
    EXPECT_EQ(s.DisplayName(), "Beliza");
    s.customName = "   ";
    EXPECT_EQ(s.DisplayName(), "Beliza");
    s.customName = " Home ";
    EXPECT_EQ(s.DisplayName(), "Home");

    EXPECT_FALSE(s.HasCityDefenseTemplate());
    EXPECT_EQ(s.CityDefenseTemplateUnitCount(), 0);
    SettlementRuntimeGarrisonStack a, b, c;
    a.unitCount = 3;
    b.unitCount = -2;
    c.unitCount = 4;
    s.cityDefenseTemplate = {a, b, c};
    EXPECT_TRUE(s.HasCityDefenseTemplate());
    // The negative count adds nothing: 3 + 0 + 4 = 7, where a plain sum would give 5.
    EXPECT_EQ(s.CityDefenseTemplateUnitCount(), 7);
    EXPECT_EQ(SettlementState::SumTemplate({}), 0);

    c.stackUnitClass = UnitClass::Pikeman;
    c.tier2Choice = 0;
    Json j = c;
    EXPECT_EQ(j.dump(),
              R"({"unitCount":4,"stackUnitClass":5,"tier0Choice":-1,"tier1Choice":-1,"tier2Choice":0,"tier3Choice":-1})");
    auto back = j.get<SettlementRuntimeGarrisonStack>();
    EXPECT_EQ(back.stackUnitClass, UnitClass::Pikeman);
    EXPECT_EQ(back.Clone().tier2Choice, 0);
}

}  // namespace
}  // namespace vask
