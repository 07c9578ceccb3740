// The services the main menu manages worlds with, on a private data folder: the unlock rules and
// the file "world_unlocks.json", a world's reset (files, legacy files and shop keys, timers, the
// tutorial flag, the safe-path guard) and the save previews of the world cards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "TestSupport.h"
#include "campaign/WorldDefinitionSO.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "economy/ShopOfferProgress.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "meta/TutorialProgress.h"
#include "meta/WorldLocalSaveRegistry.h"
#include "meta/WorldResetService.h"
#include "meta/WorldSavePreviewService.h"
#include "meta/WorldUnlockService.h"

namespace vask::test {
namespace {

// The unlock map and the shop progress are static state that outlives a case, so both are reset
// before and after each one.
class WorldSaveServicesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        WorldUnlockService::ResetForTests();
        ShopOfferProgressStorage::ResetForTests();
        WorldUnlockService::UnlocksChanged.Add(this, [this] { ++unlockNotices; });
    }
    // The handler captures `this`, so it is removed before the fixture goes. ResetCurrent serves
    // the derived fixture, which initializes the singletons.
    void TearDown() override {
        WorldUnlockService::UnlocksChanged.Remove(this);
        WorldUnlockService::ResetForTests();
        ShopOfferProgressStorage::ResetForTests();
        SingletonService::ResetCurrent();
        EngineTest::TearDown();
    }
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(data.File(relative)).parent_path());
        ASSERT_TRUE(Files::WriteText(data.File(relative), text));
    }
    bool Exists(const std::string& relative) const { return Files::Exists(data.File(relative)); }
    std::string Read(const std::string& relative) const { return Files::ReadText(data.File(relative)).value_or(""); }

    // Locked by default, so an unlock seen in a case comes from stored state or files, not from
    // the definition.
    static WorldDefinitionRuntime Europe() {
        WorldDefinitionRuntime w;
        w.worldId = "europe";
        w.displayName = "Europe";
        w.unlockedByDefault = false;
        w.gemUnlockCost = 250;
        w.rewardedAdUnlockEnabled = true;
        return w;
    }

    int unlockNotices = 0;
};

// The rows fix which rule wins. An invalid id stays locked even when the file says true for it. A
// stored value decides for a valid one, true or false. With nothing stored, a file in the world's
// own folder counts as an unlock and is written to the unlocks file, while a file in the data root
// does not.
TEST_F(WorldSaveServicesTest, TheUnlockRulesDecideInOrder) {
    struct Case {
        const char* name;
        const char* worldId;
        bool unlockedByDefault;
        const char* unlocksFile;  // nullptr: no file
        const char* worldFile;    // a per-world file present, or nullptr
        bool unlocked;
        const char* storedAfter;  // the file's content afterwards, nullptr: no file
    };
    // The id "Europe " shows the trimming and lower-casing: its file is found in worlds/europe and
    // the key is stored as europe.
    const Case cases[] = {
        {"by default", "europe", true, nullptr, nullptr, true, nullptr},
        {"invalid id", "...", false, R"({"...":true})", nullptr, false, R"({"...":true})"},
        {"stored", "europe", false, R"({"europe":true})", nullptr, true, R"({"europe":true})"},
        {"stored false", "europe", false, R"({"europe":false})", nullptr, false, R"({"europe":false})"},
        {"a world file present, stored silently", "Europe ", false, nullptr, "worlds/europe/diplomacy.json", true,
         R"({"europe":true})"},
        {"a root legacy file does not count", "europe", false, nullptr, "garrisons.json", false, nullptr},
        {"none", "europe", false, nullptr, nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        // The unlock map is read once and then kept in memory, so without this reset a row would
        // be judged by the file of an earlier one. The row's own file is written afterwards,
        // before the first query.
        WorldUnlockService::ResetForTests();
        unlockNotices = 0;
        if (c.unlocksFile) Write("world_unlocks.json", c.unlocksFile);
        if (c.worldFile) Write(c.worldFile, "{}");
        WorldDefinitionRuntime world = Europe();
        world.worldId = c.worldId;
        world.unlockedByDefault = c.unlockedByDefault;
        EXPECT_EQ(WorldUnlockService::IsUnlocked(&world), c.unlocked);
        EXPECT_EQ(unlockNotices, 0);
        if (c.storedAfter) {
            EXPECT_EQ(nlohmann::json::parse(Read("world_unlocks.json")), nlohmann::json::parse(c.storedAfter));
        } else {
            EXPECT_FALSE(Exists("world_unlocks.json"));
        }
    }
    EXPECT_FALSE(WorldUnlockService::IsUnlocked(nullptr));
}

TEST_F(WorldSaveServicesTest, UnlockSavesOnceAndAlwaysTellsTheMenu) {
    Write("world_unlocks.json", R"({"europe":true})");
    ASSERT_TRUE(WorldUnlockService::EnsureLoaded().at("europe"));
    // Read once per run: the file is gone, the map stays, and an unlocked world saves nothing.
    std::filesystem::remove(data.File("world_unlocks.json"));
    EXPECT_TRUE(WorldUnlockService::Unlock("europe"));
    EXPECT_FALSE(Exists("world_unlocks.json"));
    EXPECT_EQ(unlockNotices, 1);

    // The id is stored as atlantis, without the space and in lower case. The save writes the whole
    // map, so europe returns to the file deleted above.
    EXPECT_TRUE(WorldUnlockService::Unlock(" Atlantis", true));
    EXPECT_EQ(nlohmann::json::parse(Read("world_unlocks.json")), (nlohmann::json{{"atlantis", true}, {"europe", true}}));
    EXPECT_EQ(unlockNotices, 2);
    // With false as the second argument the unlock still succeeds, but no notice goes out.
    EXPECT_TRUE(WorldUnlockService::Unlock("north", false));
    EXPECT_EQ(unlockNotices, 2);

    LogCapture log;
    EXPECT_FALSE(WorldUnlockService::Unlock("..", true));
    EXPECT_TRUE(log.Contains("WorldUnlockService: Invalid world id '..'.", LogLevel::Warning));
    EXPECT_EQ(unlockNotices, 2);
}

TEST_F(WorldSaveServicesTest, AnUnlockWhoseSaveFailedStaysForTheRunWithoutNotice) {
    Prefs::SetInt("ClearDataInProgress", 1);  // the store skips every save
    WorldDefinitionRuntime europe = Europe();
    // False means that the save failed, not that the world is locked: the unlock is in the map, as
    // IsUnlocked shows below, but no notice goes out and no file appears.
    EXPECT_FALSE(WorldUnlockService::Unlock("europe"));
    EXPECT_EQ(unlockNotices, 0);
    EXPECT_FALSE(Exists("world_unlocks.json"));
    EXPECT_TRUE(WorldUnlockService::IsUnlocked(&europe));
    Prefs::SetInt("ClearDataInProgress", 0);
}

TEST_F(WorldSaveServicesTest, ADamagedUnlocksFileIsKeptAsideAndReadsAsNoUnlocks) {
    Write("world_unlocks.json", R"({"europe":tru)");
    WorldDefinitionRuntime europe = Europe();
    // The first query loads the file, finds the JSON cut off and goes on with an empty map, so
    // europe counts as locked.
    EXPECT_FALSE(WorldUnlockService::IsUnlocked(&europe));
    EXPECT_TRUE(WorldUnlockService::EnsureLoaded().empty());
    EXPECT_EQ(Read("world_unlocks.json.corrupt"), R"({"europe":tru)");
    // The next unlock writes a good file; the kept copy stays.
    EXPECT_TRUE(WorldUnlockService::Unlock("europe"));
    EXPECT_EQ(nlohmann::json::parse(Read("world_unlocks.json")), (nlohmann::json{{"europe", true}}));
    EXPECT_EQ(Read("world_unlocks.json.corrupt"), R"({"europe":tru)");
}

class WorldResetTest : public WorldSaveServicesTest {
protected:
    void SetUp() override {
        WorldSaveServicesTest::SetUp();
        SingletonService::Initialize();
        GameObject* go = GameObject::CreateInactive("TimerManager");
        timers = go->AddComponent<TimerManager>();
        go->SetActive(true);
    }
    // Writes one file for each registered save name. The counts expected below follow from that
    // list: 10 files for a world.
    void WriteWorld(const std::string& id) {
        for (const char* name : WorldLocalSaveRegistry::SaveFileNames) Write("worlds/" + id + "/" + name, "{}");
    }
    TimerManager* timers = nullptr;
};

TEST_F(WorldResetTest, ResettingDefaultDeletesItsFilesTheLegacyRootFilesShopKeysAndTimersByPrefix) {
    WriteWorld("default");
    WriteWorld("europe");
    for (const char* name : WorldLocalSaveRegistry::LegacyDefaultWorldSaveFileNames) Write(name, "{}");
    Write("worlds/default/notes.txt", "mine");
    Write("world_unlocks.json", R"({"europe":true})");
    // Two settlement-scoped legacy records and one plain offer record in the profile's shop file.
    Write("shop_offer_progress.json",
          R"({"offer__main.ctr_beliza":{"purchasesMade":1,"lastPurchaseTimeBinary":0},)"
          R"("offer__main.san_conquest":{"purchasesMade":2,"lastPurchaseTimeBinary":0},)"
          R"("daily":{"purchasesMade":3,"lastPurchaseTimeBinary":0}})");
    // Starts from 0, not pending, and saves it, so the 1 found in storage later has to come from
    // the reset.
    Prefs::SetInt(TutorialProgress::PrefKey, 0);
    Prefs::Save();
    using namespace std::chrono_literals;
    // The prefix that counts is "worlds/default:" with its colon. It matches the first two ids;
    // worlds/defaultx:shop differs at the colon and default:shop lacks the worlds/ part, so 2 of
    // the 6 timers go.
    for (const char* id : {"worlds/default:shop", "worlds/default:siege", "worlds/defaultx:shop", "worlds/europe:shop",
                           "energy_regen", "default:shop"})
        timers->StartTimer(id, std::chrono::duration_cast<TimeSpan>(1h));

    LogCapture log;
    WorldResetResult result = WorldResetService::ResetWorld(" Default");
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.worldId, "default");
    EXPECT_EQ(result.worldRelativePath, "worlds/default");
    // 10 files from the world's folder and 7 legacy files from the data root. The shop file is
    // edited, not deleted, and is not counted.
    EXPECT_EQ(result.deletedFiles, 17);
    EXPECT_EQ(result.deletedTimers, 2);
    EXPECT_FALSE(result.resetLoadedWorld);
    for (const char* name : WorldLocalSaveRegistry::SaveFileNames) {
        EXPECT_FALSE(Exists(std::string("worlds/default/") + name)) << name;
        EXPECT_TRUE(Exists(std::string("worlds/europe/") + name)) << name;
    }
    for (const char* name : WorldLocalSaveRegistry::LegacyDefaultWorldSaveFileNames) EXPECT_FALSE(Exists(name)) << name;
    // The reset deletes by its lists of names, so a file that is on neither list survives, and the
    // folder with it.
    EXPECT_EQ(Read("worlds/default/notes.txt"), "mine");
    EXPECT_EQ(Read("world_unlocks.json"), R"({"europe":true})");
    for (const char* id : {"worlds/defaultx:shop", "worlds/europe:shop", "energy_regen", "default:shop"})
        EXPECT_TRUE(timers->HasTimer(id)) << id;
    EXPECT_FALSE(timers->HasTimer("worlds/default:shop"));
    // The two keys that name a settlement, main.ctr_beliza and main.san_conquest, are removed; the
    // plain daily offer keeps its count of 3.
    EXPECT_EQ(nlohmann::json::parse(Read("shop_offer_progress.json")),
              nlohmann::json::parse(R"({"daily":{"purchasesMade":3,"lastPurchaseTimeBinary":0}})"));
    EXPECT_TRUE(TutorialProgress::IsTutorialPending());
    // Drops the values held in memory, so the next read shows what reached storage; -1 would mean
    // that the key is missing there.
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt(TutorialProgress::PrefKey, -1), 1);  // written, not only set
    EXPECT_TRUE(log.Contains("Reset world data for 'worlds/default'. Deleted 17 file(s), 2 legacy settlement shop "
                             "progress key(s), and 2 world timer(s). Profile settings, gems, energy, tutorial "
                             "rewards, and other worlds were kept.",
                             LogLevel::Info));
}

TEST_F(WorldResetTest, ResettingAnotherWorldKeepsDefaultTheTutorialFlagAndTheLegacyFiles) {
    WriteWorld("europe");
    // The legacy files in the data root belong to default, so a reset of europe leaves this one
    // and counts only europe's 10.
    Write("garrisons.json", "{}");
    Prefs::SetInt(TutorialProgress::PrefKey, 0);
    WorldResetResult result = WorldResetService::ResetWorld("europe");
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.deletedFiles, 10);
    EXPECT_TRUE(Exists("garrisons.json"));
    EXPECT_FALSE(TutorialProgress::IsTutorialPending());
    // A world without files resets to nothing deleted.
    result = WorldResetService::ResetWorld("north");
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.deletedFiles, 0);
}

TEST_F(WorldResetTest, InvalidIdsAndPathsOutsideTheDataFolderDeleteNothing) {
    WriteWorld("default");
    // Each of these leaves no usable folder name. The message quotes the id as it was given, while
    // worldId and the path stay empty, and the default world must not be taken in its place.
    for (const char* id : {"", "  ", "..", "/"}) {
        SCOPED_TRACE(id);
        WorldResetResult result = WorldResetService::ResetWorld(id);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, std::string("Invalid world id '") + id + "'.");
        EXPECT_EQ(result.worldId, "");
        EXPECT_EQ(result.worldRelativePath, "");
        EXPECT_EQ(result.deletedFiles, 0);
    }
    for (const char* name : WorldLocalSaveRegistry::SaveFileNames) EXPECT_TRUE(Exists(std::string("worlds/default/") + name));

    const std::string root = data.path();
    struct PathCase {
        std::string path;
        bool safe;
    };
    // A path is judged after its dots are resolved and must end up strictly below the data folder:
    // worlds/x/.. becomes worlds and passes, worlds/.. becomes the root and fails. The comparison
    // has to include the separator after the root, or the sibling would pass too. Nothing needs to
    // exist, since worlds/europe is not written in this case.
    const PathCase paths[] = {
        {root + "/worlds/europe", true},
        {root + "/worlds/europe/", true},
        {root + "/worlds/..", false},  // the id ".." would name the data folder itself
        {root + "/worlds/x/..", true},  // the "worlds" folder, still inside
        {root + "/worlds/../..", false},
        {root, false},
        {root + "/", false},
        {root + "x/worlds/europe", false},  // a sibling that only shares the prefix
        {"/tmp", false},
    };
    for (const PathCase& p : paths) EXPECT_EQ(WorldResetService::IsSafePersistentDataSubPath(p.path), p.safe) << p.path;
}

TEST_F(WorldSaveServicesTest, PreviewsReadCoinsAndThePlayersArmyFromTheWorldsFiles) {
    WorldDefinitionRuntime europe = Europe();
    WorldSavePreview none = WorldSavePreviewService::Read(&europe);
    EXPECT_FALSE(none.hasSave);
    EXPECT_EQ(none.coins, 0);
    EXPECT_EQ(none.playerArmy, 0);
    EXPECT_FALSE(WorldSavePreviewService::Read(nullptr).hasSave);

    Write("worlds/europe/currency_cache.json", R"({"balances":{"FOOD":3,"COIN":4200},"metadata":{"x":"1"}})");
    // The army is the sum of the positive unit counts under Player: 5 + 2 = 7. The -3 and the null
    // entry add nothing, and the 99 units stand under another key.
    Write("worlds/europe/garrisons.json",
          R"({"main.a":{"garrisonUnitsSave":[{"unitCount":99}]},"Player":{"garrisonUnitsSave":[{"unitCount":5},)"
          R"({"unitCount":-3},null,{"unitCount":2}]}})");
    WorldSavePreview preview = WorldSavePreviewService::Read(&europe);
    EXPECT_TRUE(preview.hasSave);
    EXPECT_EQ(preview.coins, 4200);
    EXPECT_EQ(preview.playerArmy, 7);

    // Files that cannot be read preview as nothing, and are kept aside by the store.
    Write("worlds/europe/currency_cache.json", "{\"balances\":");
    // Valid JSON with null in place of the list: it gives an army of 0, just as the cut-off
    // currency file gives 0 coins.
    Write("worlds/europe/garrisons.json", R"({"Player":{"garrisonUnitsSave":null}})");
    LogCapture log;
    preview = WorldSavePreviewService::Read(&europe);
    EXPECT_TRUE(preview.hasSave);
    EXPECT_EQ(preview.coins, 0);
    EXPECT_EQ(preview.playerArmy, 0);
    EXPECT_TRUE(Exists("worlds/europe/currency_cache.json.corrupt"));
}

TEST_F(WorldSaveServicesTest, DefaultFallsBackToItsRootFilesOnlyWithoutAWorldFolder) {
    WorldDefinitionRuntime world;
    world.worldId = "default";
    Write("currency_cache.json", R"({"balances":{"COIN":123}})");
    Write("garrisons.json", R"({"Player":{"garrisonUnitsSave":[{"unitCount":9}]}})");
    // There is no worlds/default folder yet, so both values come from the files in the data root.
    WorldSavePreview preview = WorldSavePreviewService::Read(&world);
    EXPECT_TRUE(preview.hasSave);
    EXPECT_EQ(preview.coins, 123);
    EXPECT_EQ(preview.playerArmy, 9);
    // Other worlds never read the root files.
    WorldDefinitionRuntime europe = Europe();
    EXPECT_FALSE(WorldSavePreviewService::Read(&europe).hasSave);
    // Once "default" has a folder, the folder is its save.
    Write("worlds/default/world_completion.json", "{}");
    // The folder now holds a single file without coins. The 123 coins in the root are still there
    // but no longer read: the two places are not mixed.
    preview = WorldSavePreviewService::Read(&world);
    EXPECT_TRUE(preview.hasSave);
    EXPECT_EQ(preview.coins, 0);

    // An empty folder adds no leading slash, and trailing slashes of either kind are cut before
    // one is put in.
    EXPECT_EQ(WorldSavePreviewService::CombineRelative("", "a.json"), "a.json");
    EXPECT_EQ(WorldSavePreviewService::CombineRelative("worlds/x\\/", "a.json"), "worlds/x/a.json");
}

}  // namespace
}  // namespace vask::test
