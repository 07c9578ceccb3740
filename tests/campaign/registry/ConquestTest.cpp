// The conquest entry point: its refusals and guards, the two ownership events with their payloads
// and order, and a restart of a world's garrisons and owners.
#include <gtest/gtest.h>

#include "RegistryTestSupport.h"

namespace vask::test {
namespace {

// Gives each test a campaign manager and an installed settlement registry. Tests change owners
// through ConquestService, or directly on the registry where they need to pass by the service's
// own checks.
class ConquestTest : public SettlementFixture {
protected:
    // The manager is made before Install, and the restart test repeats the same order for its
    // second run.
    void SetUp() override {
        SettlementFixture::SetUp();
        gm = MakeGameManager();
        Install();
    }
    // Returns -1 when there is no settlements file yet. If the file exists the id must be listed
    // in it, since an absent entry cannot be read as an int.
    int OwnerOnDisk(const std::string& id) {
        auto j = ReadJson("worlds/default/settlements.json");
        return j ? (*j)["ownerBySettlementId"][id].get<int>() : -1;
    }
    GameManager* gm = nullptr;
};

TEST_F(ConquestTest, RefusedChangesChangeNothing) {
    // Makes this the player's single settlement, which the last two rows rely on. It happens
    // before the handler is added, so this change is not counted in raised.
    SettlementsData::Current()->ChangeSettlementOwnership("main.ctr_beliza", OwnerType::Player);
    int raised = 0;
    EventBusService::OnSettlementOwnershipChanged.Add(this, [&](SettlementState*) { ++raised; });
    struct Case {
        const char* name;
        std::string id;
        OwnerType newOwner;
        bool tutorial;
        const char* warning;
    };
    // The last two rows attack the same last settlement and differ in the tutorial flag. With the
    // flag set the tutorial warning appears, so that guard answers before the last-settlement one.
    // The first four rows are refused silently.
    for (const Case& c : {Case{"no owner", "main.san_conquest", OwnerType::None, false, nullptr},
                          Case{"blank id", "  ", OwnerType::Leftens, false, nullptr},
                          Case{"unlisted id", "main.atlantis", OwnerType::Leftens, false, nullptr},
                          Case{"owner already", "main.san_conquest", OwnerType::Sands, false, nullptr},
                          Case{"player's last settlement", "main.ctr_beliza", OwnerType::Leftens, false,
                               "[Conquest] Blocked AiInstantConquest against player's last settlement 'main.ctr_beliza'."},
                          Case{"tutorial", "main.ctr_beliza", OwnerType::Leftens, true,
                               "[Conquest] Blocked AiInstantConquest against player settlement 'main.ctr_beliza' during "
                               "tutorial."}}) {
        gm->isTutorial = c.tutorial;
        // A new capture for each row keeps one row's warning out of the next row's count.
        LogCapture log;
        EXPECT_FALSE(ConquestService::ChangeSettlementOwner(c.id, c.newOwner, ConquestReason::AiInstantConquest,
                                                            c.newOwner))
            << c.name;
        if (c.warning) EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning)) << c.name;
        else EXPECT_EQ(log.Count(LogLevel::Warning), 0) << c.name;
    }
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(State("main.ctr_beliza")->ownerType, OwnerType::Player);

    // Without an installed registry every change is refused.
    SettlementsData::ResetCurrent();
    // The same change succeeds in the event test below, where a registry is installed, so the
    // refusal here comes from the missing registry.
    EXPECT_FALSE(ConquestService::ChangeSettlementOwner("main.san_conquest", OwnerType::Player,
                                                        ConquestReason::PlayerBattle, OwnerType::Player));
}

TEST_F(ConquestTest, WithTwoPlayerSettlementsOneMayFallUnlessTheTutorialRuns) {
    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("main.ctr_beliza", OwnerType::Player, ConquestReason::PlayerBattle,
                                                       OwnerType::Player));
    // The second player settlement takes the last-settlement guard out of play, so the refusal
    // that follows can come from the tutorial alone. The change also shows that an actor of None
    // is accepted.
    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("main.tun_skaly", OwnerType::Player, ConquestReason::DevTools,
                                                       OwnerType::None));
    gm->isTutorial = true;
    EXPECT_FALSE(ConquestService::ChangeSettlementOwner("main.tun_skaly", OwnerType::Tundras,
                                                        ConquestReason::AiSiegeExpired, OwnerType::Tundras));
    gm->isTutorial = false;
    LogCapture log;
    // The same request as the refused one, with the flag off and the id padded and in mixed case.
    // The lookup ignores both differences and finds main.tun_skaly.
    EXPECT_TRUE(ConquestService::ChangeSettlementOwner(" Main.Tun_Skaly ", OwnerType::Tundras,
                                                       ConquestReason::AiSiegeExpired, OwnerType::Tundras));
    // The message prints the id as it was passed in, not its cleaned form, which is why there are
    // two spaces after the tag.
    EXPECT_TRUE(log.Contains("[Conquest]  Main.Tun_Skaly : Player -> Tundras (AiSiegeExpired, actor Tundras).",
                             LogLevel::Info));
    EXPECT_EQ(State("main.tun_skaly")->relationshipType, RelationshipType::Player);  // left for diplomacy
    // One settlement remains, so the player is back in the state where the last-settlement guard
    // applies.
    EXPECT_EQ(SettlementsData::Current()->CountSettlementsOwnedBy(OwnerType::Player), 1);
}

TEST_F(ConquestTest, BothEventsFollowTheSaveInOrderWithTheirPayloads) {
    // The handlers, the visuals hook and the panel all write to this one list, so its order is the
    // order in which they were called.
    std::vector<std::string> seen;
    std::vector<SettlementOwnershipChange> changes;
    int refreshes = 0;
    CampaignLinks::Current().refreshAllSettlementVisuals = [&] { seen.push_back("visuals"); };
    // A local class cannot use the test's local variables, so the list is handed in through a
    // pointer, which has to be set before the conquest. Only the refresh call is recorded.
    struct Panel : ISettlementPanel {
        std::vector<std::string>* seen;
        void ShowForSettlement(SettlementState*, Component*) override {}
        void Hide() override {}
        void TryRefreshForSettlement(const std::string& id) override { seen->push_back("panel " + id); }
    } panel;
    panel.seen = &seen;
    gm->settlementPanel = &panel;
    EventBusService::OnSettlementOwnershipChanged.Add(this, [&](SettlementState* s) {
        // The file is read inside the handler, so the text holds what was on disk when the event
        // fired. An event raised before the save would show the old owner's number, or -1 with no
        // file.
        seen.push_back("changed " + s->settlementId + " saved as " + std::to_string(OwnerOnDisk(s->settlementId)));
    });
    EventBusService::OnSettlementOwnershipChangedDetailed.Add(this, [&](const SettlementOwnershipChange& c) {
        seen.push_back("detailed");
        changes.push_back(c);
        ++refreshes;
    });

    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("main.san_conquest", OwnerType::Player,
                                                       ConquestReason::PlayerBattle, OwnerType::Player));
    // 99 is the number OwnerType::Player is saved as. The exact comparison also rules out a
    // repeated event or a second refresh.
    EXPECT_EQ(seen, (std::vector<std::string>{"changed main.san_conquest saved as 99", "detailed", "visuals",
                                              "panel main.san_conquest"}));
    ASSERT_EQ(changes.size(), 1u);
    const SettlementOwnershipChange& c = changes[0];
    EXPECT_EQ(c.settlementId, "main.san_conquest");
    EXPECT_EQ(c.oldOwner, OwnerType::Sands);
    EXPECT_EQ(c.newOwner, OwnerType::Player);
    EXPECT_EQ(c.reason, ConquestReason::PlayerBattle);
    EXPECT_EQ(c.actor, OwnerType::Player);
    // Pointers are compared: the payload carries the registry's own state object, so a handler
    // that writes to it changes the registry.
    EXPECT_EQ(c.state, State("main.san_conquest"));
    EXPECT_EQ(c.state->relationshipType, RelationshipType::Player);

    // A player-owned settlement whose relationship drifted is mended, and both events still fire.
    State("main.san_conquest")->relationshipType = RelationshipType::Neutral;
    // This goes to the registry directly, because the service refuses a change to the owner a
    // settlement already has. The registry call takes no reason or actor, so the payload reports
    // Unknown and None.
    SettlementsData::Current()->ChangeSettlementOwnership("main.san_conquest", OwnerType::Player);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].oldOwner, OwnerType::Player);
    EXPECT_EQ(changes[1].newOwner, OwnerType::Player);
    EXPECT_EQ(changes[1].reason, ConquestReason::Unknown);
    EXPECT_EQ(changes[1].actor, OwnerType::None);
    EXPECT_EQ(State("main.san_conquest")->relationshipType, RelationshipType::Player);
    // Already the player's in every way: nothing happens.
    SettlementsData::Current()->ChangeSettlementOwnership("main.san_conquest", OwnerType::Player);
    // One for the conquest and one for the mended relationship; the third call added nothing.
    EXPECT_EQ(refreshes, 2);
}

// A world's garrisons and owners survive a quit and a fresh start.
TEST_F(ConquestTest, ARestartKeepsTheWorldsGarrisonsAndOwners) {
    Garrison* player = MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
    Garrison* city = MakeGarrison("main.san_conquest.city", {Stack(UnitClass::Archer, 8)});
    Frames(1);
    // Removing 8 of 8 archers leaves an empty army, the hardest case to restore: if it were taken
    // for a missing save, the scene's archers would return. The city gets no SaveData call here,
    // unlike the player, whose stack is added straight to the list.
    city->RemoveUnitsFromArmy(8);
    player->garrisonUnits.Add(Stack(UnitClass::Knight, 2, {1}));
    player->SaveData();
    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("main.san_conquest", OwnerType::Player,
                                                       ConquestReason::PlayerBattle, OwnerType::Player));
    Engine::SendApplicationQuit();

    // The next run: a new registry, a new campaign manager and the same scene garrisons.
    Engine::Reset();
    // The registry and the services are reset separately from the engine, so that the second run
    // cannot answer from memory. The data folder is left alone and is the one link between the
    // runs.
    SettlementsData::ResetCurrent();
    SingletonService::ResetCurrent();
    SingletonService::Initialize();
    // The new manager is not stored, so gm still refers to the first run and must not be used from
    // here on.
    MakeGameManager();
    Install();
    // The scene armies are the same as in the first run. Without a loaded save the checks would
    // see plain "Warrior 5" and "Archer 8".
    Garrison* player2 = MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
    Garrison* city2 = MakeGarrison("main.san_conquest.city", {Stack(UnitClass::Archer, 8)});
    Frames(1);
    EXPECT_EQ(Describe(*player2), "Warrior 5, Knight 2");
    // The knights were added with the upgrade list {1}; reading level 1 shows that upgrades come
    // back along with the counts.
    EXPECT_EQ(Garrison::GetUnitLevel(player2->garrisonUnits[1].get()), 1);
    EXPECT_EQ(Describe(*city2), "");
    EXPECT_EQ(State("main.san_conquest")->ownerType, OwnerType::Player);
    // The settlement nobody conquered keeps its starting owner, so the restart restores the one
    // change and does not spread it.
    EXPECT_EQ(State("main.ctr_beliza")->ownerType, OwnerType::Centerals);
}

}  // namespace
}  // namespace vask::test
