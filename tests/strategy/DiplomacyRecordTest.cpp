// The diplomacy record: how a world's file is loaded, reconciled with the factions on the map and
// saved; damaged files; relations and pairs; custom names; stable ranges; the bus handlers; and the
// world the record is written to.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>

#include "StrategyTestSupport.h"
#include "campaign/AssetCache.h"
#include "engine/assets/Assets.h"
#include "core/WorldSwitchStatus.h"
#include "strategy/ActiveFactionSource.h"

namespace vask::test {
namespace {

// The decision day a new record gives each faction in the world "default" on day 0: 1 + the
// stable range 0..3 of "<faction>:decision", worked out from the FNV-1a hash of
// "default<faction>decision" (the colons are dropped and the letters lowered before hashing).
const std::map<int, int> DefaultDecisionDay = {{1, 2}, {2, 4}, {3, 3}, {4, 4}, {5, 2}, {99, 2}};

// Writes out the zero counts too, because whole records are compared and a left-out member would
// be a difference. Relation 0 is Peace; the cases below also use 1 for War and 3 for Truce.
Json PeacePair(int a, int b) {
    return Json{{"factionA", a}, {"factionB", b}, {"relation", 0}, {"truceDaysRemaining", 0},
                {"capturesByA", 0}, {"capturesByB", 0}, {"warsDeclared", 0}};
}

// A new record of the default world for these factions (ascending): each decision day as above and
// every pair at Peace, in the order i < j.
Json FreshRecord(const std::vector<int>& factions) {
    Json pairs = Json::array(), days = Json::array();
    for (size_t i = 0; i < factions.size(); ++i) {
        // at() throws for a number missing from the table, so a faction new to these tests needs
        // its day worked out there first.
        days.push_back(Json{{"faction", factions[i]}, {"nextDecisionDay", DefaultDecisionDay.at(factions[i])}});
        // Gives n(n-1)/2 pairs: six for the four factions 1, 4, 5 and 99, none for the player
        // alone. The list must be ascending, or the pairs would not have the smaller number first
        // as the record does.
        for (size_t j = i + 1; j < factions.size(); ++j) pairs.push_back(PeacePair(factions[i], factions[j]));
    }
    return Json{{"version", 1},          {"worldId", "default"}, {"currentDay", 0},
                {"activeFactions", factions}, {"pairs", pairs},  {"factions", days},
                {"factionNames", Json::array()}, {"activeCampaigns", Json::array()},
                {"activeSieges", Json::array()}};
}

class DiplomacyRecordTest : public StrategyTest {};

// ---- Loading and reconciling ----

struct ReconcileCase {
    const char* name;
    // No value means that no file is written, which is not the same as a file with empty text.
    std::optional<std::string> file;  // none: no file
    std::function<Json()> expected;
};

Json WithNonePair() {
    Json r = FreshRecord({1, 4, 5, 99});
    // This record serves as both the file and the expected result, so loading must leave the extra
    // pair alone and in last place, after the pairs of the listed factions.
    r["pairs"].push_back(PeacePair(99, 100));
    return r;
}

TEST_F(DiplomacyRecordTest, LoadingReconcilesTheRecordWithTheMapAndSavesAtOnce) {
    // Listed factions are kept once each and those with settlements on the map are added.
    // [99,3,100,3] gives 1, 3, 4, 5, 99: 100 is None and is dropped, the second 3 is a repeat, and
    // 1, 4 and 5 come from the map. Null lists and null entries count as empty, so the result is
    // that of a new record.
    const std::vector<ReconcileCase> cases = {
        {"no file", std::nullopt, [] { return FreshRecord({1, 4, 5, 99}); }},
        {"stray player, None and a repeat", R"({"version":1,"worldId":"default","currentDay":0,"activeFactions":[99,3,100,3]})",
         [] { return FreshRecord({1, 3, 4, 5, 99}); }},
        {"null lists and null entries",
         R"({"version":1,"worldId":"default","currentDay":0,"activeFactions":[null,99],"pairs":[null],"factions":null,)"
         R"("factionNames":[null],"activeCampaigns":null,"activeSieges":[null]})",
         [] { return FreshRecord({1, 4, 5, 99}); }},
        // Leftens owns nothing on this map any more, yet keeps its place, its pair and its day.
        {"a faction without settlements",
         R"({"version":1,"worldId":"default","currentDay":6,"activeFactions":[2,99],)"
         R"("pairs":[{"factionA":2,"factionB":99,"relation":1,"truceDaysRemaining":0,"capturesByA":3,"capturesByB":1,"warsDeclared":2}],)"
         R"("factions":[{"faction":2,"nextDecisionDay":9},{"faction":99,"nextDecisionDay":7}]})",
         [] {
             Json r = FreshRecord({1, 2, 4, 5, 99});
             r["currentDay"] = 6;
             // The stored pair keeps its place and counts at the front, and missing pairs are
             // appended in the order i < j, skipping the one that exists. Five factions need ten
             // pairs: one from the file and nine new.
             r["pairs"] = Json::array({Json{{"factionA", 2}, {"factionB", 99}, {"relation", 1}, {"truceDaysRemaining", 0},
                                            {"capturesByA", 3}, {"capturesByB", 1}, {"warsDeclared", 2}},
                                       PeacePair(1, 2), PeacePair(1, 4), PeacePair(1, 5), PeacePair(1, 99),
                                       PeacePair(2, 4), PeacePair(2, 5), PeacePair(4, 5), PeacePair(4, 99),
                                       PeacePair(5, 99)});
             // Stored decision days stay at 9 and 7. New entries count from the record's day 6,
             // not from 0, so that no faction starts with a decision already overdue.
             r["factions"] = Json::array({Json{{"faction", 2}, {"nextDecisionDay", 9}},
                                          Json{{"faction", 99}, {"nextDecisionDay", 7}},
                                          Json{{"faction", 1}, {"nextDecisionDay", 6 + 2}},
                                          Json{{"faction", 4}, {"nextDecisionDay", 6 + 4}},
                                          Json{{"faction", 5}, {"nextDecisionDay", 6 + 2}}});
             return r;
         }},
        // A settlement without owner makes a pair of the player and None; it is the record's own.
        {"a pair with None", WithNonePair().dump(), WithNonePair},
    };
    for (const ReconcileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the record in memory is dropped and the old files removed before the
        // case's file is written. The map is installed before loading, as its owners decide which
        // factions are added.
        DiplomacyService::ResetForTests();
        std::filesystem::remove_all(data.File("worlds"));
        if (c.file) WriteFile(DefaultRecord, *c.file);
        Install();
        DiplomacyService::EnsureLoaded();
        auto written = ReadJson(DefaultRecord);
        ASSERT_TRUE(written);
        // Comparing the dumped text also checks the order of pairs and factions, which the record
        // must keep stable.
        EXPECT_EQ(written->dump(), c.expected().dump());
        // The record as written is one line, and no copy was kept of a file that loaded whole.
        EXPECT_EQ(ReadText(DefaultRecord).find('\n'), std::string::npos);
        EXPECT_FALSE(Exists(std::string(DefaultRecord) + ".corrupt"));
    }
}

TEST_F(DiplomacyRecordTest, AFactionThatLostItsLastSettlementStaysListedButIsNoLongerOnTheMap) {
    Install();
    DiplomacyService::EnsureLoaded();
    // This is the one settlement Sands holds on this map, so the change takes the faction off the
    // map.
    State("main.san_conquest")->ownerType = OwnerType::Centerals;
    DiplomacyService::ReloadForActiveWorld();
    std::vector<OwnerType> listed = DiplomacyService::GetActiveFactions();
    EXPECT_EQ(listed, (std::vector<OwnerType>{OwnerType::Centerals, OwnerType::Sands, OwnerType::Tundras, OwnerType::Player}));
    // Two lists with different meanings: the record's keeps Sands, in ascending number with the
    // player last, while the map's drops it. Code that needs factions still in play should ask
    // ActiveFactionSource. That one puts the player first.
    EXPECT_EQ(ActiveFactionSource::GetNpcFactions(), (std::vector<OwnerType>{OwnerType::Centerals, OwnerType::Tundras}));
    EXPECT_EQ(ActiveFactionSource::GetActiveFactions().front(), OwnerType::Player);
}

TEST_F(DiplomacyRecordTest, AnUnchangedRecordIsNotRewrittenAndARecordOfAnotherWorldAdoptsThisOne) {
    Install();
    Json record = FreshRecord({1, 4, 5, 99});
    // The record is complete apart from the foreign world id, so the id is the one thing that
    // could prompt a rewrite.
    record["worldId"] = "europe";
    WriteFile(DefaultRecord, record.dump());
    DiplomacyService::EnsureLoaded();
    // Nothing to reconcile: the file stays as it was until the next save...
    EXPECT_EQ(ReadText(DefaultRecord), record.dump());
    // The id is already corrected in memory, although the file still names the other world.
    EXPECT_EQ(DiplomacyService::LoadedRecord()->worldId, "default");
    // ...which writes this world's id.
    DiplomacyService::Save();
    EXPECT_EQ((*ReadJson(DefaultRecord))["worldId"], "default");
}

TEST_F(DiplomacyRecordTest, SaveWritesToTheWorldActiveAtTheCall) {
    Install();
    DiplomacyService::EnsureLoaded();
    // Kept to show that the save below does not touch the world that was active when the record
    // was loaded.
    const std::string defaultText = ReadText(DefaultRecord);
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    // The record in memory is still the one loaded for the default world. Save takes both the path
    // and the id from the world active now, so the factions 1, 4, 5, 99 land in the other world's
    // file under its id.
    DiplomacyService::Save();
    auto europe = ReadJson("worlds/europe/diplomacy.json");
    ASSERT_TRUE(europe);
    EXPECT_EQ((*europe)["worldId"], "europe");
    EXPECT_EQ((*europe)["activeFactions"], Json({1, 4, 5, 99}));
    EXPECT_EQ(ReadText(DefaultRecord), defaultText);
    // The next read of the record loads the active world's own.
    EXPECT_EQ(DiplomacyService::GetActiveFactions().size(), 4u);
    EXPECT_EQ(DiplomacyService::LoadedRecord()->worldId, "europe");
}

// Nothing has been loaded, and Save does not load or create a record on its own. A save that comes
// too early therefore cannot put an empty record over a stored one.
TEST_F(DiplomacyRecordTest, WithoutARecordSaveWritesNothing) {
    DiplomacyService::Save();
    EXPECT_FALSE(Exists(DefaultRecord));
}

// ---- Damaged files ----

struct DamagedCase {
    const char* name;
    const char* file;
    // Whether the original text must be found next to the record afterwards, under the name with
    // ".corrupt".
    bool keptCopy;
    std::function<void(const DiplomacySaveFile&)> check;
};

TEST_F(DiplomacyRecordTest, ADamagedRecordLoadsWhatItCanAndKeepsACopyOfWhatThePlayerHad) {
    // Text that cannot be parsed, or a version below 1, gives a new record. Otherwise each bad
    // member or entry falls back by itself and its good neighbours are kept. Since the repaired
    // record is saved over the file at once, the copy is what preserves the rest.
    const std::vector<DamagedCase> cases = {
        // An empty file holds nothing to keep: it reads as no file.
        {"empty", "", false, [](const DiplomacySaveFile& r) { EXPECT_EQ(r.currentDay, 0); }},
        {"truncated", R"({"version":1,"worldId":"default","currentDay":4,"activeFac)", true,
         [](const DiplomacySaveFile& r) { EXPECT_EQ(r.currentDay, 0); }},
        {"version 0", R"({"version":0,"worldId":"default","currentDay":9,"activeFactions":[1,2,99]})", true,
         [](const DiplomacySaveFile& r) {
             // Nothing of a version below 1 is used: day 9 becomes 0 and faction 2 is gone,
             // leaving the factions on the map.
             EXPECT_EQ(r.currentDay, 0);
             EXPECT_EQ(r.activeFactions, (std::vector<int>{1, 4, 5, 99}));
         }},
        // A newer game's record is read as far as this game understands it.
        {"version 2", R"({"version":2,"worldId":"default","currentDay":9,"activeFactions":[1,2,99]})", true,
         [](const DiplomacySaveFile& r) {
             // Day 9 and faction 2 are kept, and 4 and 5 are added from the map. A copy is needed
             // even so, because the file is then written back as version 1 and could lose what the
             // newer version held.
             EXPECT_EQ(r.currentDay, 9);
             EXPECT_EQ(r.activeFactions, (std::vector<int>{1, 2, 4, 5, 99}));
         }},
        {"wrong-typed members", R"({"version":1,"currentDay":"nine","activeFactions":"all","pairs":{"a":1},"factions":[7]})", true,
         [](const DiplomacySaveFile& r) {
             // Text where a number or a list belongs is read as if the member were absent.
             EXPECT_EQ(r.currentDay, 0);
             EXPECT_EQ(r.activeFactions, (std::vector<int>{1, 4, 5, 99}));
         }},
        {"owner numbers of no faction",
         R"({"version":1,"currentDay":1,"activeFactions":[42,0,99],"pairs":[{"factionA":7,"factionB":99,"relation":1}],)"
         R"("factions":[{"faction":-3,"nextDecisionDay":2}],"factionNames":[{"faction":7,"customName":"Nobody"}],)"
         R"("activeCampaigns":[{"campaignId":"campaign_x_1_1000","owner":0}],"activeSieges":[{"siegeId":"s","attackerOwner":55}]})",
         true,
         [](const DiplomacySaveFile& r) {
             // 42 and 0 are dropped, 99 stays, and the map supplies 1, 4 and 5. The pair of 7 and
             // 99 goes too, leaving the 4 x 3 / 2 = 6 pairs of the real factions.
             EXPECT_EQ(r.activeFactions, (std::vector<int>{1, 4, 5, 99}));
             EXPECT_EQ(r.pairs.size(), 6u);
             EXPECT_EQ(r.factions.size(), 4u);
             EXPECT_TRUE(r.factionNames.empty());
             EXPECT_TRUE(r.activeCampaigns.empty());
             EXPECT_TRUE(r.activeSieges.empty());
         }},
        {"relation numbers of no relation and swapped factions",
         R"({"version":1,"activeFactions":[1,99],"pairs":[{"factionA":99,"factionB":1,"relation":9,"truceDaysRemaining":3,"capturesByA":2}]})",
         true,
         [](const DiplomacySaveFile& r) {
             // Leaves just this check if there are no pairs, so that pairs[0] below is not read
             // from an empty list.
             ASSERT_FALSE(r.pairs.empty());
             // A pair holds the smaller number first, so 99 and 1 change places and their counts
             // go with them: capturesByA of 2 belonged to 99 and becomes capturesByB.
             EXPECT_EQ(r.pairs[0].factionA, OwnerType::Centerals);
             EXPECT_EQ(r.pairs[0].factionB, OwnerType::Player);
             EXPECT_EQ(r.pairs[0].relation, DiplomacyRelationState::Peace);
             // Relation 9 has become Peace, and truce days mean nothing outside a truce, so the
             // stored 3 is cleared.
             EXPECT_EQ(r.pairs[0].truceDaysRemaining, 0);
             EXPECT_EQ(r.pairs[0].capturesByB, 2);  // the player's captures stay the player's
         }},
        {"negative counts",
         R"({"version":1,"currentDay":-4,"activeFactions":[1,99],"pairs":[{"factionA":1,"factionB":99,"relation":3,"truceDaysRemaining":-1,"capturesByA":-5,"capturesByB":2,"warsDeclared":-1}]})",
         true,
         [](const DiplomacySaveFile& r) {
             // Negative numbers become 0, one by one: the valid 2 beside them survives, and a
             // truce stays a truce even with no days left.
             EXPECT_EQ(r.currentDay, 0);
             EXPECT_EQ(r.pairs[0].relation, DiplomacyRelationState::Truce);
             EXPECT_EQ(r.pairs[0].truceDaysRemaining, 0);
             EXPECT_EQ(r.pairs[0].capturesByA, 0);
             EXPECT_EQ(r.pairs[0].capturesByB, 2);
             EXPECT_EQ(r.pairs[0].warsDeclared, 0);
         }},
        {"counts of 2^31",
         R"({"version":1,"currentDay":2147483648,"activeFactions":[1,99],"pairs":[{"factionA":1,"factionB":99,"relation":1,"capturesByA":2147483648,"capturesByB":4}]})",
         true,
         [](const DiplomacySaveFile& r) {
             // 2147483648 is one more than an int can hold. It reads as 0 and neither wraps round
             // to a negative day nor stops at the largest int.
             EXPECT_EQ(r.currentDay, 0);
             EXPECT_EQ(r.pairs[0].relation, DiplomacyRelationState::War);
             EXPECT_EQ(r.pairs[0].capturesByA, 0);
             EXPECT_EQ(r.pairs[0].capturesByB, 4);
         }},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        DiplomacyService::ResetForTests();
        // The registry is removed as well, so each case loads against a freshly installed map.
        SettlementsData::ResetCurrent();
        std::filesystem::remove_all(data.File("worlds"));
        WriteFile(DefaultRecord, c.file);
        Install();
        DiplomacyService::EnsureLoaded();
        const DiplomacySaveFile* record = DiplomacyService::LoadedRecord();
        ASSERT_NE(record, nullptr);
        // The case looks at the record in memory; what follows looks at the files, so both sides
        // of the repair are covered.
        c.check(*record);
        EXPECT_EQ(Exists(std::string(DefaultRecord) + ".corrupt"), c.keptCopy);
        if (c.keptCopy) {
            // The copy holds the damaged text byte for byte, including the parts that could not be
            // read.
            EXPECT_EQ(ReadText(std::string(DefaultRecord) + ".corrupt"), c.file);
            // A second copy would mean that one load had treated the same file as damaged twice.
            EXPECT_FALSE(Exists(std::string(DefaultRecord) + ".corrupt.2"));
        }
        // The record is saved at once, whole, as this game writes it.
        auto written = ReadJson(DefaultRecord);
        ASSERT_TRUE(written && written->is_object());
        EXPECT_EQ((*written)["version"], 1);
        EXPECT_EQ((*written)["worldId"], "default");
    }
}

TEST_F(DiplomacyRecordTest, AKeptCopyIsNeverOverwrittenByALaterDamagedFile) {
    Install();
    WriteFile(DefaultRecord, R"({"version":0,"currentDay":1})");
    DiplomacyService::EnsureLoaded();
    // Drops the record from memory; otherwise the second EnsureLoaded would find one loaded and
    // not look at the new file.
    DiplomacyService::ResetForTests();
    WriteFile(DefaultRecord, R"({"version":-1,"currentDay":2})");
    DiplomacyService::EnsureLoaded();
    EXPECT_EQ(ReadText(std::string(DefaultRecord) + ".corrupt"), R"({"version":0,"currentDay":1})");
    // The first free name is taken, so the oldest copy, probably the one with the most in it,
    // stays as it was.
    EXPECT_EQ(ReadText(std::string(DefaultRecord) + ".corrupt.2"), R"({"version":-1,"currentDay":2})");
}

// ---- Relations and pairs ----

TEST_F(DiplomacyRecordTest, AFactionWithItselfIsAllianceAndAddsNoPair) {
    Install();
    DiplomacyService::EnsureLoaded();
    const size_t pairs = DiplomacyService::LoadedRecord()->pairs.size();
    // Asks for each owner type, on the map or not, as a caller may compare two settlements of one
    // owner without checking first.
    for (OwnerType faction : Relationships::AllOwnerTypes) {
        SCOPED_TRACE(Relationships::OwnerTypeName(faction));
        EXPECT_EQ(DiplomacyService::GetRelation(faction, faction), DiplomacyRelationState::Alliance);
    }
    // The answer is given without a pair, so the record gains no entry of a faction with itself.
    EXPECT_EQ(DiplomacyService::LoadedRecord()->pairs.size(), pairs);
}

TEST_F(DiplomacyRecordTest, AMissingPairIsAddedAtPeaceAndReachesTheFileWithTheNextSave) {
    Install();
    DiplomacyService::EnsureLoaded();
    const std::string before = ReadText(DefaultRecord);
    // The question alone adds the pair: the next call finds it and reports that it created
    // nothing.
    EXPECT_EQ(DiplomacyService::GetRelation(OwnerType::None, OwnerType::Player), DiplomacyRelationState::Peace);
    // Set to true beforehand, so the false checked below must have been written by the call.
    bool created = true;
    DiplomacyPairSave& pair = DiplomacyService::GetOrCreatePair(OwnerType::Player, OwnerType::None, created);
    EXPECT_FALSE(created);
    // The smaller number, 99, comes first whichever way round the two are passed; the read above
    // had them the other way.
    EXPECT_EQ(pair.factionA, OwnerType::Player);
    EXPECT_EQ(pair.factionB, OwnerType::None);
    // Adding a pair in a read does not write the file, which would otherwise happen in the middle
    // of simple questions.
    EXPECT_EQ(ReadText(DefaultRecord), before);
    DiplomacyService::Save();
    EXPECT_EQ((*ReadJson(DefaultRecord))["pairs"].back(), PeacePair(99, 100));
}

TEST_F(DiplomacyRecordTest, FirstUseAtStartUpLoadsTheDefaultWorld) {
    // No registry, no world switch: the record holds the player alone.
    EXPECT_EQ(DiplomacyService::GetActiveFactions(), std::vector<OwnerType>{OwnerType::Player});
    // A single faction gives no pairs and one decision day. The read has created the file as well,
    // without a call to Save.
    EXPECT_EQ((*ReadJson(DefaultRecord)).dump(), FreshRecord({99}).dump());
}

// ---- Custom names ----

struct NameCase {
    const char* name;
    std::string input;
    std::string stored;  // "" when no name is in force
};

TEST_F(DiplomacyRecordTest, CustomNamesAreTrimmedAndCutWithoutSplittingACharacter) {
    // Four bytes in UTF-8 but two units in UTF-16, and the limit of 32 counts units: with 30
    // letters it makes 32 and fits, although the text is 34 bytes long.
    const std::string face = "\xF0\x9F\x98\x80";  // one character, two UTF-16 code units
    // Blanks are trimmed before the cut, so two leading ones do not use up two of the 32 places.
    // They are trimmed again after it: 31 letters and two blanks and an e are cut to 31 letters
    // and one blank, which then goes.
    const std::vector<NameCase> cases = {
        {"blank", "   ", ""},
        {"trimmed", "  Iron Pact \t", "Iron Pact"},
        {"40 characters", "  " + std::string(40, 'a') + "  ", std::string(32, 'a')},
        {"a pair that fits at the end", std::string(30, 'b') + face, std::string(30, 'b') + face},
        {"a pair across the cut", std::string(31, 'c') + face, std::string(31, 'c')},
        {"a cut that ends in a space", std::string(31, 'd') + "  e", std::string(31, 'd')},
    };
    Install();
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a name to replace, so that the blank input is seen to remove one and the
        // others to leave a single entry, not a second for the same faction.
        DiplomacyService::SetCustomFactionName(OwnerType::Sands, "Old name");
        EXPECT_EQ(DiplomacyService::SetCustomFactionName(OwnerType::Sands, c.input), c.stored);
        EXPECT_EQ(DiplomacyService::GetCustomFactionName(OwnerType::Sands), c.stored);
        Json names = (*ReadJson(DefaultRecord))["factionNames"];
        if (c.stored.empty()) {
            EXPECT_TRUE(names.empty());
        } else {
            ASSERT_EQ(names.size(), 1u);
            EXPECT_EQ(names[0], (Json{{"faction", 4}, {"customName", c.stored}}));
        }
    }
}

TEST_F(DiplomacyRecordTest, SettingTheSameNameTwiceSavesOnceAndNoneHasNoName) {
    Install();
    EXPECT_EQ(DiplomacyService::SetCustomFactionName(OwnerType::Tundras, "North"), "North");
    // With the file gone, a save of any kind would bring it back, so its absence after the next
    // call shows that none took place. The input is trimmed before it is compared with the stored
    // name.
    std::filesystem::remove(data.File(DefaultRecord));
    EXPECT_EQ(DiplomacyService::SetCustomFactionName(OwnerType::Tundras, " North "), "North");
    EXPECT_FALSE(Exists(DefaultRecord));

    EXPECT_EQ(DiplomacyService::SetCustomFactionName(OwnerType::None, "Nobody"), "");
    EXPECT_EQ(DiplomacyService::GetCustomFactionName(OwnerType::None), "");
    // The one entry is the name of Tundras; the attempt with None has added nothing.
    EXPECT_EQ(DiplomacyService::LoadedRecord()->factionNames.size(), 1u);
}

// ---- Stable ranges ----

struct RangeCase {
    const char* world;
    const char* key;
    // Both ends belong to the range, so 0 to 3 has four values. When min is not below max the
    // result is min: 5 for 5 to 5, and 6 for 6 to 2, without a division by zero or a negative
    // size.
    int min, max, expected;
};

TEST_F(DiplomacyRecordTest, StableRangesDependOnlyOnTheWorldAndTheKey) {
    // The expected values are FNV-1a of the lowered world id and key without colons:
    // "defaultx" hashes to 1819362898, so 1000 + 1819362898 mod 9000 = 4898.
    const std::vector<RangeCase> cases = {
        {"default", "x", 1000, 9999, 4898},
        {"default", "Centerals:decision", 0, 3, 1},
        {"default", "Leftens:decision", 0, 3, 3},
        {"europe", "Sands:decision", 0, 3, 0},
        {"default", "Centerals:idle:4", 2, 5, 5},
        {"default", "any", 5, 5, 5},
        {"default", "any", 6, 2, 6},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.world) + " " + c.key);
        // The world id is part of the hash, so the world has to be active before the call; the
        // same key can give another number in another world.
        WorldSaveContext::SetActiveWorld(c.world, std::string("worlds/") + c.world, false);
        EXPECT_EQ(DiplomacyService::StableRange(c.key, c.min, c.max), c.expected);
    }
    // The colon is dropped before hashing, so "default:x" has the hash of "defaultx". The loop
    // ended in the world "default", which the next call relies on for the same hash.
    EXPECT_EQ(SettlementData::SettlementIds::StableHash("default:x"), 1819362898);
    // The widest range has no room for an overflow.
    int wide = DiplomacyService::StableRange("x", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // The range has 2^32 values, more than an int can count, so size and sum need a wider type.
    // The hash is smaller than that size and stays as it is, giving -328120750.
    EXPECT_EQ(wide, std::numeric_limits<int>::min() + 1819362898);
}

// ---- Bus handlers and the world switch ----

TEST_F(DiplomacyRecordTest, InitializeTwiceHoldsEachHandlerOnceAndLoadsOnlyOnceAWorldIsLoaded) {
    Install();
    DiplomacyService::Initialize();
    DiplomacyService::Initialize();
    // A second handler for the same event would process one day end twice, so Initialize has to be
    // repeatable for each of the four events.
    EXPECT_EQ(EventBusService::OnDayEnd.HandlerCount(), 1);
    EXPECT_EQ(EventBusService::OnSettlementOwnershipChangedDetailed.HandlerCount(), 1);
    EXPECT_EQ(EventBusService::BattleEnd.HandlerCount(), 1);
    EXPECT_EQ(EventBusService::PlayerChooseToRetreatFromBattle.HandlerCount(), 1);
    // At start-up no world is loaded: nothing is read.
    EXPECT_EQ(DiplomacyService::LoadedRecord(), nullptr);
    EXPECT_FALSE(Exists(DefaultRecord));

    // A world switch is now present but reports no loaded world, so the next Initialize must still
    // read nothing. Reading here could create a record for a world the player has not chosen.
    WorldSwitchFlags flags;
    WorldSwitchStatus::Install(&flags);
    DiplomacyService::Initialize();
    EXPECT_EQ(DiplomacyService::LoadedRecord(), nullptr);
    flags.hasLoadedWorld = true;
    DiplomacyService::Initialize();
    EXPECT_NE(DiplomacyService::LoadedRecord(), nullptr);
    EXPECT_TRUE(Exists(DefaultRecord));
    // The flags are local to this test, so they are uninstalled before they go out of scope.
    WorldSwitchStatus::Uninstall(&flags);
    EXPECT_EQ(WorldSwitchStatus::Current(), nullptr);
}

TEST_F(DiplomacyRecordTest, ReloadResyncsTheRelationshipCacheAndAnnouncesBothLists) {
    SettlementsData* registry = Install();
    DiplomacyService::EnsureLoaded();
    // Both states are put out of step on purpose: an enemy that is at Peace in the record, and a
    // town that changes owner without any event.
    State("main.ctr_beliza")->relationshipType = RelationshipType::Enemy;
    State("main.tun_skaly")->ownerType = OwnerType::Player;
    int campaigns = 0, sieges = 0;
    DiplomacyService::OnCampaignArmiesChanged.Add(this, [&] { ++campaigns; });
    DiplomacyService::OnSiegesChanged.Add(this, [&] { ++sieges; });
    DiplomacyService::ReloadForActiveWorld();
    // The cache follows the record and the owners: Peace gives Neutral, and a town of the player
    // gives Player, whatever was cached before.
    EXPECT_EQ(State("main.ctr_beliza")->relationshipType, RelationshipType::Neutral);
    EXPECT_EQ(State("main.tun_skaly")->relationshipType, RelationshipType::Player);
    // Each list is announced once per reload even though both are empty, so a view that still
    // shows the old world's armies or sieges is told to refresh.
    EXPECT_EQ(campaigns, 1);
    EXPECT_EQ(sieges, 1);
    auto settlements = ReadJson(SettlementsData::GetActiveWorldSaveFile());
    ASSERT_TRUE(settlements);
    EXPECT_EQ((*settlements)["relationshipBySettlementId"]["main.ctr_beliza"], 0);

    // In step with diplomacy, the cache is not written again.
    std::filesystem::remove(data.File(SettlementsData::GetActiveWorldSaveFile()));
    // The file was just removed, so it would reappear if the sync wrote without a change.
    DiplomacyService::SyncVisualRelationshipCache();
    EXPECT_FALSE(Exists(SettlementsData::GetActiveWorldSaveFile()));
    (void)registry;
}

TEST_F(DiplomacyRecordTest, ClearingTheCacheDropsTheRecordAndTransientGarrisonsButNotTheFile) {
    Install();
    GameManager* gm = MakeGameManager();
    Frames(1);
    DiplomacyService::SetCustomFactionName(OwnerType::Sands, "Dunes");
    // Taken after the rename, which has saved it, and compared at the end to show that clearing
    // the cache neither deletes nor rewrites the record.
    const std::string file = ReadText(DefaultRecord);
    Garrison* transient = MakeGarrison("campaign:campaign_Sands_3_1234");
    // A Ref turns false once its object is destroyed, so it can be tested afterwards, where the
    // plain garrison pointer could not.
    Ref<GameObject> transientObject = transient->gameObject();
    Frames(1);
    ASSERT_EQ(gm->GetGarrison("campaign:campaign_Sands_3_1234"), transient);
    // Both maps are filled by hand to stand for a campaign battle in progress; clearing uses the
    // garrison id to find what has to go with the record.
    DiplomacyService::CampaignBattleByGarrisonId["campaign:campaign_Sands_3_1234"] = "campaign_Sands_3_1234";
    DiplomacyService::CampaignBattleObjectsByGarrisonId["campaign:campaign_Sands_3_1234"] = transient->gameObject();
    int campaigns = 0, sieges = 0;
    DiplomacyService::OnCampaignArmiesChanged.Add(this, [&] { ++campaigns; });
    DiplomacyService::OnSiegesChanged.Add(this, [&] { ++sieges; });

    DiplomacyService::ClearActiveWorldCache();
    EXPECT_EQ(DiplomacyService::LoadedRecord(), nullptr);
    // The game manager must have let go of the garrison at once, before a frame runs. The object
    // itself is checked after the next frame, when its destruction has taken effect.
    EXPECT_EQ(gm->GetGarrison("campaign:campaign_Sands_3_1234"), nullptr);
    EXPECT_TRUE(DiplomacyService::CampaignBattleByGarrisonId.empty());
    EXPECT_TRUE(DiplomacyService::CampaignBattleObjectsByGarrisonId.empty());
    Frames(1);
    EXPECT_FALSE(transientObject);
    EXPECT_EQ(campaigns, 1);
    EXPECT_EQ(sieges, 1);
    EXPECT_EQ(ReadText(DefaultRecord), file);
    // The next read loads the file again.
    EXPECT_EQ(DiplomacyService::GetCustomFactionName(OwnerType::Sands), "Dunes");
}

// ---- Balance ----

TEST_F(DiplomacyRecordTest, ThePackagedBalanceHoldsTheDefaultsAndPropertiesClamp) {
    const DiplomacyBalanceSO& packaged = DiplomacyService::Balance();
    EXPECT_EQ(packaged.assetName, DiplomacyBalanceSO::PackagedName);
    DiplomacyBalanceSO fresh;
    // Compares the packaged file as parsed JSON, so spacing is free but each value counts. Tuning
    // the balance means changing the file and this text together.
    EXPECT_EQ(Json::parse(Assets::LoadText(DiplomacyBalanceSO::PackagedName).value()),
              Json::parse(R"({"alliancesEnabled":false,"maxActiveStrategicArmiesPerNpcFaction":1,"minArmyUnits":60,)"
                          R"("maxArmyUnits":300,"armyBudgetWindowDays":2,"requiredAttackAdvantage":1.15,"basePeaceCost":1000,)"
                          R"("peaceCaptureModifier":1000,"maxPeaceCost":10000,"truceDays":4,"playerAiWarStartDay":5,)"
                          R"("playerAiMinimumSettlements":4})"));
    // The built-in defaults should agree with the packaged file, since they take its place when it
    // is missing.
    EXPECT_EQ(packaged.MaxArmyUnits(), fresh.MaxArmyUnits());
    EXPECT_FLOAT_EQ(packaged.RequiredAttackAdvantage(), 1.15f);

    // The limits are applied by the properties when they are read, and the fields keep what was
    // stored. Code that reads a field directly gets the unchecked value.
    DiplomacyBalanceSO b;
    b.maxActiveStrategicArmiesPerNpcFaction = 0;
    b.minArmyUnits = 400;
    b.maxArmyUnits = 100;  // below the stored minimum
    b.armyBudgetWindowDays = -2;
    b.requiredAttackAdvantage = 0.5f;
    b.basePeaceCost = -10;
    b.peaceCaptureModifier = -1;
    b.maxPeaceCost = -20;
    b.truceDays = -1;
    b.playerAiWarStartDay = -5;
    b.playerAiMinimumSettlements = -4;
    EXPECT_EQ(b.MaxActiveStrategicArmiesPerNpcFaction(), 1);
    EXPECT_EQ(b.MinArmyUnits(), 400);
    // A maximum below the minimum is raised to it, here from 100 to 400, so a range drawn from the
    // two is not upside down.
    EXPECT_EQ(b.MaxArmyUnits(), 400);
    EXPECT_EQ(b.ArmyBudgetWindowDays(), 1);
    // An advantage below 1 would let a weaker army attack, so 0.5 is read as 1.
    EXPECT_FLOAT_EQ(b.RequiredAttackAdvantage(), 1.0f);
    EXPECT_EQ(b.BasePeaceCost(), 0);
    EXPECT_EQ(b.PeaceCaptureModifier(), 0);
    EXPECT_EQ(b.MaxPeaceCost(), 0);  // the stored base of -10 against -20, then at least 0
    EXPECT_EQ(b.TruceDays(), 0);
    EXPECT_EQ(b.PlayerAiWarStartDay(), 0);
    EXPECT_EQ(b.PlayerAiMinimumSettlements(), 0);
    b.minArmyUnits = -7;
    b.maxArmyUnits = -3;
    // Army sizes are at least 1. The maximum of -3 lies above the stored -7 and still becomes 1.
    EXPECT_EQ(b.MinArmyUnits(), 1);
    EXPECT_EQ(b.MaxArmyUnits(), 1);
    b.basePeaceCost = 3000;
    b.maxPeaceCost = 2000;
    // The highest price cannot be below the base price, so 2000 gives way to 3000.
    EXPECT_EQ(b.MaxPeaceCost(), 3000);
}

TEST_F(DiplomacyRecordTest, WithoutAPackagedBalanceTheDefaultsApplyWithOneWarning) {
    LogCapture log;
    std::string root = Assets::Root();
    Assets::SetRoot(data.path());  // a data folder with no packaged records
    // Without this a balance loaded earlier would be found in the cache, and the missing file
    // would go unnoticed.
    AssetCache<DiplomacyBalanceSO>::Clear();
    const DiplomacyBalanceSO& first = DiplomacyService::Balance();
    const DiplomacyBalanceSO& again = DiplomacyService::Balance();
    // Root and cache are put back before the checks, so that the tests that follow read the
    // packaged balance again and not the defaults made here.
    Assets::SetRoot(root);
    AssetCache<DiplomacyBalanceSO>::Clear();
    // The same object both times shows that the defaults are made once and kept, which is also why
    // the warning below appears once for two calls.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.TruceDays(), 4);
    EXPECT_FALSE(first.AlliancesEnabled());
    int warnings = 0;
    for (const LogLine& line : log.Lines())
        warnings += line.text == "[Diplomacy] Missing balance asset at Resources/diplomacy/DefaultDiplomacyBalance. "
                                 "Using built-in defaults.";
    EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace vask::test
