// Campaign armies and sieges over day ends: arrival days, instant conquests at the threshold, sieges
// with their lengths, second sieges and blocked captures, and the campaigns an ownership change
// cancels, also while a day's walk is under way.
#include <gtest/gtest.h>

#include "StrategicWorld.h"
#include "campaign/ConquestService.h"

namespace vask::test {
namespace {

// Fixture for tests that queue armies with Launch, pass time with EndDay and then read the outcome
// from the save and the captured log. A Warrior is worth 10 power, so the 100 units of a typical
// launch appear as 1000 in the messages.
class CampaignArmyTest : public StrategyWorld {
protected:
    void SetUp() override {
        StrategyWorld::SetUp();
        BuildTowns();
        // The factions wait, so only the test's campaigns march.
        for (FactionRuntimeSave& f : Save()->factions) f.nextDecisionDay = 100000;
        // Sands starts at war with both usual targets. Without this a campaign would be dismissed
        // on arrival before any conquest or siege; tests using other factions set those relations
        // themselves.
        SetRelation(OwnerType::Sands, OwnerType::Centerals, Relation::War);
        SetRelation(OwnerType::Sands, OwnerType::Player, Relation::War);
    }
    // Passes no log level; checks that care about the level call log.Contains with one.
    static bool Has(const std::string& fragment, const LogCapture& log) { return log.Contains(fragment); }
};

// Travel days of zero or less are stored as 0 and arrive at the first day end, the same day as a
// one-day march. With 3 days, the first two day ends leave 2 and 1 remaining and the third
// resolves the arrival.
TEST_F(CampaignArmyTest, ACampaignArrivesWhenItsTravelDaysRunOut) {
    struct Case { int travelDays, arrivesAtDayEnd, storedTravelDays; };
    for (Case c : {Case{3, 3, 3}, Case{0, 1, 0}, Case{-2, 1, 0}}) {
        SCOPED_TRACE(c.travelDays);
        State("test.ctr")->ownerType = OwnerType::Centerals;
        Launch(OwnerType::Sands, "test.ctr", 100, c.travelDays);
        EXPECT_EQ(Save()->activeCampaigns.back().totalTravelDays, c.storedTravelDays);
        for (int day = 1; day < c.arrivesAtDayEnd; ++day) {
            EndDay();
            ASSERT_EQ(CampaignCount(), 1) << day;
            EXPECT_EQ(Save()->activeCampaigns[0].remainingDaysToArrival, c.arrivesAtDayEnd - day);
        }
        LogCapture log;
        EndDay();
        EXPECT_EQ(CampaignCount(), 0);
        EXPECT_TRUE(Has("[Diplomacy] NPC instant conquest succeeded: Sands -> test.ctr (1000 vs 100).", log));
        EXPECT_EQ(State("test.ctr")->ownerType, OwnerType::Sands);
        // The next case needs a foreign target again: an army reaching a settlement its own
        // faction holds is dismissed without a fight. The 10 Warriors restore the defending power
        // of 100 that the expected message names.
        ConquestService::ChangeSettlementOwner("test.ctr", OwnerType::Centerals, ConquestReason::DevTools, OwnerType::None);
        SetGarrison("test.ctr", Warriors(10));
    }
}

TEST_F(CampaignArmyTest, AnInstantConquestNeedsTheRequiredAdvantageAndTheArmyIsGoneEitherWay) {
    SetGarrison("test.ctr", Warriors(100));  // power 1000: 1150 needed
    struct Case { int power; bool conquers; };
    // The failing case runs first because it leaves Centerals in possession with its 1000 power
    // intact. After a conquest the second launch would find its target already owned.
    for (Case c : {Case{1149, false}, Case{1150, true}}) {
        SCOPED_TRACE(c.power);
        Launch(OwnerType::Sands, "test.ctr", 200, 1);
        // Overrides the 2000 power of the 200 launched units, since whole Warriors move in steps
        // of 10 and could not land on 1149. The battle therefore compares this stored value, not
        // one recalculated from the roster.
        Save()->activeCampaigns.back().attackerPower = c.power;
        LogCapture log;
        EndDay();
        EXPECT_EQ(CampaignCount(), 0);
        EXPECT_EQ(State("test.ctr")->ownerType, c.conquers ? OwnerType::Sands : OwnerType::Centerals);
        const char* line = c.conquers ? "[Diplomacy] NPC instant conquest succeeded: Sands -> test.ctr (1150 vs 1000)."
                                      : "[Diplomacy] NPC instant conquest failed: Sands -> test.ctr (1149 vs 1000).";
        EXPECT_TRUE(Has(line, log));
    }
}

// All three armies arrive at the same day end and each is removed for a different reason, so one
// dismissal must not stop the walk from reaching the others.
TEST_F(CampaignArmyTest, AnArrivalThatCannotFightIsDismissedWithItsReason) {
    SetRelation(OwnerType::Sands, OwnerType::Tundras, Relation::Peace);
    Launch(OwnerType::Sands, "test.tun", 100, 0);
    Launch(OwnerType::Sands, "test.sands", 100, 0);
    Launch(OwnerType::Sands, "test.gone", 100, 0);
    Save()->activeCampaigns.back().targetSettlementId = "test.gone";
    LogCapture log;
    EndDay();
    EXPECT_EQ(CampaignCount(), 0);
    EXPECT_TRUE(Has("[Diplomacy] Campaign cancelled on arrival: Sands cannot attack Tundras.", log));
    EXPECT_TRUE(Has("[Diplomacy] Campaign arrived at already-owned target test.sands; army dismissed.", log));
    // A missing target is the one outcome here checked as a warning.
    EXPECT_TRUE(log.Contains("[Diplomacy] Campaign target missing: test.gone.", LogLevel::Warning));
    EXPECT_EQ(State("test.tun")->ownerType, OwnerType::Tundras);
}

TEST_F(CampaignArmyTest, AnArmyAtAPlayerSettlementLaysASiegeWhoseLengthFollowsTheRatio) {
    SetGarrison("test.home", Warriors(100));  // power 1000
    Launch(OwnerType::Sands, "test.home", 200, 0);  // ratio 2.0
    LogCapture log;
    EndDay();
    ASSERT_EQ(SiegeCount(), 1);
    // Refers to an element of the siege list, so the checks after the second launch index the list
    // again; growing the list could leave this reference dangling.
    const SiegeSave& siege = Save()->activeSieges[0];
    EXPECT_EQ(siege.siegeId, "siege_4_test.home_1");
    EXPECT_EQ(siege.totalDays, 5);
    // The day end that starts a siege does not count as one of its days, so the full length
    // remains.
    EXPECT_EQ(siege.remainingDays, 5);
    EXPECT_EQ(siege.defenderPowerAtStart, 1000);
    EXPECT_EQ(siege.attackerUnitCount, 200);
    EXPECT_EQ(StrategicPowerCalculator::CalculateUnitCountFromSave(siege.attackerRoster), 200);
    EXPECT_TRUE(Has("[Diplomacy] Player settlement siege started: Sands -> test.home, 5 day(s), ratio 2.00.", log));
    // A besieging army still counts as an active army of its faction, and only once although its
    // campaign has turned into a siege.
    EXPECT_EQ(DiplomacyService::GetActiveStrategicArmyCount(OwnerType::Sands), 1);

    // An empty garrison counts as power 1: one Warrior against it is a ratio of 10.
    SetGarrison("test.home2", {});
    Launch(OwnerType::Sands, "test.home2", 1, 0);
    EndDay();
    ASSERT_EQ(SiegeCount(), 2);
    EXPECT_EQ(Save()->activeSieges[1].defenderPowerAtStart, 1);
    // Five times the earlier ratio gives the same 5 days, so between 2.0 and 10 a stronger army
    // gains no shorter siege.
    EXPECT_EQ(Save()->activeSieges[1].totalDays, 5);
    EXPECT_EQ(Save()->activeSieges[0].remainingDays, 4);  // the first siege counted down meanwhile
}

TEST_F(CampaignArmyTest, ASecondArmyAtABesiegedSettlementIsDismissed) {
    Launch(OwnerType::Sands, "test.home", 10, 0);  // ratio 1: 15 days
    EndDay();
    ASSERT_EQ(SiegeCount(), 1);
    Launch(OwnerType::Sands, "test.home", 100, 0);
    LogCapture log;
    EndDay();
    EXPECT_TRUE(Has("[Diplomacy] Siege already active at test.home; incoming army dismissed.", log));
    ASSERT_EQ(SiegeCount(), 1);
    // The second army is ten times stronger, yet it neither joins nor shortens the siege. Only the
    // ordinary countdown has moved, from 15 to 14.
    EXPECT_EQ(Save()->activeSieges[0].totalDays, 15);
    EXPECT_EQ(Save()->activeSieges[0].remainingDays, 14);
    EXPECT_EQ(CampaignCount(), 0);
}

TEST_F(CampaignArmyTest, ASiegeThatRunsOutCapturesUnlessTheCaptureIsRefused) {
    struct Case { const char* name; bool lastSettlement, tutorial, captured; const char* conquestWarning; };
    for (Case c : {Case{"captured", false, false, true, ""},
                   Case{"last settlement", true, false, false, "[Conquest] Blocked AiSiegeExpired against player's last settlement 'test.home'."},
                   Case{"tutorial", false, true, false, "[Conquest] Blocked AiSiegeExpired against player settlement 'test.home' during tutorial."}}) {
        SCOPED_TRACE(c.name);
        // Ownership is written straight into the state so each case starts with the player holding
        // the target, whatever the previous case did. Giving test.home2 to Centerals leaves
        // test.home as the player's last settlement.
        State("test.home")->ownerType = OwnerType::Player;
        State("test.home2")->ownerType = c.lastSettlement ? OwnerType::Centerals : OwnerType::Player;
        gm->isTutorial = c.tutorial;
        Launch(OwnerType::Sands, "test.home", 1000, 0);  // ratio 10: 5 days
        EndDay();
        ASSERT_EQ(SiegeCount(), 1);
        // The first day end opened the siege with 5 days; these four bring it down to 1. It must
        // still stand here, and the next day end takes it to 0 and attempts the capture.
        for (int day = 1; day < 5; ++day) EndDay();
        ASSERT_EQ(SiegeCount(), 1);
        LogCapture log;
        EndDay();
        // The siege ends even when the capture is refused, so a blocked siege is not retried on
        // later days.
        EXPECT_EQ(SiegeCount(), 0);
        EXPECT_EQ(State("test.home")->ownerType, c.captured ? OwnerType::Sands : OwnerType::Player);
        EXPECT_TRUE(Has(std::string("[Diplomacy] Player settlement captured by siege ") +
                            (c.captured ? "succeeded" : "blocked") + ": Sands -> test.home.",
                        log));
        if (*c.conquestWarning) { EXPECT_TRUE(log.Contains(c.conquestWarning, LogLevel::Warning)); }
    }
    // The last case leaves the tutorial flag on.
    gm->isTutorial = false;
}

TEST_F(CampaignArmyTest, ASiegeOfASettlementNoLongerThePlayersVanishesWithoutAMessage) {
    Launch(OwnerType::Sands, "test.home", 10, 0);
    EndDay();
    ASSERT_EQ(SiegeCount(), 1);
    ConquestService::ChangeSettlementOwner("test.home", OwnerType::Centerals, ConquestReason::DevTools, OwnerType::None);
    // Capturing begins after the ownership change, so only the messages of the day end are
    // examined.
    LogCapture log;
    EndDay();
    EXPECT_EQ(SiegeCount(), 0);
    // Leaving out the first letter matches both "Siege" and "siege".
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find("iege"), std::string::npos) << line.text;
}

TEST_F(CampaignArmyTest, AnOwnershipChangeCancelsTheCampaignsItMadePointless) {
    SetRelation(OwnerType::Sands, OwnerType::Tundras, Relation::War);
    SetRelation(OwnerType::Player, OwnerType::Centerals, Relation::War);
    Launch(OwnerType::Sands, "test.ctr", 100, 5);
    const std::string onCtr = CampaignIds().back();
    // The player takes it first.
    LogCapture log;
    // Sands is at war with the player too, yet the campaign is cancelled: it was launched against
    // Centerals, and a capture by the player ends it regardless of relations.
    ConquestService::ChangeSettlementOwner("test.ctr", OwnerType::Player, ConquestReason::PlayerBattle, OwnerType::Player);
    EXPECT_TRUE(Has("[Diplomacy] Campaign cancelled: " + onCtr +
                        ", target was captured by player before arrival. Active army budget/upkeep released.",
                    log));
    EXPECT_EQ(CampaignCount(), 0);

    // Passed to a faction the attacker is at war with: it marches on; to one at peace: cancelled.
    Launch(OwnerType::Sands, "test.tun", 100, 5);
    const std::string onTun = CampaignIds().back();
    ConquestService::ChangeSettlementOwner("test.tun", OwnerType::Centerals, ConquestReason::DevTools, OwnerType::None);
    EXPECT_EQ(CampaignIds(), std::vector<std::string>{onTun});
    SetRelation(OwnerType::Sands, OwnerType::Leftens, Relation::Peace);
    log.Clear();
    ConquestService::ChangeSettlementOwner("test.tun", OwnerType::Leftens, ConquestReason::DevTools, OwnerType::None);
    EXPECT_TRUE(Has("[Diplomacy] Campaign cancelled: " + onTun + ", attacker Sands can no longer attack Leftens.", log));
    EXPECT_EQ(CampaignCount(), 0);

    // A player settlement lost and won back: the campaign marches on while the player is at war with it.
    SetRelation(OwnerType::Sands, OwnerType::Centerals, Relation::War);
    Launch(OwnerType::Sands, "test.home", 100, 5);
    const std::string onHome = CampaignIds().back();
    ConquestService::ChangeSettlementOwner("test.home", OwnerType::Centerals, ConquestReason::DevTools, OwnerType::None);
    // Unlike test.ctr above, this campaign set out against the player, so the player's recapture
    // does not cancel it.
    ConquestService::ChangeSettlementOwner("test.home", OwnerType::Player, ConquestReason::PlayerBattle, OwnerType::Player);
    EXPECT_EQ(CampaignIds(), std::vector<std::string>{onHome});

    // Taken by the attacker itself before arrival.
    Launch(OwnerType::Sands, "test.home2", 100, 5);
    log.Clear();
    ConquestService::ChangeSettlementOwner("test.home2", OwnerType::Sands, ConquestReason::DevTools, OwnerType::Sands);
    EXPECT_TRUE(Has(", target was captured by attacker before arrival.", log));
    // Only campaigns aimed at the settlement that changed hands are cancelled; the one on
    // test.home stays.
    EXPECT_EQ(CampaignIds(), std::vector<std::string>{onHome});
}

TEST_F(CampaignArmyTest, AConquestDuringTheDaysWalkCancelsALaterCampaignOfThatWalk) {
    // Lets Tundras attack the original owner, so its cancellation can only come from Sands taking
    // the town first.
    SetRelation(OwnerType::Tundras, OwnerType::Centerals, Relation::War);
    // Launch order matters: both armies are due at the same day end, and the Sands campaign must
    // resolve first for its conquest to remove the Tundras one while the walk is still running.
    Launch(OwnerType::Sands, "test.ctr", 100, 1);
    Launch(OwnerType::Tundras, "test.ctr", 100, 1);
    const std::string tundras = CampaignIds().back();
    LogCapture log;
    EndDay();
    EXPECT_EQ(State("test.ctr")->ownerType, OwnerType::Sands);
    EXPECT_EQ(CampaignCount(), 0);
    EXPECT_TRUE(Has("[Diplomacy] Campaign cancelled: " + tundras + ", attacker Tundras can no longer attack Sands.", log));
    // The cancelled army never arrives.
    EXPECT_FALSE(Has("Tundras cannot attack", log));
    EXPECT_FALSE(Has("NPC instant conquest succeeded: Tundras", log));
}

TEST_F(CampaignArmyTest, AMarkerArrivalResolvesAtOnceAndSaves) {
    Launch(OwnerType::Sands, "test.ctr", 100, 4);
    const std::string id = CampaignIds().back();
    ASSERT_NE(DiplomacyService::FindCampaign(id), nullptr);
    EXPECT_EQ(DiplomacyService::FindCampaign(""), nullptr);
    // Resolves the arrival with 4 travel days left and no day end. The campaign is removed in
    // doing so, which is why a repeated call with the same id returns false.
    EXPECT_TRUE(DiplomacyService::TryResolveCampaignArrival(id));
    EXPECT_FALSE(DiplomacyService::TryResolveCampaignArrival(id));
    EXPECT_EQ(State("test.ctr")->ownerType, OwnerType::Sands);
    // No day has ended, so the emptied list in the file shows that resolving an arrival writes the
    // save itself.
    EXPECT_EQ((*ReadJson("worlds/default/diplomacy.json"))["activeCampaigns"].size(), 0u);
    EXPECT_EQ(DiplomacyService::SiegeService::FindSiege(Save(), ""), nullptr);
}

}  // namespace
}  // namespace vask::test
