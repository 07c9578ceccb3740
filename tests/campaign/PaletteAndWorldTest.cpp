// The owner colour rules, world path derivations, layouts and battle reward lines.
#include <gtest/gtest.h>

#include "CampaignTestSupport.h"
#include "campaign/BattleResult.h"
#include "campaign/RelationShipData.h"
#include "campaign/WorldDefinitionSO.h"
#include "TestSupport.h"
#include "engine/locale/Localization.h"
#include "engine/platform/Log.h"

namespace vask {
namespace {

using namespace Relationships;

// Tests the palette's colours, world ids and paths, layouts and reward lines, mostly on records
// built in place. GetColor mixes an owner colour with a relationship colour by the owner weight,
// unless a manual pair replaces the mix. The current palette, the localization tables and the
// campaign manager link are shared by the process, so a test that sets one puts it back before its
// local objects go. ExpectColor compares channel by channel with a small tolerance because mixed
// colours are floats.
void ExpectColor(Color actual, Color expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-6f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-6f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-6f) << what;
}

// Holds exactly one owner colour and one relationship colour, so a lookup of any other owner or
// relationship takes the path for a missing colour.
RelationShipData RedOwnerBlueEnemy() {
    RelationShipData p;
    p._ownerColors.push_back({OwnerType::Sands, Color(1, 0, 0)});
    p._relationshipColors.push_back({RelationshipType::Enemy, Color(0, 0, 1)});
    return p;
}

TEST(PaletteTest, ColourRules) {
    RelationShipData p = RedOwnerBlueEnemy();
    // The weight is still at its default here: half of (1, 0, 0) plus half of (0, 0, 1) gives
    // (0.5, 0, 0.5).
    ExpectColor(p.GetColor(OwnerType::Sands, RelationshipType::Enemy), {0.5f, 0, 0.5f, 1}, "half way");
    p._ownerWeight = 2;  // clamped to 1: the owner colour itself
    ExpectColor(p.GetColor(OwnerType::Sands, RelationshipType::Enemy), {1, 0, 0, 1}, "owner weight above 1");
    // Clamped to 0, which leaves the relationship colour alone.
    p._ownerWeight = -1;
    ExpectColor(p.GetColor(OwnerType::Sands, RelationshipType::Enemy), {0, 0, 1, 1}, "owner weight below 0");

    // Back to one half, so that the automatic pair at the end can be recognised by the mixed
    // colour.
    p._ownerWeight = 0.5f;
    // The false marks the pair as manual: its colour is returned as it stands, including the alpha
    // of 0.5.
    p._pairColors.push_back({OwnerType::Sands, RelationshipType::Enemy, false, Color(0.2f, 0.3f, 0.4f, 0.5f), {}});
    ExpectColor(p.GetColor(OwnerType::Sands, RelationshipType::Enemy), {0.2f, 0.3f, 0.4f, 0.5f}, "manual pair");
    // Once the pair is automatic its stored colour no longer counts and the mix is computed again.
    p._pairColors.back().isAutomatic = true;
    ExpectColor(p.GetColor(OwnerType::Sands, RelationshipType::Enemy), {0.5f, 0, 0.5f, 1}, "automatic pair");
}

TEST(PaletteTest, MissingColoursShowMagentaOrWhite) {
    RelationShipData p = RedOwnerBlueEnemy();
    LogCapture log;
    ExpectColor(p.GetOwnerColor(OwnerType::Tundras), RelationShipData::Magenta(), "owner");
    EXPECT_TRUE(log.Contains("No owner color found for owner type: Tundras", LogLevel::Error));
    ExpectColor(p.GetRelationshipColor(RelationshipType::Ally), RelationShipData::Magenta(), "relationship");
    EXPECT_TRUE(log.Contains("No relationship color found for relationship type: Ally", LogLevel::Error));
    // Blend of magenta and blue for a missing owner.
    ExpectColor(p.GetColor(OwnerType::Tundras, RelationshipType::Enemy), {0.5f, 0, 1, 1}, "blend with magenta");

    // Emptied so that the zero lines expected below speak for the safe lookups alone, which must
    // log nothing.
    log.Clear();
    ExpectColor(p.GetOwnerColorSafe(OwnerType::Tundras), Color::White(), "safe owner");
    ExpectColor(p.GetRelationshipColorSafe(RelationshipType::Ally), Color::White(), "safe relationship");
    EXPECT_EQ(log.Lines().size(), 0u);
}

TEST(PaletteTest, AutomaticPairsCoverEveryCombinationOnce) {
    RelationShipData p = RedOwnerBlueEnemy();
    p._pairColors.push_back({OwnerType::Sands, RelationshipType::Enemy, false, Color(0, 1, 0), {}});
    // With false, manual pairs survive. The one added above keeps index 0 and counts among the 42,
    // so the first generated pair is at index 1.
    p.GenerateAutomaticPairs(false);
    EXPECT_EQ(p._pairColors.size(), 42u);
    EXPECT_EQ(p._pairColors[1].ownerType, OwnerType::Centerals);
    EXPECT_EQ(p._pairColors[1].relationshipType, RelationshipType::Neutral);
    const PairColorEntry* manual = p.FindPair(OwnerType::Sands, RelationshipType::Enemy);
    EXPECT_FALSE(manual->isAutomatic);
    ExpectColor(manual->previewColor, {0, 1, 0, 1}, "manual preview");
    // White stands in for missing colours in previews.
    ExpectColor(p.FindPair(OwnerType::Sands, RelationshipType::Ally)->previewColor, {1, 0.5f, 0.5f, 1}, "preview");

    // With true the manual pair becomes automatic too, and the count stays at 42 because entries
    // are not added twice.
    p.GenerateAutomaticPairs(true);
    EXPECT_EQ(p._pairColors.size(), 42u);
    EXPECT_TRUE(p.FindPair(OwnerType::Sands, RelationshipType::Enemy)->isAutomatic);
}

TEST(PaletteTest, RecordRoundTripAndCurrent) {
    RelationShipData p = RedOwnerBlueEnemy();
    p.GenerateAutomaticPairs(false);
    Json j = p;
    auto back = RelationShipData::FromJson(j, "palette");
    ASSERT_TRUE(back);
    // Compares the written forms, so a field lost while reading shows up as a difference in the
    // text.
    EXPECT_EQ(Json(*back).dump(), j.dump());
    // Colours may also be written as "#RRGGBB".
    auto hex = RelationShipData::FromJson(Json::parse(R"({"_ownerColors":[{"ownerType":4,"mainColor":"#FF0000"}]})"), "x");
    ExpectColor(hex->GetOwnerColor(OwnerType::Sands), {1, 0, 0, 1}, "hex colour");

    const RelationShipData* before = RelationShipData::Current();
    RelationShipData::SetCurrent(&p);
    EXPECT_EQ(RelationShipData::Current(), &p);  // the record itself, not a copy
    // Current holds a bare pointer to p, so it must be reset before p goes out of scope at the end
    // of the test.
    RelationShipData::SetCurrent(before);
}

TEST(WorldDefinitionTest, IdAndPathDerivations) {
    struct Case {
        const char* worldId;
        const char* mapFileName;
        const char* id;
        const char* folder;
        const char* map;
    };
    // Ids are trimmed and lower-cased, and spaces inside become underscores. A blank id means the
    // default world, while one with no usable character stays empty and leaves a double slash in
    // the map path. Map names keep their case and lose one image extension only: "map.png.png"
    // becomes "map.png". A blank map name falls back to "world_map", but ".png" ends up empty.
    const Case cases[] = {
        {" Europe ", "world_map", "europe", "worlds/europe", "worlds/europe/world_map"},
        {"", "world_map", "default", "worlds/default", "worlds/default/world_map"},
        {"   ", "", "default", "worlds/default", "worlds/default/world_map"},
        {"My World", "Europe.PNG", "my_world", "worlds/my_world", "worlds/my_world/Europe"},
        {"x", ".png", "x", "worlds/x", "worlds/x/"},
        {"x", "  map.png.png ", "x", "worlds/x", "worlds/x/map.png"},
        {"!!!", "world_map", "", "worlds/", "worlds//world_map"},
        // Only dots would name the parent folder; such an id is empty and refused by the switch.
        {"..", "world_map", "", "worlds/", "worlds//world_map"},
        {" . ", "world_map", "", "worlds/", "worlds//world_map"},
    };
    for (const Case& c : cases) {
        WorldDefinitionSO so;
        so.worldId = c.worldId;
        so.mapFileName = c.mapFileName;
        WorldDefinitionRuntime r = so.ToRuntime();
        EXPECT_EQ(r.WorldId(), c.id) << c.worldId;
        EXPECT_EQ(r.SaveRelativePath(), c.folder) << c.worldId;
        EXPECT_EQ(r.MapResourcePath(), c.map) << c.worldId << " / " << c.mapFileName;
    }
    WorldDefinitionRuntime fresh;
    EXPECT_EQ(fresh.mapFileName, "world_map");
    EXPECT_TRUE(fresh.unlockedByDefault);
}

TEST(WorldDefinitionTest, LocalisedTextsFallBack) {
    test::TempDataFolder tables;
    ASSERT_TRUE(Files::WriteText(tables.File("en/Main UI.json"), R"({"World_default_Name":"The Five Realms","Empty":""})"));
    // Drops tables loaded by earlier tests, so the lookups below read from the temporary folder.
    Localization::Reset();
    Localization::SetTableFolder(tables.path());

    WorldDefinitionRuntime r;
    r.displayName = "World";
    r.localizedDisplayName = LocalizedString("Main UI", "World_default_Name");
    EXPECT_EQ(r.GetDisplayName(), "The Five Realms");
    r.localizedDisplayName = LocalizedString("Main UI", "NoSuchEntry");
    EXPECT_EQ(r.GetDisplayName(), "World");
    // The entry exists but its text is empty, and that counts as missing.
    EXPECT_EQ(WorldDefinitionRuntime::GetLocalizedOrFallback(LocalizedString("Main UI", "Empty"), "fallback"), "fallback");
    EXPECT_EQ(WorldDefinitionRuntime::GetLocalizedOrFallback(LocalizedString(), ""), "");
    EXPECT_EQ(r.GetDescription(), "");

    Localization::SetTableFolder("");  // back to the packaged tables
    // Also forgets the tables read from the temporary folder, which is deleted when the test ends.
    Localization::Reset();
}

TEST(WorldLayoutTest, EntriesGiveGarrisonIdsAndDefinitions) {
    SettlementData::SettlementDataSO beliza;
    beliza.settlementId = "Main.Ctr_Beliza";
    WorldSettlementLayoutSO layout;
    // Entry 1 is left without settlement data on purpose: its ids must be empty, not just the
    // suffixes ".city" and ".merc".
    layout.entries.resize(3);
    layout.entries[0].settlementData = &beliza;
    layout.entries[2].settlementData = &beliza;
    EXPECT_EQ(layout.entries[0].SettlementId(), "main.ctr_beliza");
    EXPECT_EQ(layout.entries[0].CityGarrisonId(), "main.ctr_beliza.city");
    EXPECT_EQ(layout.entries[0].MercGarrisonId(), "main.ctr_beliza.merc");
    EXPECT_EQ(layout.entries[1].SettlementId(), "");
    EXPECT_EQ(layout.entries[1].CityGarrisonId(), "");
    EXPECT_EQ(layout.entries[1].MercGarrisonId(), "");
    EXPECT_EQ(layout.entries[1].scale, Vector3::One());
    // Entries 0 and 2 share one record and both count, while the empty entry is skipped; the list
    // is not reduced to distinct settlements.
    EXPECT_EQ(layout.GetSettlementDefinitions().size(), 2u);
    EXPECT_TRUE(WorldSettlementLayoutSO{}.GetSettlementDefinitions().empty());
}

TEST(BattleRewardTest, ResourceLinesChangeBalancesThroughTheCampaignManager) {
    BattleReward energy;
    energy.rewardType = BattleRewardType::Resource;
    energy.data = "ENERGY";
    energy.amount = -1;
    energy.ApplyReward();  // no campaign manager: nothing, and no failure

    // Becomes the current campaign manager on construction and withdraws on destruction, so the
    // same reward now reaches these balances.
    test::FakeCampaignManager gm;
    energy.ApplyReward();
    EXPECT_EQ(gm.balances["ENERGY"], -1);  // from 0; only coins and food are held at 0
    energy.ApplyReward();
    EXPECT_EQ(gm.balances["ENERGY"], -2);  // applying twice applies twice
    EXPECT_EQ(gm.balanceWrites, 2);

    // The next three rewards must not write: one has type None, one names no resource, and one is
    // a unit line. The write count therefore stays at 2.
    BattleReward none = energy;
    none.rewardType = BattleRewardType::None;
    none.ApplyReward();
    BattleReward blank = energy;
    blank.data.clear();
    blank.ApplyReward();
    BattleReward losses;
    losses.rewardType = BattleRewardType::Unit;
    losses.amount = -5;
    losses.ApplyReward();
    EXPECT_EQ(gm.balanceWrites, 2);

    BattleReward coins;
    coins.rewardType = BattleRewardType::Resource;
    coins.data = "COIN";
    coins.amount = 2'000'000'000;
    // Both numbers fit in a signed 32-bit integer, but their sum of 4,000,000,000 is above its
    // limit of 2,147,483,647.
    gm.balances["COIN"] = 2'000'000'000;
    coins.ApplyReward();
    EXPECT_EQ(gm.balances["COIN"], 4'000'000'000LL);  // widened to 64 bits before adding
}

TEST(BattleRewardTest, DefaultsAndRecord) {
    BattleReward r;
    EXPECT_EQ(r.rewardType, BattleRewardType::None);
    EXPECT_EQ(r.iconColor, Color::White());
    // Compared as packed bytes, which avoids rounding differences between float channels.
    EXPECT_EQ(r.outlineColor.ToRGBA32(), Color::FromBytes(0x43, 0x6A, 0x6D).ToRGBA32());
    EXPECT_EQ(r.backgroundColor.ToRGBA32(), Color::FromBytes(0xC8, 0xE1, 0xE3).ToRGBA32());
    // Text that is not a colour gives white and no failure.
    EXPECT_EQ(BattleReward::HexToColor("not a colour"), Color::White());
    EXPECT_EQ(BattleReward::HexToColor("#00FF00").ToRGBA32(), Color::Green().ToRGBA32());

    BattleResult result;
    EXPECT_EQ(result.outcome, BattleOutcome::None);
    EXPECT_TRUE(result.rewards.empty());
    result.outcome = BattleOutcome::Victory;
    result.PlayerGarrisonId = "Player";
    result.EnemyGarrisonId = "main.ctr_beliza.city";
    result.WorldId = "default";
    r.rewardType = BattleRewardType::Resource;
    r.data = "ENERGY";
    r.amount = -1;
    result.rewards.push_back(r);
    Json j = result;
    // Enumerations are written as numbers, here 1 for Victory and 1 for Resource, so renumbering
    // them would change the meaning of stored results.
    EXPECT_EQ(j["outcome"], 1);
    EXPECT_EQ(j["rewards"][0]["rewardType"], 1);
    BattleResult back = j.get<BattleResult>();
    EXPECT_EQ(Json(back).dump(), j.dump());
}

}  // namespace
}  // namespace vask
