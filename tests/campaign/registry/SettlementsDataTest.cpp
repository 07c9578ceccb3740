// The settlement registry: "settlements.json" in each of its shapes and its rewrite as version 5,
// the legacy root file, runtime records, custom names, offer counters and hostility.
#include <gtest/gtest.h>

#include "RegistryTestSupport.h"
#include "campaign/WorldSettlementLayoutSO.h"

namespace vask::test {
namespace {

// Puts settlement files of old, current and damaged shapes into the test's data folder, installs
// the registry over them, and compares both the states in memory and the file written back. Most
// tests take the same path: WriteFile, then Install, which makes the fixture's record the current
// registry, then State for memory and Saved for the disk. The current registry is shared by the
// whole class, so a test that installs a second time calls ResetCurrent first. This path is
// relative to the data folder and belongs to the default world, so a test that activates another
// world does not check its file through it.
constexpr const char* WorldFile = "worlds/default/settlements.json";

class SettlementsDataTest : public SettlementFixture {
protected:
    // Reads the file from disk again at each call, so a check sees what was really saved and not
    // what the registry holds. A missing file fails the test but still gives an empty object,
    // which lets the remaining checks of the caller run.
    Json Saved() {
        auto j = ReadJson(WorldFile);
        EXPECT_TRUE(j && j->is_object());
        return j ? *j : Json::object();
    }
};

// Each old shape of the file, with what it must give and the version 5 file it must become.
TEST_F(SettlementsDataTest, EveryFileShapeLoadsAndIsRewrittenAsVersion5) {
    struct Case {
        const char* name;
        std::string file;
        OwnerType beliza, conquest, skaly;
        RelationshipType belizaRelation, conquestRelation;
        int belizaOffers;
        const char* conquestName;
        int conquestIncome;  // from the runtime record, else the definition's (varied) value
    };
    // The definition's income of 20 is varied when the state is built, so the expected number
    // comes from the same function. This relies on one definition giving the same income each
    // time.
    const int definitionIncome = SettlementsData::CreateInitialState(defs[1].get()).baseIncome;
    // Old files use legacy numbers as keys: 39 is Ctr Beliza, 1 is San Conquest, and 77 matches no
    // settlement and is dropped. Version 3 may mix numbers with text ids, and its custom names are
    // not taken over. Version 4 has a runtime income of 33 that must be ignored, since only
    // version 5 records count. Where no relationship is saved, a player-owned settlement still
    // gets Player, as Ctr Beliza does in the last three cases.
    std::vector<Case> cases = {
        {"version 5",
         R"({"version":5,"ownerBySettlementId":{"main.ctr_beliza":99,"main.san_conquest":3,"main.tun_skaly":5},
             "relationshipBySettlementId":{"main.ctr_beliza":3,"main.san_conquest":1,"main.tun_skaly":0},
             "offerPurchasesBySettlementId":{"main.ctr_beliza":{"merc":2}},
             "customNameBySettlementId":{"main.san_conquest":"Conquista"},
             "runtimeBySettlementId":{"main.san_conquest":{"defaultDisplayName":"Conquest","settlementType":0,
               "baseGarrison":7,"baseIncome":33,"mercDailyRefillFraction":0.5}}})",
         OwnerType::Player, OwnerType::Rightins, OwnerType::Tundras, RelationshipType::Player, RelationshipType::Enemy, 2,
         "Conquista", 33},
        {"version 4",
         R"({"version":4,"ownerBySettlementId":{"main.ctr_beliza":99,"main.san_conquest":3},
             "relationshipBySettlementId":{"main.san_conquest":2},
             "offerPurchasesBySettlementId":{"main.ctr_beliza":{"merc":2}},
             "customNameBySettlementId":{"main.san_conquest":"Conquista"},
             "runtimeBySettlementId":{"main.san_conquest":{"baseIncome":33}}})",
         OwnerType::Player, OwnerType::Rightins, OwnerType::Tundras, RelationshipType::Player, RelationshipType::Ally, 2,
         "Conquista", definitionIncome},
        {"version 3",
         R"({"version":3,"ownerBySettlementId":{"39":99,"1":3,"main.tun_skaly":2},
             "relationshipBySettlementId":{"1":1},"offerPurchasesBySettlementId":{"39":{"merc":2}},
             "customNameBySettlementId":{"1":"ignored"}})",
         OwnerType::Player, OwnerType::Rightins, OwnerType::Leftens, RelationshipType::Player, RelationshipType::Enemy, 2,
         "", definitionIncome},
        {"bare owner map", R"({"39":99,"1":3,"77":2})", OwnerType::Player, OwnerType::Rightins, OwnerType::Tundras,
         RelationshipType::Player, RelationshipType::Neutral, 0, "", definitionIncome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts without a current registry, so the states checked below come from this
        // round's file.
        SettlementsData::ResetCurrent();
        WriteFile(WorldFile, c.file);
        Install();
        EXPECT_EQ(State("main.ctr_beliza")->ownerType, c.beliza);
        EXPECT_EQ(State("main.san_conquest")->ownerType, c.conquest);
        EXPECT_EQ(State("main.tun_skaly")->ownerType, c.skaly);
        EXPECT_EQ(State("main.ctr_beliza")->relationshipType, c.belizaRelation);
        EXPECT_EQ(State("main.san_conquest")->relationshipType, c.conquestRelation);
        EXPECT_EQ(SettlementsData::Current()->GetOfferPurchases("main.ctr_beliza", "merc"), c.belizaOffers);
        EXPECT_EQ(State("main.san_conquest")->customName, c.conquestName);
        EXPECT_EQ(State("main.san_conquest")->baseIncome, c.conquestIncome);

        // Nothing in the round asks for a save, so a version 5 file here can only be the work of
        // Install.
        Json saved = Saved();
        EXPECT_EQ(saved["version"], 5);
        std::vector<std::string> keys;
        for (auto it = saved.begin(); it != saved.end(); ++it) keys.push_back(it.key());
        // The expected list is not alphabetical, so this also fixes the order in which the
        // sections stand in the file.
        EXPECT_EQ(keys, (std::vector<std::string>{"version", "ownerBySettlementId", "relationshipBySettlementId",
                                                  "offerPurchasesBySettlementId", "customNameBySettlementId",
                                                  "runtimeBySettlementId"}));
        Json owners = saved["ownerBySettlementId"];
        // Comparing the dumped text checks the order of the ids and the whole-number form of the
        // owners as well as their values. It also proves that the unknown 77 of the bare map is
        // gone.
        EXPECT_EQ(owners.dump(), Json({{"main.ctr_beliza", static_cast<int>(c.beliza)},
                                       {"main.san_conquest", static_cast<int>(c.conquest)},
                                       {"main.tun_skaly", static_cast<int>(c.skaly)}})
                                     .dump());
        // Every settlement gets a runtime record, even where the old file had one for San Conquest
        // alone or none at all.
        EXPECT_EQ(saved["runtimeBySettlementId"].size(), 3u);
        // A settlement without purchases is written as an empty object and not left out.
        EXPECT_EQ(saved["offerPurchasesBySettlementId"]["main.tun_skaly"], Json::object());
    }
}

// With nothing to read, the states come from the definitions alone and are saved at once, so the
// next load finds a complete file.
TEST_F(SettlementsDataTest, InstallingWithNoFileLeavesAVersion5FileBehind) {
    Install();
    Json saved = Saved();
    EXPECT_EQ(saved["version"], 5);
    // The definition's owner, Centerals, is stored as the number 1.
    EXPECT_EQ(saved["ownerBySettlementId"]["main.ctr_beliza"], 1);
    // Unlike the offer counters, a custom name that is empty gets no entry at all.
    EXPECT_FALSE(saved["customNameBySettlementId"].contains("main.ctr_beliza"));
    EXPECT_EQ(SettlementsData::Current()->TotalSettlementCount(), 3);
}

// A world whose layout places no settlement (missing, damaged, emptied) builds no states: its
// saves must leave the player's settlements as they were, whichever path saves.
TEST_F(SettlementsDataTest, StatesOfALayoutWithoutSettlementsNeverReplaceTheSavedOnes) {
    // The ownership change saves the file, so the text kept in "before" holds a player-owned Tun
    // Skaly that a save without states would wipe out.
    Install()->ChangeSettlementOwnership("main.tun_skaly", OwnerType::Player);
    const std::string before = *Files::ReadText(data.File(WorldFile));
    WorldSettlementLayoutSO empty;
    LogCapture log;
    // From here on four calls could each reach a save: loading an empty layout, loading no layout,
    // saving outright and declaring hostility. The single text comparison afterwards covers them
    // all.
    SettlementsData::LoadForWorld(&empty);
    EXPECT_EQ(SettlementsData::Current()->TotalSettlementCount(), 0);
    SettlementsData::LoadForWorld(nullptr);
    SettlementsData::Current()->SaveState();
    SettlementsData::Current()->DeclareHostilityTowardsFaction(OwnerType::Sands);
    EXPECT_EQ(*Files::ReadText(data.File(WorldFile)), before);
    EXPECT_TRUE(log.Contains(std::string(WorldFile) + " is kept as it is", LogLevel::Warning));
    // With its layout back, the world has the player's settlement again.
    WorldSettlementLayoutSO layout;
    // The entries only point at the definitions, which stay owned by the fixture's defs.
    for (auto& d : defs) layout.entries.push_back({.settlementData = d.get()});
    SettlementsData::LoadForWorld(&layout);
    // Tundras here would mean that the saved owner was lost while the layout was empty.
    EXPECT_EQ(State("main.tun_skaly")->ownerType, OwnerType::Player);
}

// A refused value leaves what the settlement started with. Owner 7 falls back to Centerals and
// owner 0 to Sands, while 99 is accepted as Player although it lies far from the other numbers.
// Relationship 42 falls back to Neutral, and 4 is a valid Trade.
TEST_F(SettlementsDataTest, SavedEnumValuesOutsideTheirRangeAreRejected) {
    WriteFile(WorldFile, R"({"version":5,"ownerBySettlementId":{"main.ctr_beliza":7,"main.san_conquest":0,"main.tun_skaly":99},
        "relationshipBySettlementId":{"main.ctr_beliza":42,"main.san_conquest":4}})");
    // The capture must exist before Install, because the warnings are logged while the file is
    // being read.
    LogCapture log;
    Install();
    EXPECT_EQ(State("main.ctr_beliza")->ownerType, OwnerType::Centerals);
    EXPECT_EQ(State("main.san_conquest")->ownerType, OwnerType::Sands);
    EXPECT_EQ(State("main.tun_skaly")->ownerType, OwnerType::Player);
    EXPECT_EQ(State("main.ctr_beliza")->relationshipType, RelationshipType::Neutral);
    EXPECT_EQ(State("main.san_conquest")->relationshipType, RelationshipType::Trade);
    EXPECT_TRUE(log.Contains("Ignored saved owner 7 of 'main.ctr_beliza'", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("Ignored saved relationship 42", LogLevel::Warning));
    // The refused 7 must not stay on disk either: the install writes back the owner held in
    // memory, Centerals as 1.
    EXPECT_EQ(Saved()["ownerBySettlementId"]["main.ctr_beliza"], 1);
}

// Numbers outside their limits are pulled to the nearest one: a garrison of -3 and an income of -5
// become 0, and a refill fraction of 1.7 becomes 1. The name loses its outer spaces, and the
// unknown settlement type 9 gives Town, the definition's type.
TEST_F(SettlementsDataTest, RuntimeRecordsAreClampedAndEmptyStacksDropped) {
    WriteFile(WorldFile, R"({"version":5,"ownerBySettlementId":{"main.ctr_beliza":1,"main.gone":2},
        "runtimeBySettlementId":{"main.ctr_beliza":{"defaultDisplayName":"  Bel  ","settlementType":9,"baseGarrison":-3,
          "baseIncome":-5,"mercDailyRefillFraction":1.7,
          "cityDefenseTemplate":[{"unitCount":0,"stackUnitClass":1},{"unitCount":4,"stackUnitClass":4}]}}})");
    Install();
    SettlementState* s = State("main.ctr_beliza");
    EXPECT_EQ(s->defaultDisplayName, "Bel");
    EXPECT_EQ(s->settlementType, SettlementData::SettlementType::Town);
    EXPECT_EQ(s->baseGarrison, 0);
    EXPECT_EQ(s->baseIncome, 0);
    EXPECT_EQ(s->mercDailyRefillFraction, 1.0f);
    // Of the two saved stacks the one with no units is dropped, so the Archers, saved second, now
    // stand at index 0. The assertion stops the test before an empty list is indexed.
    ASSERT_EQ(s->cityDefenseTemplate.size(), 1u);
    EXPECT_EQ(s->cityDefenseTemplate[0].stackUnitClass, UnitClass::Archer);
    EXPECT_FALSE(s->mercRecruitTemplate.empty());  // absent from the record: the definition's stays
    Json saved = Saved();
    EXPECT_FALSE(saved["ownerBySettlementId"].contains("main.gone"));  // not of this world: gone
}

// Values that do not fit are refused (a whole number too big for its type wraps round to nothing),
// and the player's file is kept as it was before the install rewrites it.
TEST_F(SettlementsDataTest, SavedValuesThatDoNotFitAreRefusedAndTheFileIsKept) {
    struct Case {
        const char* name;
        const char* file;
        // Only a fragment of the log line; for a runtime field its name, such as baseIncome, is
        // enough.
        const char* warning;
        // The first defence stack's class (the definition's Warrior), or none when the template is empty.
        std::optional<UnitClass> templateClass = UnitClass::Warrior;
    } cases[] = {
        {"2^32 + 99 as an owner", R"({"version":5,"ownerBySettlementId":{"main.ctr_beliza":4294967395}})",
         "Ignored saved owner 4294967395"},
        {"a fraction as an owner", R"({"version":5,"ownerBySettlementId":{"main.ctr_beliza":99.5}})",
         "Ignored saved owner 99.5"},
        {"a text as a relationship",
         R"({"version":5,"ownerBySettlementId":{},"relationshipBySettlementId":{"main.ctr_beliza":"3"}})",
         "Ignored saved relationship"},
        {"2^32 + 2 as an offer count",
         R"({"version":5,"ownerBySettlementId":{},"offerPurchasesBySettlementId":{"main.ctr_beliza":{"m":4294967298}}})",
         "Ignored saved offer counter"},
        {"a number as a name", R"({"version":5,"ownerBySettlementId":{},"customNameBySettlementId":{"main.ctr_beliza":5}})",
         "Ignored saved custom name"},
        {"a fraction as an income",
         R"({"version":5,"ownerBySettlementId":{},"runtimeBySettlementId":{"main.ctr_beliza":{"baseIncome":12.5}}})",
         "baseIncome"},
        {"a negative template count",
         R"({"version":5,"ownerBySettlementId":{},"runtimeBySettlementId":{"main.ctr_beliza":
             {"cityDefenseTemplate":[{"unitCount":-3,"stackUnitClass":1}]}}})",
         "out of range", std::nullopt},  // the saved template, without its one stack
        {"2^32 + 1 as a template class",
         R"({"version":5,"ownerBySettlementId":{},"runtimeBySettlementId":{"main.ctr_beliza":
             {"cityDefenseTemplate":[{"unitCount":3,"stackUnitClass":4294967297}]}}})",
         "stackUnitClass", UnitClass::None},  // the stack's own default, not a wrapped Warrior
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettlementsData::ResetCurrent();
        // Also removes the previous round's .corrupt copy, so the one checked below can only come
        // from this round.
        for (const std::string& name : Files::ListFiles(data.File("worlds/default")))
            Files::Delete(data.File("worlds/default/" + name));
        WriteFile(WorldFile, c.file);
        LogCapture log;
        Install();
        EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning));
        SettlementState* s = State("main.ctr_beliza");
        // Cut to 32 bits, 4294967395 would become 99 and hand the city to the player. The owner
        // must stay the definition's Centerals, as it must for the fraction 99.5.
        EXPECT_EQ(s->ownerType, OwnerType::Centerals);
        EXPECT_EQ(s->relationshipType, RelationshipType::Neutral);
        EXPECT_EQ(s->customName, "");
        // A refused counter leaves no entry: 4294967298 must not come through as 2 purchases.
        EXPECT_TRUE(s->purchasesByOfferId.empty());
        // Gives nothing for an empty template and the first stack's class otherwise, so the three
        // outcomes stay apart. The negative count loses its only stack, the oversized class keeps
        // its stack with None, and the other cases keep the definition's Warrior.
        EXPECT_EQ(s->cityDefenseTemplate.empty() ? std::nullopt : std::optional(s->cityDefenseTemplate[0].stackUnitClass),
                  c.templateClass);
        // The copy must match the refused file character for character, as the file itself has
        // been rewritten by now.
        EXPECT_EQ(Files::ReadText(data.File(std::string(WorldFile) + ".corrupt")), std::string(c.file));
        EXPECT_EQ(Saved()["version"], 5);
    }
}

// A state handed out stays readable when the registry is rebuilt under it, here by an ownership
// handler that reloads the world (as a world switch or a diplomacy refresh may).
TEST_F(SettlementsDataTest, AHeldStateOutlivesAReloadOfTheRegistry) {
    SettlementsData* registry = Install();
    // Held weakly, so that the test does not itself keep the state alive. The front entry is Ctr
    // Beliza, the first definition.
    std::weak_ptr<SettlementState> held = registry->DebugGetRuntimeSettlements().front();
    std::string seenAfterReload;
    OwnerType ownerAfterReload = OwnerType::None;
    // Runs inside ChangeSettlementOwnership, so the registry is rebuilt while that call is still
    // at work on the old state. The values are copied out after the reload to show that the plain
    // pointer can still be read then.
    EventBusService::OnSettlementOwnershipChanged.Add(this, [&](SettlementState* state) {
        registry->ReloadForActiveWorld();
        seenAfterReload = state->settlementId;  // the handler's own state, after the rebuild
        ownerAfterReload = state->ownerType;
    });
    registry->ChangeSettlementOwnership("main.ctr_beliza", OwnerType::Player);
    EXPECT_EQ(seenAfterReload, "main.ctr_beliza");
    EXPECT_EQ(ownerAfterReload, OwnerType::Player);
    // Stops the test before the empty result of an expired pointer is dereferenced below.
    ASSERT_FALSE(held.expired());
    EXPECT_EQ(held.lock()->settlementId, "main.ctr_beliza");
    // The registry's own state is the new one, loaded from the file the change saved.
    EXPECT_NE(State("main.ctr_beliza"), held.lock().get());
    // The handler reloads in the middle of the change, so the new owner must already be in the
    // file when the event is raised; otherwise the old owner would come back.
    EXPECT_EQ(State("main.ctr_beliza")->ownerType, OwnerType::Player);
    // One more rebuild must not release the old state either, so retired states cannot simply be
    // dropped at the next reload.
    registry->ReloadForActiveWorld();
    EXPECT_FALSE(held.expired());
}

TEST_F(SettlementsDataTest, AnUnusableFileIsKeptAsideBeforeTheInstallSavesOverIt) {
    // Three ways to be unusable: text that does not parse, valid JSON that is a list, and an
    // object whose owner map is a text.
    for (const char* text : {"{\"version\":5, broken", "[1,2]", R"({"ownerBySettlementId":"nope","x":"y"})"}) {
        SCOPED_TRACE(text);
        SettlementsData::ResetCurrent();
        // Without this, a copy left by the previous round would still be in the way of this
        // round's check.
        Files::Delete(data.File(std::string(WorldFile) + ".corrupt"));
        WriteFile(WorldFile, text);
        Install();
        EXPECT_EQ(Files::ReadText(data.File(std::string(WorldFile) + ".corrupt")), std::string(text));
        EXPECT_EQ(Saved()["version"], 5);
    }
}

TEST_F(SettlementsDataTest, TheRootFileMigratesIntoTheDefaultWorldOnce) {
    // The legacy number 11 is Tun Skaly. Only the root file exists at this point; the default
    // world has none of its own.
    WriteFile("settlements.json", R"({"version":3,"ownerBySettlementId":{"11":99}})");
    LogCapture log;
    Install();
    EXPECT_TRUE(log.Contains("Migrated legacy settlements.json into default world settlement state.", LogLevel::Info));
    EXPECT_EQ(State("main.tun_skaly")->ownerType, OwnerType::Player);
    // The file holds no relationship; Player follows from the owner.
    EXPECT_EQ(State("main.tun_skaly")->relationshipType, RelationshipType::Player);
    // Migration copies and does not move: the root file stays where it was.
    EXPECT_TRUE(Files::Exists(data.File("settlements.json")));
    EXPECT_EQ(Saved()["ownerBySettlementId"]["main.tun_skaly"], 99);

    // In another world the root file is never read.
    SettlementsData::ResetCurrent();
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    Install();
    // Tundras is the definition's owner. Player would mean that the root file had leaked into this
    // world.
    EXPECT_EQ(State("main.tun_skaly")->ownerType, OwnerType::Tundras);
}

// Line breaks turn into spaces, outer spaces go, and the name is cut to 32 characters. "A", a
// carriage return and 39 letters become "A ", with 30 letters after it. With 31 letters and " yz"
// the cut falls just behind the space, so the end is trimmed once more and 31 letters remain.
TEST_F(SettlementsDataTest, CustomNamesAreCleanedAndSaved) {
    Install();
    struct Case {
        std::string input, stored;
    };
    for (const Case& c : {Case{"  New\nHaven  ", "New Haven"}, Case{"   ", ""},
                          Case{std::string("A\r") + std::string(39, 'b'), "A " + std::string(30, 'b')},
                          Case{std::string(31, 'x') + " yz", std::string(31, 'x')}}) {
        SettlementsData::Current()->SetCustomName("main.ctr_beliza", c.input);
        EXPECT_EQ(State("main.ctr_beliza")->customName, c.stored) << c.input;
        Json names = Saved()["customNameBySettlementId"];
        // Clearing a name removes its entry from the file instead of saving an empty text.
        if (c.stored.empty()) EXPECT_FALSE(names.contains("main.ctr_beliza"));
        else EXPECT_EQ(names["main.ctr_beliza"], c.stored);
    }
    LogCapture log;
    // An unknown id is reported as an error, and no settlement is created for it.
    SettlementsData::Current()->SetCustomName("main.nowhere", "x");
    EXPECT_TRUE(log.Contains("Settlement not found: main.nowhere.", LogLevel::Error));
}

// Counters add up whether the settlement is given by id or by legacy name: 2 and 1 make 3. An
// amount of 0 changes nothing, and neither does an empty offer id, even with an amount of 5.
TEST_F(SettlementsDataTest, OfferCountersAndHostility) {
    SettlementsData* registry = Install();
    registry->IncrementOfferPurchases("main.ctr_beliza", "merc", 2);
    registry->IncrementOfferPurchases(SettlementData::SettlementName::CtrBeliza, "merc", 1);
    registry->IncrementOfferPurchases("main.ctr_beliza", "merc", 0);
    registry->IncrementOfferPurchases("main.ctr_beliza", "", 5);
    EXPECT_EQ(registry->GetOfferPurchases("main.ctr_beliza", "merc"), 3);
    // An offer never bought reads as 0 and not as an error.
    EXPECT_EQ(registry->GetOfferPurchases("main.ctr_beliza", "other"), 0);
    EXPECT_EQ(Saved()["offerPurchasesBySettlementId"]["main.ctr_beliza"]["merc"], 3);

    // Works on the owner: San Conquest is the one settlement of the Sands here, so Ctr Beliza
    // keeps its Neutral relationship. The change is saved at once, with Enemy as 1.
    registry->DeclareHostilityTowardsFaction(OwnerType::Sands);
    EXPECT_EQ(State("main.san_conquest")->relationshipType, RelationshipType::Enemy);
    EXPECT_EQ(State("main.ctr_beliza")->relationshipType, RelationshipType::Neutral);
    EXPECT_EQ(Saved()["relationshipBySettlementId"]["main.san_conquest"], 1);
    // No settlement belongs to the player in this test, so there is no income to add up.
    EXPECT_EQ(registry->GetTotalPlayerIncome(), 0);
}

}  // namespace
}  // namespace vask::test
