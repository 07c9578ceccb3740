// The party's saved map position (which position a save takes, placing the token, the legacy
// copy) and the world hooks: loading a world before its map exists, giving live garrisons their
// saved state, and clearing a reset world so that no later save writes it back.
#include <gtest/gtest.h>

#include "CurrencyTestSupport.h"
#include "campaign/WorldDefinitionSO.h"

namespace vask::test {
namespace {

class WorldStateTest : public CurrencyTest {
protected:
    // A token as the campaign manager sees it: the player's garrison on an object of the map.
    Garrison* MakeToken(GameManager* gm, Vector3 at, int warriors = 3) {
        Garrison* token = MakeGarrison("Player", {Stack(UnitClass::Warrior, warriors)});
        token->transform().SetPosition(at);
        Frames(1);
        gm->playerController = token;
        return token;
    }
    // Points with x below 0 are sea: the map refuses them.
    static void LandIsEastOfZero() {
        CampaignLinks::Current().isValidMapPosition = [](const Vector3& p) { return p.x >= 0; };
    }
    std::optional<Vector3> SavedPosition(const std::string& world = "default") const {
        auto j = ReadJson("worlds/" + world + "/player_map_position.json");
        if (!j) return std::nullopt;
        return Vector3{(*j)["x"].get<float>(), (*j)["y"].get<float>(), (*j)["z"].get<float>()};
    }
};

TEST_F(WorldStateTest, TheSavedPositionIsTheTokensOnTheMapOrTheBattleStartsDuringABattle) {
    GameManager* gm = StartRun();
    MakeToken(gm, {4, 2, 0});
    LandIsEastOfZero();
    bool inBattle = false, resultOpen = false;
    CampaignLinks::Current().isBattleInPlanningOrCombat = [&] { return inBattle; };
    CampaignLinks::Current().isBattleResultPanelOpen = [&] { return resultOpen; };
    struct Case {
        const char* name;
        Vector3 token;
        bool battle, result, captured, lastKnown;
        bool saved;
        Vector3 position;
        const char* warning;
    };
    const Vector3 battleStart{7, 7, 0}, lastValid{5, 1, 0};
    const Case cases[] = {
        {"on land", {4, 2, 0}, false, false, false, false, true, {4, 2, 0}, nullptr},
        {"in the sea", {-4, 2, 0}, false, false, false, false, false, {}, "[GameManager] Refusing to save invalid player map position"},
        {"fighting: the battle-start position", {-40, 0, 0}, true, false, true, true, true, battleStart, nullptr},
        {"result open: the battle-start position", {-40, 0, 0}, false, true, true, true, true, battleStart, nullptr},
        {"no capture: the last valid one", {-40, 0, 0}, true, false, false, true, true, lastValid,
         "[GameManager] Saving last known valid map position because battle flow has no captured position."},
        {"neither", {-40, 0, 0}, true, false, false, false, false, {},
         "[GameManager] Skipped player map position save during battle flow: no stable map position is available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gm->playerController->transform().SetPosition(c.token);
        inBattle = c.battle;
        resultOpen = c.result;
        gm->_battleFlowPlayerMapPosition = battleStart;
        gm->_hasBattleFlowPlayerMapPosition = c.captured;
        gm->_lastKnownValidPlayerMapPosition = lastValid;
        gm->_hasLastKnownValidPlayerMapPosition = c.lastKnown;
        WriteFile("worlds/default/player_map_position.json", R"({"x":1.0,"y":1.0,"z":0.0})");
        LogCapture log;
        gm->SavePlayerMapPosition();
        EXPECT_EQ(*SavedPosition(), (c.saved ? c.position : Vector3{1, 1, 0}));  // a refused save keeps the file
        if (c.warning) EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning));
        else EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    }
    // With no map every position counts and is remembered.
    CampaignLinks::Current().isValidMapPosition = nullptr;
    inBattle = false;
    gm->playerController->transform().SetPosition({-9, 3, 0});
    gm->SavePlayerMapPosition();
    EXPECT_EQ(*SavedPosition(), (Vector3{-9, 3, 0}));
    EXPECT_EQ(gm->_lastKnownValidPlayerMapPosition, (Vector3{-9, 3, 0}));
}

TEST_F(WorldStateTest, OnlyTheWorldSwitchTestsASavedPositionAgainstTheMap) {
    GameManager* gm = StartRun();
    Garrison* token = MakeToken(gm, {2, 2, 0});
    LandIsEastOfZero();
    int snaps = 0;
    CampaignLinks::Current().snapMapCameraToPlayer = [&] { ++snaps; };
    WriteFile("worlds/default/player_map_position.json", R"({"x":-5.0,"y":3.0,"z":0.0})");  // in the sea

    gm->ApplySavedPlayerMapPosition(token, {1, 1, 0}, false);  // the token registering at start-up
    EXPECT_EQ(token->transform().position(), (Vector3{-5, 3, 0}));
    LogCapture log;
    gm->ApplySavedPlayerMapPosition(token, {1, 1, 0}, true);  // the world switch: the spawn instead
    EXPECT_EQ(token->transform().position(), (Vector3{1, 1, 0}));
    EXPECT_EQ(snaps, 2);
    // The next save writes the spawn: the refused position is kept for the player first.
    EXPECT_EQ(Files::ReadText(data.File("worlds/default/player_map_position.json.corrupt")),
              R"({"x":-5.0,"y":3.0,"z":0.0})");
    EXPECT_TRUE(log.Contains("player_map_position.json loaded in part (the saved position (-5.00, 3.00, 0.00) is not on the map)",
                             LogLevel::Warning));

    Files::Delete(data.File("worlds/default/player_map_position.json"));
    WriteFile("worlds/default/player_map_position.json", "{ not json");
    gm->ApplySavedPlayerMapPosition(token, {3, 3, 0}, true);  // unreadable: the fallback
    EXPECT_EQ(token->transform().position(), (Vector3{3, 3, 0}));
}

// Between a world's load and the placing of the token on its map, the token still stands where the
// previous world left it: no save may write that over the new world's saved position.
TEST_F(WorldStateTest, NoSaveWritesAPositionBeforeTheLoadedWorldsSavedOneIsApplied) {
    GameManager* gm = StartRun();
    Garrison* token = MakeToken(gm, {2, 2, 0});
    LandIsEastOfZero();
    WriteFile("worlds/europe/player_map_position.json", R"({"x":6.0,"y":1.0,"z":0.0})");
    WorldDefinitionRuntime world = WorldDefinitionSO::Load("worlds/europe")->ToRuntime();
    WorldSaveContext::CommitActiveWorld(&world);
    gm->LoadActiveWorldStateBeforeRuntimeObjects(&world);
    Engine::SendApplicationPause(true);
    Engine::SendApplicationFocus(false);
    gm->SaveActiveWorldState();
    EXPECT_EQ(SavedPosition("europe"), (Vector3{6, 1, 0}));

    gm->ApplyActiveWorldStateToRuntimeObjects(&world);
    EXPECT_EQ(token->transform().position(), (Vector3{6, 1, 0}));
    token->transform().SetPosition({3, 3, 0});
    Engine::SendApplicationPause(true);
    EXPECT_EQ(SavedPosition("europe"), (Vector3{3, 3, 0}));
}

TEST_F(WorldStateTest, TheLegacyRootPositionIsCopiedIntoTheDefaultWorldWhicheverWorldIsActive) {
    GameManager* gm = StartRun();
    Garrison* token = MakeToken(gm, {0, 0, 0});
    WriteFile("player_map_position.json", R"({"x":6.5,"y":-2.0,"z":0.0})");
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    LogCapture log;
    gm->ApplySavedPlayerMapPosition(token, {1, 1, 0}, false);
    EXPECT_TRUE(log.Contains("Migrated legacy player_map_position.json into default world player position state."));
    EXPECT_EQ(SavedPosition("default"), (Vector3{6.5f, -2, 0}));
    EXPECT_TRUE(Files::Exists(data.File("player_map_position.json")));  // the root file stays
    EXPECT_EQ(token->transform().position(), (Vector3{1, 1, 0}));         // europe has no saved position
}

TEST_F(WorldStateTest, LoadingAWorldWithoutACurrencyFileDropsItsBalancesThenSeedsAndWritesIt) {
    GameManager* gm = StartRun();
    gm->_inGameDayRemainingMovementSeconds = 12;
    const WorldDefinitionSO* europe = WorldDefinitionSO::Load("worlds/europe");
    ASSERT_NE(europe, nullptr);
    WorldDefinitionRuntime world = europe->ToRuntime();
    WorldSaveContext::CommitActiveWorld(&world);
    BalanceEvents events;
    gm->LoadActiveWorldStateBeforeRuntimeObjects(&world);
    EXPECT_EQ(events.seen[0], "COIN 200->0");  // the old world's balances go first, as drops to 0
    EXPECT_EQ(events.seen[1], "FOOD 80->0");
    EXPECT_EQ(gm->GetResourceBalance("COIN", 0), 400);
    EXPECT_EQ(gm->GetResourceBalance("FOOD", 0), 150);
    EXPECT_EQ(gm->GetResourceBalance("XP", 0), 40);
    EXPECT_EQ(gm->GetResourceBalance("GEM", 0), 30);  // the profile's stay
    EXPECT_FLOAT_EQ(gm->InGameDayRemainingMovementSeconds(), gm->InGameDayLengthSeconds());
    EXPECT_EQ(WorldFile("europe")["balances"], Json::parse(R"({"COIN":400,"FOOD":150,"XP":40})"));
    EXPECT_FALSE(gm->_suppressEnergyTimerSync);
}

TEST_F(WorldStateTest, APlayerWithoutASaveGetsTheWorldsStartArmyAndItIsWrittenAtOnce) {
    GameManager* gm = StartRun();
    const WorldDefinitionSO* europe = WorldDefinitionSO::Load("worlds/europe");
    WorldDefinitionRuntime world = europe->ToRuntime();
    WorldSaveContext::CommitActiveWorld(&world);
    gm->LoadActiveWorldStateBeforeRuntimeObjects(&world);
    Garrison* token = MakeToken(gm, {0, 0, 0}, 2);
    gm->garrisonSaves.Remove("Player");
    Garrison* city = MakeGarrison("europe.paris.city", {Stack(UnitClass::Archer, 4)});
    Frames(1);
    Files::Delete(data.File("worlds/europe/garrisons.json"));

    gm->ApplyActiveWorldStateToRuntimeObjects(&world);
    EXPECT_EQ(Describe(*token), "Warrior 16, Archer 8, Pikeman 6");
    auto file = ReadJson("worlds/europe/garrisons.json");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->contains("Player"));
    EXPECT_EQ(token->transform().position(), world.playerSpawnPosition);  // no saved position: the spawn
    (void)city;
}

TEST_F(WorldStateTest, AfterAResetNoLifecycleSaveWritesTheOldStateBack) {
    GameManager* gm = StartRun();
    Garrison* token = MakeToken(gm, {2, 2, 0});
    Garrison* city = MakeGarrison("main.ctr_beliza.city", {Stack(UnitClass::Warrior, 5)});
    Frames(1);
    Engine::SendApplicationPause(true);
    ASSERT_TRUE(Files::Exists(data.File("worlds/default/garrisons.json")));

    gm->_cachedPlayerBattleGarrisonId = "Player";
    gm->ClearActiveWorldLocalRuntimeStateAfterReset();
    EXPECT_EQ(gm->GetGarrison("Player"), token);                    // the player's live army stays
    EXPECT_EQ(gm->GetGarrison("main.ctr_beliza.city"), nullptr);  // every other goes
    EXPECT_EQ(gm->GetResourceBalance("COIN", -1), -1);
    EXPECT_TRUE(gm->_cachedPlayerBattleGarrisonId.empty());
    EXPECT_FLOAT_EQ(gm->InGameDayRemainingMovementSeconds(), gm->InGameDayLengthSeconds());

    // The reset service deletes the world's files; pause, focus loss and quit then save only the profile.
    for (const std::string& file : Files::ListFiles(data.File("worlds/default"))) Files::Delete(Files::Join(data.File("worlds/default"), file));
    Files::Delete(data.File("currency_global_cache.json"));
    Engine::SendApplicationPause(true);
    Engine::SendApplicationFocus(false);
    Engine::SendApplicationQuit();
    EXPECT_FALSE(Files::Exists(data.File("worlds/default/garrisons.json")));
    EXPECT_FALSE(Files::Exists(data.File("worlds/default/currency_cache.json")));
    EXPECT_FALSE(Files::Exists(data.File("worlds/default/player_map_position.json")));
    EXPECT_TRUE(Files::Exists(data.File("currency_global_cache.json")));

    // Loading a world again lets the saves through.
    WorldDefinitionRuntime world = WorldDefinitionSO::Load("worlds/default")->ToRuntime();
    gm->LoadActiveWorldStateBeforeRuntimeObjects(&world);
    Engine::SendApplicationPause(true);
    EXPECT_TRUE(Files::Exists(data.File("worlds/default/garrisons.json")));
    (void)city;
}

TEST_F(WorldStateTest, AWorldLoadThatFailsPartWayNeverSavesTheOldWorldIntoTheNewFolder) {
    GameManager* gm = StartRun();
    MakeToken(gm, {2, 2, 0}, 5)->SaveData();
    Engine::SendApplicationPause(true);  // the default world's army is in the table and on disk
    ASSERT_TRUE(gm->garrisonSaves.Contains("Player"));

    WorldDefinitionRuntime world = WorldDefinitionSO::Load("worlds/europe")->ToRuntime();
    WorldSaveContext::CommitActiveWorld(&world);
    // A step of the load fails after the old balances went (here: while the new world is seeded).
    EventBusService::OnBalanceChanged.Add(this, [](const std::string& id, int64_t, int64_t value) {
        if (id == "COIN" && value == 400) throw std::runtime_error("disk on fire");
    });
    EXPECT_THROW(gm->LoadActiveWorldStateBeforeRuntimeObjects(&world), std::runtime_error);
    EventBusService::OnBalanceChanged.Remove(this);
    EXPECT_FALSE(gm->_suppressEnergyTimerSync);
    EXPECT_FALSE(gm->CanSaveActiveWorldState());

    Engine::SendApplicationPause(true);
    Engine::SendApplicationQuit();
    EXPECT_FALSE(Files::Exists(data.File("worlds/europe/garrisons.json")));
    EXPECT_FALSE(Files::Exists(data.File("worlds/europe/player_map_position.json")));
    EXPECT_FALSE(Files::Exists(data.File("worlds/europe/currency_cache.json")));

    gm->LoadActiveWorldStateBeforeRuntimeObjects(&world);  // a load that completes
    EXPECT_TRUE(gm->CanSaveActiveWorldState());
    EXPECT_FALSE(gm->garrisonSaves.Contains("Player")) << "the new world's table, not the old one";
}

}  // namespace
}  // namespace vask::test
