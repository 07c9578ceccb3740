// The real start-up with the campaign manager in the game scene: an old player's files (a version 3
// settlements file, a root garrison file with old ids) come through as the current shapes, the
// settlements once the world loads.
#include <gtest/gtest.h>

#include "RegistryTestSupport.h"
#include "core/GameScenes.h"
#include "engine/scene/Scene.h"

namespace vask::test {
namespace {

using StartupWithCampaignTest = RegistryTest;

TEST_F(StartupWithCampaignTest, AnOldPlayersFilesComeThroughStartUp) {
    // Owners by old settlement number: 39 Beliza and 1 Conquest are the player's, 5 Pacito went to
    // the Rightins; the rest keep their definitions' owners.
    WriteFile("worlds/default/settlements.json",
              R"({"version":3,"ownerBySettlementId":{"39":99,"1":99,"5":3},"relationshipBySettlementId":{"5":1},
                  "offerPurchasesBySettlementId":{"39":{"merc_pack":2}}})");
    WriteFile("garrisons.json",
              R"({"06f33ce4-0230-473b-bfdc-164c4a0adbaa":{"garrisonUnitsSave":[{"unitCount":4,"unitClassName":2,
                  "unitUpgrades":[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1],"unitExp":0}]}})");
    SingletonService::ResetCurrent();  // start-up makes its own registry
    RegisterGameScenes();
    SceneManager::Register(GameSceneName, [](Scene&) {
        BuildGameManagerObject();
        BuildCoreGameSceneObjects();
    });
    SceneManager::LoadNow(BootstrapSceneName);
    Frames(10);

    GameManager* gm = GameManager::Current();
    ASSERT_NE(gm, nullptr);
    EXPECT_TRUE(gm->_resourceDataInitialized);
    ASSERT_NE(gm->GetGarrisonSaveData("main.ctr_beliza.city"), nullptr);

    // No world is loaded yet: the registry holds the old file's owners, and the file keeps its shape.
    SettlementData::SettlementState* beliza = nullptr;
    ASSERT_TRUE(SettlementData::SettlementsData::Current()->TryGet("main.ctr_beliza", beliza));
    EXPECT_EQ(beliza->ownerType, Relationships::OwnerType::Player);
    auto untouched = ReadJson("worlds/default/settlements.json");
    ASSERT_TRUE(untouched && untouched->is_object());
    EXPECT_EQ((*untouched)["version"], 3);

    // The world's load (the switch commits the world, then reloads the registry) writes the current shape.
    WorldSaveContext::CommitActiveWorld(nullptr);
    SettlementData::SettlementsData::Current()->ReloadForActiveWorld();
    auto settlements = ReadJson("worlds/default/settlements.json");
    ASSERT_TRUE(settlements && settlements->is_object());
    EXPECT_EQ((*settlements)["version"], 5);
    const Json& owners = (*settlements)["ownerBySettlementId"];
    EXPECT_EQ(owners.size(), 50u);
    EXPECT_EQ(owners["main.ctr_beliza"], 99);
    EXPECT_EQ(owners["main.san_conquest"], 99);
    EXPECT_EQ(owners["main.san_pacito"], 3);
    EXPECT_EQ((*settlements)["relationshipBySettlementId"]["main.ctr_beliza"], 3);
    EXPECT_EQ((*settlements)["offerPurchasesBySettlementId"]["main.ctr_beliza"]["merc_pack"], 2);

    Engine::SendApplicationQuit();
    auto garrisons = ReadJson("worlds/default/garrisons.json");
    ASSERT_TRUE(garrisons && garrisons->is_object());
    EXPECT_TRUE(garrisons->contains("main.ctr_beliza.city"));
    EXPECT_FALSE(garrisons->contains("06f33ce4-0230-473b-bfdc-164c4a0adbaa"));
}

}  // namespace
}  // namespace vask::test
