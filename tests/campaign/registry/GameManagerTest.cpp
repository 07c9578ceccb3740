// The campaign manager: the live garrison registry, "garrisons.json" with its legacy ids, the
// player's garrison id, the menu count and the saves of the app's lifecycle.
#include <gtest/gtest.h>

#include "RegistryTestSupport.h"
#include "campaign/BattleResult.h"
#include "campaign/UnitStatSO.h"
#include "engine/render/SpriteRegistry.h"

#include <cmath>
#include <limits>

namespace vask::test {
namespace {

// Wakes a real GameManager on the test engine and checks what it holds in memory against what it
// leaves on disk. Waking fills the unit class map and reads worlds/default/garrisons.json into the
// save table, mending old ids on the way. Start, which runs with the first Frames(1), loads the
// remaining state, subscribes to battle ends and lets lifecycle saves through. Tests therefore
// write their files before MakeGameManager and step a frame when they need Start or a garrison's
// own registration. Where one test runs several managers, Engine::Reset clears the engine between
// them.
constexpr const char* OldBelizaCity = "06f33ce4-0230-473b-bfdc-164c4a0adbaa";
constexpr const char* OldBelizaMerc = "aa2ac0f4-3800-4b6b-97ea-744917271744";

// One saved stack of `count` Warriors, as a file holds it.
std::string SavedWarriors(int count) {
    // Returns the value of an entry without its key, so callers put the id and the outer braces
    // around it. Class 1 is Warrior, and the twelve -1 slots mean that no upgrade has been chosen.
    return R"({"garrisonUnitsSave":[{"unitCount":)" + std::to_string(count) +
           R"(,"unitClassName":1,"unitUpgrades":[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1],"unitExp":0}]})";
}

// Keys come back in file order, and the tests rely on that: the expected "main.ctr_beliza.city"
// before "Player" is not alphabetical, so comparing the lists also checks that a repair leaves the
// order of the entries alone.
std::vector<std::string> KeysOf(const Json& file) {
    std::vector<std::string> keys;
    for (auto it = file.begin(); it != file.end(); ++it) keys.push_back(it.key());
    return keys;
}

using GameManagerTest = RegistryTest;

// Goes from class to asset and back, so an asset filed under the wrong class fails even though the
// first lookup finds something. None must stay without an asset.
TEST_F(GameManagerTest, RegistersItselfAndEveryPackagedUnitClass) {
    GameManager* gm = MakeGameManager();
    EXPECT_EQ(GameManager::Current(), gm);
    for (UnitClass c : AllUnitClasses) {
        const UnitClassSO* so = gm->GetUnitClassSO(c);
        ASSERT_NE(so, nullptr) << UnitClassName(c);
        EXPECT_EQ(gm->GetUnitClassEnum(so), c);
    }
    EXPECT_EQ(gm->GetUnitClassSO(UnitClass::None), nullptr);
}

// The game scene's manager names the six stat keys, and they are the very stats the packaged
// classes hold their base values under (soldiers and the unit menu look values up by them).
TEST_F(GameManagerTest, TheSceneManagerNamesTheStatKeysTheClassesUse) {
    GameManager* gm = BuildGameManagerObject();
    const struct {
        const UnitStatSO* key;
        const char* name;
    } keys[] = {{gm->statHealth, "Health"},           {gm->statDamage, "Damage"},
                {gm->statAttackSpeed, "Attack Speed"}, {gm->statMoveSpeed, "Move Speed"},
                {gm->statCoinConsumption, "Coin Consumption"}, {gm->statFoodConsumption, "Food Consumption"}};
    for (const auto& k : keys) {
        ASSERT_NE(k.key, nullptr) << k.name;
        EXPECT_EQ(k.key->statName, k.name);
        for (UnitClass c : AllUnitClasses) {
            float value = 0;
            // The value is merely received here. What counts is that the class holds the stat at
            // all, so a base value of 0 passes too.
            EXPECT_TRUE(gm->GetUnitClassSO(c)->TryGetBaseStat(k.key, value)) << k.name << " of " << UnitClassName(c);
        }
    }
    EXPECT_TRUE(SpriteRegistry::Has(gm->defaultUnitSprite)) << gm->defaultUnitSprite;
    EXPECT_GT(gm->energyDeltaDevTest, 0);
    EXPECT_FALSE(gm->battleResultPanel);
}

// The limit is applied on reading: the loop puts raw values straight into the field, and the
// getter turns -0.5 into 0 and 3 into 1. NaN needs a rule of its own, since it compares false with
// both bounds and would slip through a plain clamp; it reads as 0, while infinity reads as 1.
TEST_F(GameManagerTest, StationedUpkeepMultiplierReadsClampedIntoZeroToOne) {
    GameManager* gm = MakeGameManager();
    EXPECT_FLOAT_EQ(gm->StationedGarrisonUpkeepMultiplier(), 0.4f);
    const struct {
        float stored, read;
    } cases[] = {{-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {3, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 1}};
    for (const auto& c : cases) {
        gm->_stationedGarrisonUpkeepMultiplier = c.stored;
        EXPECT_EQ(gm->StationedGarrisonUpkeepMultiplier(), c.read) << c.stored;
    }
}

TEST_F(GameManagerTest, ASceneMappedClassWinsOverThePackagedOne) {
    UnitClassSO custom;
    // The object starts inactive so that the manager has not woken when Knight is mapped. Waking
    // then fills in the packaged classes and has to leave the slot that is already taken.
    GameObject* go = GameObject::CreateInactive("GameManager");
    auto* gm = go->AddComponent<GameManager>();
    gm->unitClasses[UnitClass::Knight] = &custom;
    go->SetActive(true);
    EXPECT_EQ(gm->GetUnitClassSO(UnitClass::Knight), &custom);
    // The reverse lookup must follow the override as well, or a unit of the custom class could not
    // be traced back to Knight.
    EXPECT_EQ(gm->GetUnitClassEnum(&custom), UnitClass::Knight);
}

TEST_F(GameManagerTest, LiveRegistryKeepsTheNewestGarrisonOfAnId) {
    GameManager* gm = MakeGameManager();
    Garrison* first = MakeGarrison("main.a.city");
    Garrison* second = MakeGarrison("main.a.city");
    // Both garrisons start in this frame and register themselves under the shared id. The second
    // comes last and holds it, and the warning this causes falls before the log capture begins.
    Frames(1);
    LogCapture log;
    gm->RegisterGarrison(second);  // the same object again: quiet
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    gm->RegisterGarrison(first);   // another object: warned and replaced
    EXPECT_TRUE(log.Contains("Garrison with ID 'main.a.city' is already registered.", LogLevel::Warning));
    EXPECT_EQ(gm->GetGarrison("main.a.city"), first);
    // Hands the id back to the second garrison, so that the first one is destroyed while it is no
    // longer the holder. Removing by id alone, without comparing the object, would throw out the
    // second one here.
    gm->RegisterGarrison(second);
    Object::Destroy(first->gameObject());  // the older one goes: the newer one stays registered
    Frames(1);
    EXPECT_EQ(gm->GetGarrison("main.a.city"), second);
    EXPECT_EQ(gm->GetGarrison(""), nullptr);

    // A garrison registered by hand on an object that never woke has no OnDestroy, so it never
    // leaves: its id is still claimed when the next garrison comes.
    GameObject* asleep = GameObject::CreateInactive("Spawned");
    auto* dead = asleep->AddComponent<Garrison>();
    dead->garrisonId = "main.b.city";
    gm->RegisterGarrison(dead);
    Object::Destroy(asleep);
    Frames(1);
    // The destroyed garrison reads as null although its entry is still in the registry. The
    // warning expected below depends on that leftover entry.
    ASSERT_EQ(gm->GetGarrison("main.b.city"), nullptr);
    Garrison* heir = MakeGarrison("main.b.city");
    log.Clear();
    // The heir registers when it starts in this frame. It is warned about the stale claim and
    // still takes the id over.
    Frames(1);
    EXPECT_TRUE(log.Contains("Garrison with ID 'main.b.city' is already registered.", LogLevel::Warning));
    EXPECT_EQ(gm->GetGarrison("main.b.city"), heir);

    // An empty id cannot serve as a key, so registration is refused with a warning instead of
    // filing the garrison under "".
    Garrison* nameless = MakeGarrison("");
    gm->RegisterGarrison(nameless);
    EXPECT_TRUE(log.Contains("Registration skipped", LogLevel::Warning));
}

TEST_F(GameManagerTest, TransientIdsNeverEnterTheSaveTable) {
    WriteFile("worlds/default/garrisons.json",
              std::string("{\"TutorialNPC\":") + SavedWarriors(3) + ",\"siege:1\":" + SavedWarriors(4) +
                  ",\"main.a.city\":" + SavedWarriors(5) + "}");
    GameManager* gm = MakeGameManager();
    // Asks the table itself, because the getter also answers null for an id that is held but
    // hidden, as "siege:1" is on the next line.
    EXPECT_FALSE(gm->garrisonSaves.Contains("TutorialNPC"));  // dropped when read
    EXPECT_EQ(gm->GetGarrisonSaveData("siege:1"), nullptr);   // held, never handed out
    GarrisonSave save;
    // Gives the save a list that is present but empty, so the refusals below come from the id and
    // not from a save without a list.
    save.garrisonUnitsSave.emplace();
    // Covers the fixed tutorial name, the two transient prefixes and the empty id.
    for (const char* id : {"TutorialNPC", "siege:x", "campaign:y", ""}) {
        gm->SetSaveGarrisonData(id, save);
        EXPECT_FALSE(gm->garrisonSaves.Contains(id)) << id;
    }
    ASSERT_NE(gm->GetGarrisonSaveData("main.a.city"), nullptr);
    EXPECT_EQ(gm->GetGarrisonSaveData("main.a.city")->at(0).unitCount, 5);

    // Dropping a garrison by id also drops its save; dropping the live object keeps it.
    Garrison* g = MakeGarrison("main.a.city");
    Frames(1);
    gm->UnregisterLiveGarrison(g);
    EXPECT_NE(gm->GetGarrisonSaveData("main.a.city"), nullptr);
    gm->UnregisterGarrison("main.a.city");
    EXPECT_EQ(gm->GetGarrisonSaveData("main.a.city"), nullptr);
}

// The repair happens while the manager wakes and is written back at once: the file is read again
// below without any save having been asked for.
TEST_F(GameManagerTest, LegacyKeysOfTheDefaultWorldAreRepaired) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> keys;  // empty: the file is left as it was
        // Warriors expected under the current city id; -1 means that the whole table must be
        // empty.
        int belizaCity;
        // Null makes no claim about the log.
        const char* log;
    };
    // When both ids are present, the old entry with 3 Warriors is dropped and the current one
    // keeps its 9. The drop still counts as one repaired id. With only old ids, the entries are
    // renamed and keep their stacks, so the city shows its 3.
    std::vector<Case> cases = {
        {"only legacy keys",
         std::string("{\"") + OldBelizaCity + "\":" + SavedWarriors(3) + ",\"" + OldBelizaMerc + "\":" + SavedWarriors(4) + "}",
         {"main.ctr_beliza.city", "main.ctr_beliza.merc"}, 3, "Repaired 2 legacy default-world garrison id(s)."},
        {"both present: the current id wins",
         std::string("{\"") + OldBelizaCity + "\":" + SavedWarriors(3) + ",\"main.ctr_beliza.city\":" + SavedWarriors(9) +
             ",\"Player\":" + SavedWarriors(1) + "}",
         {"main.ctr_beliza.city", "Player"}, 9, "Repaired 1 legacy default-world garrison id(s)."},
        {"no legacy keys", "{\"main.ctr_beliza.city\":" + SavedWarriors(6) + "}", {}, 6, nullptr},
        {"empty", "{}", {}, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the previous case's manager before the next file is written, so the new
        // manager wakes in a fresh engine and reads this case's file.
        Engine::Reset();
        WriteFile("worlds/default/garrisons.json", c.file);
        LogCapture log;
        GameManager* gm = MakeGameManager();
        auto file = ReadJson("worlds/default/garrisons.json");
        ASSERT_TRUE(file && file->is_object());
        // Both sides are compared as dumped JSON, so spacing does not matter but the order of the
        // keys does.
        if (c.keys.empty()) EXPECT_EQ(file->dump(), Json::parse(c.file).dump());
        else EXPECT_EQ(KeysOf(*file), c.keys);
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log, LogLevel::Info));
        }
        if (c.belizaCity >= 0) {
            ASSERT_NE(gm->GetGarrisonSaveData("main.ctr_beliza.city"), nullptr);
            EXPECT_EQ(gm->GetGarrisonSaveData("main.ctr_beliza.city")->at(0).unitCount, c.belizaCity);
        } else {
            EXPECT_TRUE(gm->garrisonSaves.Empty());
        }
    }
}

TEST_F(GameManagerTest, TheRootFileIsCopiedIntoTheDefaultWorldOnlyWhileItsFileIsMissing) {
    WriteFile("garrisons.json", std::string("{\"Player\":") + SavedWarriors(2) + ",\"" + OldBelizaCity + "\":" +
                                    SavedWarriors(3) + "}");
    {
        LogCapture log;
        GameManager* gm = MakeGameManager();
        // Copying from the root file logs "Remapped", whereas mending the world's own file logs
        // "Repaired"; the two wordings tell which path ran.
        EXPECT_TRUE(log.Contains("Remapped 1 legacy settlement garrison id(s).", LogLevel::Info));
        EXPECT_NE(gm->GetGarrisonSaveData("main.ctr_beliza.city"), nullptr);
    }
    EXPECT_TRUE(Files::Exists(data.File("garrisons.json")));  // the root file stays
    auto copied = ReadJson("worlds/default/garrisons.json");
    ASSERT_TRUE(copied);
    // The old id is renamed within the copy and keeps its place behind "Player".
    EXPECT_EQ(KeysOf(*copied), (std::vector<std::string>{"Player", "main.ctr_beliza.city"}));

    // Once the world's file exists the root file is not read again.
    WriteFile("worlds/default/garrisons.json", "{\"Player\":" + SavedWarriors(8) + "}");
    Engine::Reset();
    GameManager* gm = MakeGameManager();
    // The root file still says 2 for "Player" and still holds the old city id. Reading 8 and
    // finding no city shows that nothing was merged in from it.
    EXPECT_EQ(gm->GetGarrisonSaveData("Player")->at(0).unitCount, 8);
    EXPECT_EQ(gm->GetGarrisonSaveData("main.ctr_beliza.city"), nullptr);
}

TEST_F(GameManagerTest, AnUnreadableGarrisonFileIsKeptAsideBeforeASaveReplacesIt) {
    // The first text is not JSON at all. The second parses but is a list, not a table of ids, and
    // must be treated the same way.
    for (const char* text : {"{\"Player\": [broken", "[1, 2, 3]"}) {
        SCOPED_TRACE(text);
        Engine::Reset();
        // Removes the copy left by the previous round; otherwise the check below could be looking
        // at the wrong one.
        Files::Delete(data.File("worlds/default/garrisons.json.corrupt"));
        WriteFile("worlds/default/garrisons.json", text);
        GameManager* gm = MakeGameManager();
        EXPECT_TRUE(gm->garrisonSaves.Empty());
        // The empty table is written as "{}", which would wipe out the player's text if it had not
        // been set aside by then. The copy must match that text byte for byte.
        gm->SaveGarrionData();
        EXPECT_EQ(Files::ReadText(data.File("worlds/default/garrisons.json.corrupt")), std::string(text));
        EXPECT_EQ(Files::ReadText(data.File("worlds/default/garrisons.json")), std::string("{}"));
    }
}

// Entries that do not fit are left out or read as empty, the rest of the table loads, and the
// file as the player had it is kept before the table is first written back.
TEST_F(GameManagerTest, GarrisonEntriesThatDoNotFitAreDroppedAndTheFileIsKept) {
    const std::string slots = "[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1]";
    // Takes each value as raw JSON text, so a case can put in a string, a fraction or a number too
    // large for an int, none of which a typed field could hold.
    auto stack = [&](const std::string& count, const std::string& cls, const std::string& upgrades, const std::string& exp) {
        return R"({"unitCount":)" + count + R"(,"unitClassName":)" + cls + R"(,"unitUpgrades":)" + upgrades +
               R"(,"unitExp":)" + exp + "}";
    };
    // A stack with a negative count, or one that is no record, is dropped whole. An unreadable
    // field costs just that field: count, class and XP become 0 and an upgrade slot becomes -1.
    // The large numbers guard against cutting to 32 bits, where 4294967298 would turn into 2 and
    // 4294967297 into 1 and both would pass for real values.
    struct Case {
        const char* name;
        std::string player;   // the "Player" entry's stack list
        std::string kept;     // what the table then holds for it, as written back
        const char* warning;
    } cases[] = {
        {"a negative count", "[" + stack("-5", "1", slots, "0") + "," + stack("3", "4", slots, "0") + "]",
         "[" + stack("3", "4", slots, "0") + "]", "holds -5 soldiers"},
        {"a count as text", "[" + stack("\"seven\"", "1", slots, "0") + "]", "[" + stack("0", "1", slots, "0") + "]",
         "unitCount"},
        {"2^32 + 2 as a class", "[" + stack("3", "4294967298", slots, "0") + "]", "[" + stack("3", "0", slots, "0") + "]",
         "unitClassName"},
        {"2^32 + 1 as an upgrade slot", "[" + stack("3", "1", "[4294967297,-1]", "0") + "]",
         "[" + stack("3", "1", "[-1,-1]", "0") + "]", "not an upgrade slot"},
        {"a fraction as XP", "[" + stack("3", "1", slots, "1.5") + "]", "[" + stack("3", "1", slots, "0") + "]",
         "unitExp"},
        {"a stack that is no record", "[5," + stack("3", "1", slots, "0") + "]", "[" + stack("3", "1", slots, "0") + "]",
         "not a stack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        // Empties the world's folder, including the copy kept by the previous case, so the copy
        // checked below belongs to this one.
        for (const std::string& name : Files::ListFiles(data.File("worlds/default")))
            Files::Delete(data.File("worlds/default/" + name));
        const std::string file = R"({"Player":{"garrisonUnitsSave":)" + c.player + R"(},"main.ctr_beliza.city":)" +
                                 SavedWarriors(6) + "}";
        WriteFile("worlds/default/garrisons.json", file);
        LogCapture log;
        GameManager* gm = MakeGameManager();
        EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning));
        ASSERT_NE(gm->GetGarrisonSaveData("main.ctr_beliza.city"), nullptr);
        // The neighbouring entry has to survive whatever was wrong with "Player".
        EXPECT_EQ(gm->GetGarrisonSaveData("main.ctr_beliza.city")->at(0).unitCount, 6);
        gm->SaveGarrionData();
        EXPECT_EQ(Files::ReadText(data.File("worlds/default/garrisons.json.corrupt")), file);
        auto saved = ReadJson("worlds/default/garrisons.json");
        ASSERT_TRUE(saved);
        // Compared as parsed values, so this checks the content of the written stacks and not
        // their spacing.
        EXPECT_EQ((*saved)["Player"]["garrisonUnitsSave"], Json::parse(c.kept));
    }
}

TEST_F(GameManagerTest, LegacyLookupsNormaliseAndCutTheGarrisonKind) {
    std::string id;
    // Outer spaces and upper case are removed before the lookup. The id handed back is the old one
    // exactly as saved files spell it.
    EXPECT_TRUE(GameManager::TryGetLegacyDefaultWorldCityGarrisonId("  MAIN.CTR_BELIZA ", id));
    EXPECT_EQ(id, OldBelizaCity);
    EXPECT_FALSE(GameManager::TryGetLegacyDefaultWorldCityGarrisonId("main.tun_skoliholm", id));  // only its merc is known
    // A failed lookup clears the result, so the id found by the call before cannot be mistaken for
    // an answer.
    EXPECT_EQ(id, "");
    EXPECT_TRUE(GameManager::TryGetDefaultSettlementIdFromLegacyGarrisonId(OldBelizaMerc, id));
    // The old id belongs to the mercenary garrison, but the answer is the settlement, without the
    // ".merc" ending.
    EXPECT_EQ(id, "main.ctr_beliza");
    EXPECT_FALSE(GameManager::TryGetDefaultSettlementIdFromLegacyGarrisonId("  ", id));
    // A current id is not an old one, so it is refused even though it names a known settlement.
    EXPECT_FALSE(GameManager::TryGetDefaultSettlementIdFromLegacyGarrisonId("main.ctr_beliza.city", id));
    EXPECT_EQ(GameManager::LegacyDefaultWorldGarrisonIds().size(), 4u);
}

TEST_F(GameManagerTest, PlayerGarrisonIdComesFromTheTokenOrFallsBack) {
    GameManager* gm = MakeGameManager();
    EXPECT_EQ(gm->PlayerGarrisonId(), "Player");
    GameObject* token = GameObject::Create("Party");
    auto* marker = token->AddComponent<PersistentId>();
    // From here on the id is looked up through the token, and the lookup must cope with a token
    // that carries no garrison.
    GameManager::RegisterAsPlayerController(marker);
    EXPECT_EQ(gm->PlayerGarrisonId(), "Player");  // a token without a garrison
    // The child is never activated, so its garrison neither wakes nor registers. The id must be
    // read from the component itself, by a search that includes inactive children.
    GameObject* army = GameObject::CreateInactive("Army", &token->transform());
    army->AddComponent<Garrison>()->garrisonId = "party.army";
    EXPECT_EQ(gm->PlayerGarrisonId(), "party.army");  // found on an inactive child
}

TEST_F(GameManagerTest, MenuCountTakesOnlySingleStepsAndNeverGoesNegative) {
    GameManager* gm = MakeGameManager();
    LogCapture log;
    // A step of 2 is refused as a whole and not cut down to 1, so the count stays at 0.
    gm->ChangeMenuOverlaysCount(2);
    EXPECT_EQ(gm->openMenuCount, 0);
    EXPECT_TRUE(log.Contains("delta of 2", LogLevel::Warning));
    // Closing at zero leaves no debt behind. If these two steps were remembered as -2, the steps
    // +1, +1 and -1 below would end at -1 instead of 1.
    gm->ChangeMenuOverlaysCount(-1);
    gm->ChangeMenuOverlaysCount(-1);
    EXPECT_EQ(gm->openMenuCount, 0);
    gm->ChangeMenuOverlaysCount(1);
    gm->ChangeMenuOverlaysCount(1);
    gm->ChangeMenuOverlaysCount(-1);
    EXPECT_EQ(gm->openMenuCount, 1);
}

TEST_F(GameManagerTest, LifecycleSavesWaitUntilTheSavedStateIsLoaded) {
    WriteFile("worlds/default/garrisons.json", "{\"Player\":" + SavedWarriors(8) + "}");
    std::string before = *Files::ReadText(data.File("worlds/default/garrisons.json"));
    int diplomacySaves = 0;
    CampaignLinks::Current().saveDiplomacy = [&] { ++diplomacySaves; };

    GameManager* gm = MakeGameManager();
    // Makes the table differ from the file: an empty list against 8 Warriors. A save that came too
    // early would therefore show up in the text.
    gm->SetSaveGarrisonData("Player", GarrisonSave{std::vector<GarrisonUnitSave>{}});
    Engine::SendApplicationPause(true);
    Engine::SendApplicationFocus(false);
    Engine::SendApplicationQuit();  // before Start: nothing is written
    EXPECT_EQ(*Files::ReadText(data.File("worlds/default/garrisons.json")), before);
    EXPECT_EQ(diplomacySaves, 0);

    // Start runs in this frame and sets the flag that lets the lifecycle saves through.
    Frames(1);
    ASSERT_TRUE(gm->_resourceDataInitialized);
    // The plus turns each lambda into a plain function pointer. Without it the three would have
    // different types and could not share one list.
    for (auto send : {+[] { Engine::SendApplicationPause(true); }, +[] { Engine::SendApplicationFocus(false); },
                      +[] { Engine::SendApplicationQuit(); }}) {
        // With the file gone, finding it again proves that this very signal wrote it.
        Files::Delete(data.File("worlds/default/garrisons.json"));
        send();
        EXPECT_TRUE(Files::Exists(data.File("worlds/default/garrisons.json")));
    }
    EXPECT_EQ(diplomacySaves, 3);
    Engine::SendApplicationPause(false);  // resuming saves nothing
    EXPECT_EQ(diplomacySaves, 3);
}

TEST_F(GameManagerTest, StartSubscribesTheBattleFlowBeforeDiplomacy) {
    std::vector<std::string> order;
    // Diplomacy's handler is added at the moment Start calls this hook, and handlers run in the
    // order they were added. If Start called the hook before making its own subscription,
    // "diplomacy" would come first in the list.
    CampaignLinks::Current().initializeDiplomacy = [&] {
        EventBusService::BattleEnd.Add(this, [&](const BattleResult&) { order.push_back("diplomacy"); });
    };
    CampaignLinks::Current().onBattleEnd = [&](const BattleResult&) { order.push_back("battle flow"); };
    GameManager* gm = MakeGameManager();
    Frames(1);
    EventBusService::BattleEnd.Raise(BattleResult{});
    EXPECT_EQ(order, (std::vector<std::string>{"battle flow", "diplomacy"}));
    Object::Destroy(gm->gameObject());
    Frames(1);
    // The handler that remains is the one the diplomacy hook added under the test's own name.
    EXPECT_EQ(EventBusService::BattleEnd.HandlerCount(), 1);  // its own subscription went with it
    EXPECT_EQ(GameManager::Current(), nullptr);
}

}  // namespace
}  // namespace vask::test
