// War, peace, alliances and truces as the player and the factions meet them: the transition table
// with its warnings and events, peace prices, truces running out, peace ending only the pair's
// fighting, the battle checks, the relationship cache and the ownership handler.
#include <gtest/gtest.h>

#include <stdexcept>

#include "StrategicWorld.h"
#include "campaign/ConquestService.h"
#include "strategy/AmbientSquadController.h"
#include "strategy/AmbientSquadSpawnContext.h"
#include "strategy/StrategyPresenters.h"

namespace vask::test {
namespace {

// Checks how diplomacy changes relations and what follows from each change: events, log lines, the
// saved file, running campaigns and sieges, battle permission and capture counts. Each test sets a
// relation directly, performs one action through the service or a change of settlement owner, and
// compares the result with the save. The pair record is shared by both factions whichever is named
// first, with the lower faction number as side A. Balance overrides are pointers to locals of a
// test, so the test has to reset them to null when it is done.
class DiplomacyActionsTest : public StrategyWorld {
protected:
    void SetUp() override {
        StrategyWorld::SetUp();
        BuildTowns();
    }

    // Records the five diplomacy events by name, in the order they are raised.
    void RecordEvents() {
        // The inner handler copies the name pointer and does not refer to the helper, which is
        // gone once this method returns. The names are string literals and outlive every event.
        auto add = [this](Event<const DiplomacyRelationChange&>& e, const char* name) {
            e.Add(this, [this, name](const DiplomacyRelationChange& c) {
                events.push_back(name);
                lastReason = c.reason;
            });
        };
        add(EventBusService::OnDiplomacyRelationChanged, "Relation");
        add(EventBusService::OnDiplomacyWarDeclared, "War");
        add(EventBusService::OnDiplomacyPeaceMade, "Peace");
        add(EventBusService::OnDiplomacyAllianceChanged, "Alliance");
        add(EventBusService::OnDiplomacyTruceExpired, "Truce");
    }

    std::vector<std::string> events;
    std::string lastReason;
};

TEST_F(DiplomacyActionsTest, EveryActionFollowsTheTransitionTable) {
    enum class Act { War, Peace, Ally, Break, DayEnd };
    // A row gives the starting relation and the action, then what the call returns, where the
    // relation ends, the one warning expected and the events in order. The general event comes
    // before the specific one in every row that changes something.
    struct Row {
        const char* name;
        Relation from;
        bool alliances;
        Act act;
        bool result;
        Relation to;
        const char* warning;  // "" for none
        std::vector<std::string> events;
    };
    const std::vector<Row> rows = {
        {"war from peace", Relation::Peace, false, Act::War, true, Relation::War, "", {"Relation", "War"}},
        {"war at war", Relation::War, false, Act::War, false, Relation::War, "", {}},
        {"war on an ally", Relation::Alliance, true, Act::War, false, Relation::Alliance,
         "[Diplomacy] War blocked: Player vs Sands are Alliance.", {}},
        {"war in truce", Relation::Truce, false, Act::War, false, Relation::Truce,
         "[Diplomacy] War blocked: Player vs Sands are Truce.", {}},
        {"peace from war", Relation::War, false, Act::Peace, true, Relation::Truce, "", {"Relation", "Peace"}},
        {"peace at peace", Relation::Peace, false, Act::Peace, false, Relation::Peace,
         "[Diplomacy] Peace ignored: Player vs Sands are Peace, not War.", {}},
        {"peace in truce", Relation::Truce, false, Act::Peace, false, Relation::Truce,
         "[Diplomacy] Peace ignored: Player vs Sands are Truce, not War.", {}},
        {"alliance while disabled", Relation::Peace, false, Act::Ally, false, Relation::Peace,
         "[Diplomacy] Alliance creation is disabled for this release.", {}},
        {"alliance from war", Relation::War, true, Act::Ally, true, Relation::Alliance, "", {"Relation", "Alliance"}},
        {"alliance from truce", Relation::Truce, true, Act::Ally, true, Relation::Alliance, "", {"Relation", "Alliance"}},
        {"break an alliance", Relation::Alliance, true, Act::Break, true, Relation::Peace, "", {"Relation", "Alliance"}},
        {"break without one", Relation::Peace, true, Act::Break, false, Relation::Peace, "", {}},
        {"last truce day", Relation::Truce, false, Act::DayEnd, true, Relation::Peace, "", {"Relation", "Truce"}},
    };
    RecordEvents();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DiplomacyBalanceSO balance;
        balance.alliancesEnabled = row.alliances;
        // The service is given the address of this row's balance, so each row replaces it and the
        // call after the loop puts back null.
        DiplomacyService::SetBalanceForTests(&balance);
        // A truce gets one remaining day, which is what lets the day-end row finish it in a single
        // step. The other relations need no day count.
        SetRelation(OwnerType::Player, OwnerType::Sands, row.from, row.from == Relation::Truce ? 1 : 0);
        // The events are cleared and the log capture opened only after the relation is arranged,
        // so that the row sees nothing but its own action.
        events.clear();
        LogCapture log;
        bool result = false;
        switch (row.act) {
            case Act::War: result = DiplomacyService::DeclareWar(OwnerType::Player, OwnerType::Sands, "test"); break;
            case Act::Peace: result = DiplomacyService::MakePeace(OwnerType::Player, OwnerType::Sands); break;
            case Act::Ally: result = DiplomacyService::CreateAlliance(OwnerType::Player, OwnerType::Sands); break;
            case Act::Break: result = DiplomacyService::BreakAlliance(OwnerType::Player, OwnerType::Sands); break;
            // Ending a day has no answer of its own, so the result is set to true to match the row
            // and to let the file check below run.
            case Act::DayEnd: EndDay(); result = true; break;
        }
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(RelationOf(OwnerType::Player, OwnerType::Sands), row.to);
        EXPECT_EQ(events, row.events);
        if (*row.warning) {
            EXPECT_TRUE(log.Contains(row.warning, LogLevel::Warning));
        } else {
            // A row without a warning must log none at all. This keeps silent refusals, such as
            // declaring war while at war, apart from those that explain themselves.
            EXPECT_EQ(log.Count(LogLevel::Warning), 0);
        }
        // A change is saved at once (a refusal leaves the file alone).
        if (!row.result) continue;
        auto saved = ReadJson("worlds/default/diplomacy.json");
        ASSERT_TRUE(saved);
        // The file stores factions by number with the lower one first, so the player and Sands
        // appear as 99 and 4, in the order 4, 99, although the calls name the player first.
        for (const Json& pair : (*saved)["pairs"])
            if (pair["factionA"] == 4 && pair["factionB"] == 99) {
                EXPECT_EQ(pair["relation"], static_cast<int>(row.to));
                // Peace out of a war does not lead straight to the peace relation: it writes a
                // truce with the four days of the default balance.
                if (row.act == Act::Peace) { EXPECT_EQ(pair["truceDaysRemaining"], 4); }
            }
    }
    DiplomacyService::SetBalanceForTests(nullptr);
}

TEST_F(DiplomacyActionsTest, AWarIsCountedAndCarriesItsReasonAndTheSpecificHandlersAreFixedFirst) {
    RecordEvents();
    // A handler added by the general event's handler first hears the next change.
    int lateWarHandlerRuns = 0;
    // The address of the counter serves only as the subscription's owner. While the general event
    // is being raised, this handler adds one for the war event that follows, and the count of 0
    // shows that the war event's handlers were already chosen by then.
    EventBusService::OnDiplomacyRelationChanged.Add(&lateWarHandlerRuns, [&](const DiplomacyRelationChange&) {
        EventBusService::OnDiplomacyWarDeclared.Add(&events, [&](const DiplomacyRelationChange&) { ++lateWarHandlerRuns; });
    });
    LogCapture log;
    ASSERT_TRUE(DiplomacyService::DeclareWar(OwnerType::Sands, OwnerType::Centerals, "AI selected campaign target"));
    EXPECT_EQ(lateWarHandlerRuns, 0);
    EXPECT_EQ(lastReason, "AI selected campaign target");
    EXPECT_TRUE(log.Contains("[Diplomacy] War declared: Sands vs Centerals. AI selected campaign target"));
    bool created = false;
    // The pair was at peace before, so one declaration gives a count of 1. The count lives in the
    // pair record, whichever side declared.
    EXPECT_EQ(DiplomacyService::GetOrCreatePair(OwnerType::Sands, OwnerType::Centerals, created).warsDeclared, 1);
    // None and a faction against itself are refused without a word.
    log.Clear();
    EXPECT_FALSE(DiplomacyService::DeclareWar(OwnerType::Sands, OwnerType::None, "x"));
    EXPECT_FALSE(DiplomacyService::MakePeace(OwnerType::Sands, OwnerType::Sands));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DiplomacyActionsTest, PeacePriceCountsEveryCaptureBetweenThePairUpToTheCap) {
    struct Case { int byA, byB, price; };
    // The price starts at 1000 and rises by 1000 for each capture, whichever side made it, up to
    // 10000. One and two captures give 1000 + 3 * 1000 = 4000; nine reach the cap exactly; fifteen
    // would give 16000 and are cut to 10000.
    for (Case c : {Case{0, 0, 1000}, Case{1, 2, 4000}, Case{9, 0, 10000}, Case{5, 10, 10000}}) {
        bool created = false;
        // The pair is a reference into the save, so writing the counts changes what the price is
        // computed from. The price is asked with the factions the other way round, which must make
        // no difference.
        DiplomacyPairSave& pair = DiplomacyService::GetOrCreatePair(OwnerType::Sands, OwnerType::Player, created);
        pair.capturesByA = c.byA;
        pair.capturesByB = c.byB;
        EXPECT_EQ(DiplomacyService::GetPeacePrice(OwnerType::Player, OwnerType::Sands), c.price) << c.byA + c.byB;
    }
}

TEST_F(DiplomacyActionsTest, ATruceEndsAtItsLastDayEnd) {
    struct Case { int truceDays, peaceAtDayEnd; };
    // With four truce days the fourth day end brings peace. With zero days the pair still enters a
    // truce and leaves it at the first day end, so making peace never skips the truce relation.
    for (Case c : {Case{4, 4}, Case{0, 1}}) {
        SCOPED_TRACE(c.truceDays);
        DiplomacyBalanceSO balance;
        balance.truceDays = c.truceDays;
        DiplomacyService::SetBalanceForTests(&balance);
        SetRelation(OwnerType::Player, OwnerType::Tundras, Relation::War);
        ASSERT_TRUE(DiplomacyService::MakePeace(OwnerType::Player, OwnerType::Tundras));
        for (int day = 1; day <= c.peaceAtDayEnd; ++day) {
            // Checked before each day end, so the truce is shown to last through its final day and
            // not to end early.
            EXPECT_EQ(RelationOf(OwnerType::Player, OwnerType::Tundras), Relation::Truce) << day;
            LogCapture log;
            EndDay();
            // The message names the factions in the order of the pair record, not in the order in
            // which peace was made, so Tundras comes first here.
            if (day == c.peaceAtDayEnd) { EXPECT_TRUE(log.Contains("[Diplomacy] Truce expired: Tundras vs Player.")); }
        }
        EXPECT_EQ(RelationOf(OwnerType::Player, OwnerType::Tundras), Relation::Peace);
    }
    DiplomacyService::SetBalanceForTests(nullptr);
}

TEST_F(DiplomacyActionsTest, PeaceEndsOnlyThePairsCampaignsAndSiegesByTheTargetsCurrentOwner) {
    SetRelation(OwnerType::Sands, OwnerType::Player, Relation::War);
    SetRelation(OwnerType::Sands, OwnerType::Centerals, Relation::War);
    SetRelation(OwnerType::Sands, OwnerType::Tundras, Relation::War);
    SetRelation(OwnerType::Player, OwnerType::Tundras, Relation::War);
    Launch(OwnerType::Sands, "test.home", 5, 3);   // on the player: ends
    Launch(OwnerType::Sands, "test.ctr", 5, 3);    // on Centerals: goes on
    Launch(OwnerType::Tundras, "test.home2", 5, 3);  // another faction on the player: goes on
    Launch(OwnerType::Sands, "test.tun", 5, 3);    // launched on Tundras, whose town the player now holds: ends
    // The owner changes directly in the settlement state, without the ownership handler, which
    // might otherwise have dealt with this campaign already. Peace then has to look at who owns
    // the town now and not at whom the army was sent against.
    State("test.tun")->ownerType = OwnerType::Player;
    // The siege is written into the save by hand with only the fields needed to recognise the
    // pair: its attacker and its target town, which belongs to the player.
    SiegeSave siege;
    siege.siegeId = "siege_4_test.home2_0";
    siege.attackerOwner = OwnerType::Sands;
    siege.targetSettlementId = "test.home2";
    Save()->activeSieges.push_back(siege);
    const std::string keptCtr = Save()->activeCampaigns[1].campaignId, keptTun = Save()->activeCampaigns[2].campaignId;
    // The intercept battle garrisons of an ended campaign and of one that goes on.
    const std::string ended = "campaign:" + Save()->activeCampaigns[0].campaignId, kept = "campaign:" + keptCtr;
    // These lines set up what a started intercept would leave: a registered garrison and an entry
    // in each of the two lookup maps. The prefix "campaign:" has nine characters, so substr(9)
    // gives back the bare campaign id.
    for (const std::string& id : {ended, kept}) {
        Garrison* g = MakeGarrison(id, Warriors(3));
        DiplomacyService::CampaignBattleByGarrisonId[id] = id.substr(9);
        DiplomacyService::CampaignBattleObjectsByGarrisonId[id] = g->gameObject();
    }
    Frames(1);
    ASSERT_NE(gm->GetGarrison(ended), nullptr);
    int campaignEvents = 0, siegeEvents = 0;
    // The counters are attached after all the launches, so they hear only what the peace causes.
    // Two campaigns end, yet one event is expected: listeners are told once about the whole change
    // and not once per army.
    DiplomacyService::OnCampaignArmiesChanged.Add(&campaignEvents, [&] { ++campaignEvents; });
    DiplomacyService::OnSiegesChanged.Add(&siegeEvents, [&] { ++siegeEvents; });
    LogCapture log;
    ASSERT_TRUE(DiplomacyService::MakePeace(OwnerType::Player, OwnerType::Sands));
    EXPECT_EQ(CampaignIds(), (std::vector<std::string>{keptCtr, keptTun}));
    EXPECT_EQ(SiegeCount(), 0);
    EXPECT_EQ(campaignEvents, 1);
    EXPECT_EQ(siegeEvents, 1);
    EXPECT_TRUE(log.Contains("[Diplomacy] Siege cancelled by Peace: siege_4_test.home2_0."));
    EXPECT_TRUE(log.Contains("[Diplomacy] Campaign cancelled by Peace: campaign_Sands_0_"));
    // An ended campaign must take its garrison and both map entries with it. An entry left behind
    // would tie a later battle result to a campaign that no longer exists.
    EXPECT_EQ(gm->GetGarrison(ended), nullptr);
    EXPECT_FALSE(DiplomacyService::CampaignBattleByGarrisonId.contains(ended));
    EXPECT_FALSE(DiplomacyService::CampaignBattleObjectsByGarrisonId.contains(ended));
    EXPECT_NE(gm->GetGarrison(kept), nullptr);
    // The cancellation is in the file, saved with the peace.
    EXPECT_EQ((*ReadJson("worlds/default/diplomacy.json"))["activeCampaigns"].size(), 2u);
}

TEST_F(DiplomacyActionsTest, TheBattleChecksFollowTheGarrisonsFactionAndThePlayersRelation) {
    // A roaming squad of Centerals, the player's army, a transient campaign garrison.
    Garrison* squad = MakeGarrison("squad.1");
    squad->gameObject()->AddComponent<AmbientSquadGarrisonIdBootstrap>();
    squad->gameObject()->AddComponent<AmbientSquadController>()->Initialize(nullptr, {}, true, 0, 0.2f, OwnerType::Centerals,
                                                                          RelationshipType::Enemy);
    MakeGarrison("Player", Warriors(5));
    MakeGarrison("campaign:campaign_Sands_1_1234", Warriors(5));
    // A frame runs before the checks so that the new garrisons are registered; the lookup is by
    // id, and an unknown id falls under the "unregistered" case.
    Frames(1);
    const std::string sands = settlements.at("test.sands")->CityGarrison()->garrisonId;
    const std::string home = settlements.at("test.home")->CityGarrison()->garrisonId;
    struct Case {
        const char* name;
        std::string garrison;
        OwnerType faction;  // whose relation with the player is set
        Relation relation;
        bool allowed;
        const char* reason;
        bool declares;  // TryDeclarePlayerWarForGarrison
    };
    // The last five rows have no opponent faction to check: the garrison is the player's own, a
    // temporary one or unknown. They are allowed even during a truce with Sands, and starting such
    // a battle declares no war.
    const std::vector<Case> cases = {
        {"settlement at peace", sands, OwnerType::Sands, Relation::Peace, true, "", true},
        {"settlement at war", sands, OwnerType::Sands, Relation::War, true, "", false},
        {"settlement in truce", sands, OwnerType::Sands, Relation::Truce, false, "Cannot attack Sands during truce.", false},
        {"settlement allied", sands, OwnerType::Sands, Relation::Alliance, false, "Cannot attack ally faction Sands.", false},
        {"squad in truce", "squad.1", OwnerType::Centerals, Relation::Truce, false, "Cannot attack Centerals during truce.", false},
        {"squad at peace", "squad.1", OwnerType::Centerals, Relation::Peace, true, "", true},
        {"own settlement", home, OwnerType::Sands, Relation::Truce, true, "", false},
        {"player army", "Player", OwnerType::Sands, Relation::Truce, true, "", false},
        {"transient garrison", "campaign:campaign_Sands_1_1234", OwnerType::Sands, Relation::Truce, true, "", false},
        {"unregistered", "nobody", OwnerType::Sands, Relation::Truce, true, "", false},
        {"empty id", "", OwnerType::Sands, Relation::Peace, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRelation(OwnerType::Player, c.faction, c.relation);
        // The text begins with an old value to show that an allowed battle empties it; a caller
        // would otherwise display the reason of an earlier refusal.
        std::string reason = "stale";
        EXPECT_EQ(DiplomacyService::CanPlayerStartBattleAgainst(c.garrison, reason), c.allowed);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(RelationOf(OwnerType::Player, c.faction), c.relation);  // the check changes nothing
        // A declaration happens only from peace with a faction that can be identified. At war
        // there is nothing left to declare, and in a truce or an alliance it is refused, so the
        // relation stays as it was.
        EXPECT_EQ(DiplomacyService::TryDeclarePlayerWarForGarrison(c.garrison, "Player started battle"), c.declares);
        EXPECT_EQ(RelationOf(OwnerType::Player, c.faction), c.declares ? Relation::War : c.relation);
    }
}

TEST_F(DiplomacyActionsTest, TheSettlementFileIsRewrittenOnlyWhenARelationshipShows) {
    // With the file deleted first, its mere presence afterwards tells whether it was written
    // again. The diplomacy file is separate and plays no part in this check.
    ASSERT_TRUE(Files::Delete(data.File("worlds/default/settlements.json")));
    // Two computer factions at war: no settlement looks different to the player.
    ASSERT_TRUE(DiplomacyService::DeclareWar(OwnerType::Sands, OwnerType::Centerals, "x"));
    EXPECT_FALSE(Files::Exists(data.File("worlds/default/settlements.json")));
    ASSERT_TRUE(DiplomacyService::DeclareWar(OwnerType::Player, OwnerType::Sands, "x"));
    // Both Sands towns turn hostile although only the relation of the factions changed, because
    // the value shown for a settlement is stored with each one. Centerals is at war with Sands but
    // not with the player, so its town stays neutral.
    EXPECT_EQ(State("test.sands")->relationshipType, RelationshipType::Enemy);
    EXPECT_EQ(State("test.sands2")->relationshipType, RelationshipType::Enemy);
    EXPECT_EQ(State("test.ctr")->relationshipType, RelationshipType::Neutral);
    EXPECT_EQ(State("test.home")->relationshipType, RelationshipType::Player);
    EXPECT_TRUE(Files::Exists(data.File("worlds/default/settlements.json")));
}

TEST_F(DiplomacyActionsTest, CapturesAreCountedOnlyBetweenFactionsAtWar) {
    SetRelation(OwnerType::Player, OwnerType::Sands, Relation::War);
    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("test.sands", OwnerType::Player, ConquestReason::PlayerBattle,
                                                       OwnerType::Player));
    // Tundras takes this town without a war against Centerals, so the owner changes but neither
    // side of that pair gains a capture.
    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("test.ctr", OwnerType::Tundras, ConquestReason::AiInstantConquest,
                                                       OwnerType::Tundras));
    bool created = false;
    const DiplomacyPairSave& won = DiplomacyService::GetOrCreatePair(OwnerType::Player, OwnerType::Sands, created);
    EXPECT_EQ(won.capturesByB, 1);  // the player is the pair's higher number
    EXPECT_EQ(won.capturesByA, 0);
    const DiplomacyPairSave& peaceful = DiplomacyService::GetOrCreatePair(OwnerType::Centerals, OwnerType::Tundras, created);
    EXPECT_EQ(peaceful.capturesByA + peaceful.capturesByB, 0);
    // The change is saved and shows at once.
    EXPECT_EQ(State("test.sands")->relationshipType, RelationshipType::Player);
    // The one counted capture raises the price from 1000 to 2000, so a conquest makes the next
    // peace dearer at once.
    EXPECT_EQ(DiplomacyService::GetPeacePrice(OwnerType::Player, OwnerType::Sands), 2000);
}

TEST_F(DiplomacyActionsTest, AChangeRaisedInsideTheOwnershipHandlerIsNotHandledAgainAndTheFlagAlwaysClears) {
    SetRelation(OwnerType::Player, OwnerType::Sands, Relation::War);
    SetRelation(OwnerType::Sands, OwnerType::Centerals, Relation::War);
    SetRelation(OwnerType::Sands, OwnerType::Tundras, Relation::War);
    // A campaign on the first target: its cancellation raises the campaign event inside the handler.
    Launch(OwnerType::Sands, "test.ctr", 5, 3);
    bool nested = true, throws = false;
    // The handler has two uses. On its first call it changes another owner from inside the running
    // ownership handler; later, with throws set, it fails there. The nested flag is cleared before
    // the inner change so that a further campaign event does not start it again.
    DiplomacyService::OnCampaignArmiesChanged.Add(&nested, [&] {
        if (throws) throw std::runtime_error("handler failed");
        if (!nested) return;
        nested = false;
        ConquestService::ChangeSettlementOwner("test.sands", OwnerType::Player, ConquestReason::PlayerBattle,
                                               OwnerType::Player);
    });
    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("test.ctr", OwnerType::Player, ConquestReason::PlayerBattle,
                                                       OwnerType::Player));
    bool created = false;
    ASSERT_EQ(State("test.sands")->ownerType, OwnerType::Player);
    // The inner change did give the town to the player, as the line before shows, but its capture
    // was not counted, although the two factions are at war. Only the bookkeeping is skipped for a
    // nested change, not the change itself.
    EXPECT_EQ(DiplomacyService::GetOrCreatePair(OwnerType::Player, OwnerType::Sands, created).capturesByB, 0);

    // A handler that throws leaves the flag clear: the next change is handled.
    Launch(OwnerType::Sands, "test.tun", 5, 3);
    // This is switched on after the launch, so that only the change of owner below can make the
    // handler throw. Sands takes the very town its campaign is marching on, which ends the
    // campaign and raises the event.
    throws = true;
    EXPECT_THROW(ConquestService::ChangeSettlementOwner("test.tun", OwnerType::Sands, ConquestReason::AiInstantConquest,
                                                        OwnerType::Sands),
                 std::runtime_error);
    throws = false;
    ASSERT_TRUE(ConquestService::ChangeSettlementOwner("test.sands2", OwnerType::Player, ConquestReason::PlayerBattle,
                                                       OwnerType::Player));
    // The count is 1 and not 2: this capture is handled as usual, while the nested one from before
    // is never made up for. A flag still set after the exception would have left the count at 0.
    EXPECT_EQ(DiplomacyService::GetOrCreatePair(OwnerType::Player, OwnerType::Sands, created).capturesByB, 1);
}

}  // namespace
}  // namespace vask::test
