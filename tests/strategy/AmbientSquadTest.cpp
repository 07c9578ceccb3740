// Roaming squads on a small map with the party, the battle flow and its screens: the squad's size,
// destination and attackability; its walk and steering; the contact gates; the cooldowns; the id
// handed through the spawn queue; removal, preservation and reuse; and the garrison that never
// enters the saves.
#include <gtest/gtest.h>

#include <cmath>

#include "StrategicWorld.h"
#include "battle/BattleFlow.h"
#include "battle/BattleManager.h"
#include "battle/BattleNPCData.h"
#include "battle/BattleScreens.h"
#include "battle/BattleTestSupport.h"
#include "campaign/BattleResult.h"
#include "core/MainMenuStatus.h"
#include "core/PersistentId.h"
#include "core/UpdateManagerSCRIPT.h"
#include "core/ui/PopupImage.h"
#include "core/WorldSwitchStatus.h"
#include "engine/physics/Colliders.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"
#include "map/PartyMapLabel.h"
#include "map/PartyScene.h"
#include "map/PlayerController.h"
#include "strategy/AmbientSettlementSpawner.h"
#include "strategy/AmbientSquadController.h"
#include "strategy/AmbientSquadSpawnContext.h"
#include "strategy/AmbientSquadTemplates.h"

namespace vask::test {
namespace {

using Spawner = AmbientSettlementSpawner;

// ---- Pure rules ----

TEST(AmbientSquadSize, IsAShareOfTheCityGarrisonWithinItsBounds) {
    // The draw places the squad within the spread around cityUnits * share: 0 gives the low end (1
    // - variance), 0.5 the middle, 1 the high end (1 + variance). For 40 units at 0.15 and 0.2
    // that is 4.8, 6 and 7.2, rounded to 5, 6 and 7.
    struct Case {
        const char* name;
        int cityUnits;
        float share, variance;
        int maxUnits;
        float draw;
        int expected;
    };
    // The rows cover rounding, the cap and the floor of 1. The floor outranks the cap, so a
    // maximum of 0 or -7 still yields one unit, and a squad is not left without units. In the last
    // row rounding halves away from zero would give 3 instead of 2.
    const Case cases[] = {
        {"3 units, low end: 0.36 rounds to 0, counted as 1", 3, 0.15f, 0.2f, 100, 0.0f, 1},
        {"3 units, high end: 0.54 rounds to 1", 3, 0.15f, 0.2f, 100, 1.0f, 1},
        {"40 units, low end: 4.8", 40, 0.15f, 0.2f, 100, 0.0f, 5},
        {"40 units, middle: 6", 40, 0.15f, 0.2f, 100, 0.5f, 6},
        {"40 units, high end: 7.2", 40, 0.15f, 0.2f, 100, 1.0f, 7},
        {"1000 units, low end: 120 capped", 1000, 0.15f, 0.2f, 100, 0.0f, 100},
        {"1000 units, high end: 180 capped", 1000, 0.15f, 0.2f, 100, 1.0f, 100},
        {"a maximum of 0 counts as 1", 40, 0.15f, 0.2f, 0, 1.0f, 1},
        {"a negative maximum counts as 1", 40, 0.15f, 0.2f, -7, 0.5f, 1},
        {"a share above 1 is the whole garrison", 40, 3.0f, 0.0f, 100, 0.5f, 40},
        {"a negative share gives the least squad", 40, -1.0f, 0.2f, 100, 0.5f, 1},
        {"half to even: 2.5 rounds to 2", 50, 0.05f, 0.0f, 100, 0.5f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size comes from a static function of plain numbers, so these cases need no map,
        // settlement or garrison.
        EXPECT_EQ(Spawner::RoamingSquadSize(c.cityUnits, c.share, c.variance, c.maxUnits, c.draw), c.expected);
    }
}

TEST(AmbientSquadSteering, StepsStraightOrBendsAwayFromTheParty) {
    // StepPosition takes the squad's position, its destination, the party's position, the length
    // of this step, whether to evade, and the evasion's radius and strength. The test reads off
    // the result of one step at a time.
    const Vector3 destination{10, 0, 0};
    // Straight on: by the step, keeping z; reached exactly when within the step.
    Vector3 p = AmbientSquadController::StepPosition({0, 0, 3}, destination, {0, 5, 0}, 0.5f, false, 3.5f, 1.25f);
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // The squad is 0.2 from its goal and the step is 0.5. It must land on 10 exactly, not at 10.3,
    // or it would swing back and forth around the destination. The check is therefore for
    // equality, not nearness.
    p = AmbientSquadController::StepPosition({9.8f, 0, 0}, destination, {0, 5, 0}, 0.5f, false, 3.5f, 1.25f);
    EXPECT_EQ(p.x, 10.0f);
    // The party 1 unit below: u = normalise((1, 0) + 1.25 (0, 1)).
    p = AmbientSquadController::StepPosition({0, 0, 3}, destination, {0, -1, 0}, 0.5f, true, 3.5f, 1.25f);
    // The sum (1, 1.25) has length about 1.601. Dividing by it keeps the step at 0.5 in all, split
    // into about 0.312 along x and 0.390 along y, so an evading squad moves no faster than one
    // walking straight.
    const float len = std::sqrt(1.0f + 1.25f * 1.25f);
    EXPECT_NEAR(p.x, 0.5f / len, 1e-5f);
    EXPECT_NEAR(p.y, 0.5f * 1.25f / len, 1e-5f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // Outside the radius, or on the party's very point, no bend.
    p = AmbientSquadController::StepPosition({0, 0, 0}, destination, {0, -3.6f, 0}, 0.5f, true, 3.5f, 1.25f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // With both on one point there is no direction to push in. The squad keeps its straight step
    // instead of normalising a zero vector.
    p = AmbientSquadController::StepPosition({0, 0, 0}, destination, {0, 0, 0}, 0.5f, true, 3.5f, 1.25f);
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // At the destination the way on is (1, 0); the party behind pushes the same way.
    p = AmbientSquadController::StepPosition(destination, destination, {9, 0, 0}, 0.5f, true, 3.5f, 1.0f);
    EXPECT_NEAR(p.x, 10.5f, 1e-5f);
    // The way on and the push cancel out: the squad stands.
    p = AmbientSquadController::StepPosition({0, 0, 0}, {-10, 0, 0}, {-1, 0, 0}, 0.5f, true, 3.5f, 1.0f);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    // A radius or strength of 0 turns the bend off.
    p = AmbientSquadController::StepPosition({0, 0, 0}, destination, {0, -1, 0}, 0.5f, true, 0.0f, 1.25f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    p = AmbientSquadController::StepPosition({0, 0, 0}, destination, {0, -1, 0}, 0.5f, true, 3.5f, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
}

TEST(AmbientSquadSpawnQueue, HandsOutIdsOldestFirstAndIgnoresEmptyOnes) {
    // The queue is static and outlives a single test, so ids left by an earlier one would be
    // handed out first here.
    AmbientSquadSpawnContext::Clear();
    // Were the empty id kept, the first dequeue below would give it out and a squad would start
    // without an id.
    AmbientSquadSpawnContext::EnqueueNextGarrisonId("");
    AmbientSquadSpawnContext::EnqueueNextGarrisonId("a");
    AmbientSquadSpawnContext::EnqueueNextGarrisonId("b");
    std::string id = "stale";
    ASSERT_TRUE(AmbientSquadSpawnContext::TryDequeueNextGarrisonId(id));
    EXPECT_EQ(id, "a");
    ASSERT_TRUE(AmbientSquadSpawnContext::TryDequeueNextGarrisonId(id));
    EXPECT_EQ(id, "b");
    // The variable still holds "b" from the call before. A failed dequeue has to blank it, so that
    // a caller who overlooks the return value does not give the same id to two squads.
    EXPECT_FALSE(AmbientSquadSpawnContext::TryDequeueNextGarrisonId(id));
    EXPECT_EQ(id, "");
}

// ---- On the map ----

class AmbientSquadTest : public StrategyWorld {
protected:
    // Builds the whole play setting in order: the base world, the update loop, the battle flow and
    // screens, the towns, then the party. Pieces reached through static access, such as the camera
    // and the world switch flags, point at members of this fixture, so TearDown has to unhook
    // them.
    void SetUp() override {
        StrategyWorld::SetUp();
        AmbientSquadSpawnContext::Clear();
        Prefs::SetInt("Settings.QualityPreset", 2);
        // Created inactive so that Initialize runs before the object wakes. The other hand-built
        // objects in these tests use the same pattern when a value must be in place first.
        GameObject* loop = GameObject::CreateInactive("UpdateManager");
        loop->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        loop->SetActive(true);
        NPCData::BattleNPCData::SetCurrent(NPCData::BattleNPCData::LoadPackaged());
        IBattleCameraController::Current() = &camera;
        flow = BuildBattleFlow(gm);
        screens = BuildBattleScreens(BuildBattlefield());
        CampaignLinks::Current().canPlayerStartBattleAgainst = &DiplomacyService::CanPlayerStartBattleAgainst;
        BuildTowns();
        // Puts the factions' next decision far beyond the days a test can run through, so that
        // none of them changes the world while frames pass.
        for (FactionRuntimeSave& f : Save()->factions) f.nextDecisionDay = 100000;
        // MakeSquad gives its squads to Sands, so the war makes them lawful opponents wherever the
        // diplomacy check linked above is asked.
        SetRelation(OwnerType::Sands, OwnerType::Player, Relation::War);
        flags.hasLoadedWorld = true;
        WorldSwitchStatus::Install(&flags);
        party = BuildPartyAndMapCameraObjects().party;
        // Six units below the origin, where MakeSquad places squads by default. The circles do not
        // touch there, so a contact happens when a test calls for it and not by accident.
        party->transform().SetPosition({0, -6, 0});
        Frames(2);
        // Five Warriors are the yardstick for the strength rules: squads of 3 are weaker, 5 equal
        // and 8 stronger.
        party->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(5));
        // Counts the battle panels the squads ask for, then asks the real flow.
        CampaignLinks& links = CampaignLinks::Current();
        // The original link is kept before it is replaced. The wrapper calls this copy; going
        // through the link again would make it call itself without end.
        realPopUp = links.popUpBattlePanel;
        links.popUpBattlePanel = [this](const std::string& id) {
            // Recorded before the real flow answers, so the list also holds requests that the flow
            // then turns down. It counts what the squads asked for, not the panels that opened.
            panelRequests.push_back(id);
            return realPopUp(id);
        };
    }
    // The camera and the flags are members that die with the fixture, so their static links are
    // cut first. The id queue is emptied as well, and the base world is taken down after that.
    void TearDown() override {
        WorldSwitchStatus::Uninstall(&flags);
        IBattleCameraController::Current() = nullptr;
        NPCData::BattleNPCData::SetCurrent(nullptr);
        AmbientSquadSpawnContext::Clear();
        StrategyWorld::TearDown();
        Prefs::DeleteAll();
    }

    // A spawner on that settlement with a fixed draw.
    Spawner* AddSpawner(const std::string& settlementId, float draw = 0.5f) {
        auto* spawner = settlements.at(settlementId)->gameObject()->AddComponent<Spawner>();
        // The real template is the default. Tests that need a broken one replace this function
        // before the first spawn.
        spawner->squadTemplate = &BuildAmbientSquadTemplate;
        // One value answers every draw of this spawner, so it sets both the squad's size and its
        // destination. With 1.0 a city of 40 sends 7 units towards the last settlement in the
        // list.
        spawner->randomValue = [draw] { return draw; };
        return spawner;
    }
    static AmbientSquadController* SquadOf(const Spawner* spawner) {
        // Null passes through: a missing spawner, one with no squad out, or an object without the
        // controller all give nullptr, which a test can assert on without crashing.
        GameObject* go = spawner ? spawner->ActiveSquad() : nullptr;
        return go ? go->GetComponent<AmbientSquadController>() : nullptr;
    }
    // A squad made as the spawner makes one, started; its garrison holds `units` Warriors.
    AmbientSquadController* MakeSquad(const std::string& id, RelationshipType relationship, bool canAttack, int units,
                                      Vector3 at = {0, 0, 0}, Vector3 destination = {100, 0, 0}) {
        // The id must be queued before the object is activated, because its bootstrap takes the id
        // from the queue as it wakes. Queued later, it would stay behind for the next squad.
        AmbientSquadSpawnContext::EnqueueNextGarrisonId(id);
        GameObject* go = BuildAmbientSquadTemplate(nullptr);
        go->transform().SetPosition(at);
        auto* squad = go->GetComponent<AmbientSquadController>();
        // The roster waits on the controller while the object is inactive. The frame after
        // activation lets the squad start and move these units into its garrison.
        squad->SetPendingRoster(Warriors(units));
        // There is no spawner behind this squad, so its removal starts no cooldown. Relationship
        // and attackability are passed in separately, which allows pairs the spawner would not
        // make, such as an enemy that may not be fought.
        squad->Initialize(nullptr, destination, canAttack, 4.25f, 0.2f, OwnerType::Sands, relationship);
        go->SetActive(true);
        Frames(1);
        return squad;
    }
    Collider2D* PartyCollider() { return party->GetComponent<CircleCollider2D>(); }
    // The target is so far off that the party is still walking when a test has run its frames.
    void Walk() { party->StartMovingTo({0, -1000, 0}); }
    // A teleport to where the party already stands ends its walk without moving it.
    void Stop() { party->TeleportTo(party->transform().position()); }
    static BattleResult ResultAgainst(const std::string& id) {
        BattleResult result;
        result.outcome = BattleOutcome::Victory;
        // A squad tells its own battle by this id, so a result with another id has to leave it
        // armed.
        result.EnemyGarrisonId = id;
        result.PlayerGarrisonId = "Player";
        return result;
    }

    RecordingBattleCamera camera;
    BattleFlow* flow = nullptr;
    BattleScreens screens;
    WorldSwitchFlags flags;
    PlayerController* party = nullptr;
    // The link as it was before SetUp wrapped it. The wrapper forwards to it, so panels still open
    // for real.
    std::function<bool(const std::string&)> realPopUp;
    // Garrison ids in the order asked for. Tests clear the list after arranging a scene, so that
    // the counts cover the contact under test alone.
    std::vector<std::string> panelRequests;
};

TEST_F(AmbientSquadTest, TheRealTemplateCarriesEveryPartASquadNeeds) {
    std::string problem;
    EXPECT_TRUE(CheckAmbientSquadTemplate(&BuildAmbientSquadTemplate, problem)) << problem;
    // A template without the id or the trigger circle is refused, naming what it lacks.
    auto withoutId = [](Transform* parent) {
        GameObject* go = GameObject::CreateInactive("Squad", parent);
        go->AddComponent<AmbientSquadGarrisonIdBootstrap>();
        go->AddComponent<Garrison>();
        go->AddComponent<AmbientSquadController>();
        return go;
    };
    // The text is compared as a whole, so the order of the parts and the commas matter. This
    // object has the controller, the garrison and the bootstrap, and just the two others may be
    // listed.
    EXPECT_FALSE(CheckAmbientSquadTemplate(withoutId, problem));
    EXPECT_EQ(problem, "missing PersistentId, a trigger circle");
    EXPECT_FALSE(CheckAmbientSquadTemplate([](Transform* parent) { return GameObject::CreateInactive("Bare", parent); },
                                           problem));
    EXPECT_EQ(problem, "missing AmbientSquadController, Garrison, PersistentId, AmbientSquadGarrisonIdBootstrap, "
                       "a trigger circle");
}

TEST_F(AmbientSquadTest, EverySettlementWithCityUnitsSendsASquadAfterTheFirstFrame) {
    SetGarrison("test.sands", Warriors(40));
    // A city without units has nothing to take a share of, so its spawner has to stay without a
    // squad.
    SetGarrison("test.ctr", {});
    State("test.sands")->relationshipType = RelationshipType::Enemy;
    Spawner* sands = AddSpawner("test.sands", 1.0f);
    Spawner* empty = AddSpawner("test.ctr");
    Spawner* home = AddSpawner("test.home");
    gm->openMenuCount = 1;  // a popup does not hold squads back
    Frames(1);
    AmbientSquadController* squad = SquadOf(sands);
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(empty->ActiveSquad(), nullptr);
    ASSERT_NE(home->ActiveSquad(), nullptr);
    // The first frame makes the squad object. This one lets it start and take over its pending
    // roster, which the unit checks below rely on.
    Frames(1);
    // 40 units at the high end of the spread: 7, copied; the city keeps its 40.
    EXPECT_EQ(squad->SquadGarrison()->GetTotalUnitCount(), 7);
    EXPECT_EQ(settlements.at("test.sands")->CityGarrison()->GetTotalUnitCount(), 40);
    EXPECT_FALSE(squad->HasPendingRoster());
    // It stands at home, registered under a fresh id, labelled in its owner's colours.
    const Vector3 at = squad->transform().position();
    // Exact, although a frame has passed since the spawn: the party stands, so the squad has not
    // taken a step.
    EXPECT_EQ(at.x, 10.0f);
    EXPECT_EQ(at.y, 0.0f);
    const std::string id = squad->SquadGarrison()->garrisonId;
    // The shape of a UUID in text form: 36 characters with the first dash after eight of them.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(gm->GetGarrison(id), squad->SquadGarrison());
    EXPECT_EQ(squad->OriginFaction(), OwnerType::Sands);
    EXPECT_EQ(squad->RelationshipAtSpawn(), RelationshipType::Enemy);
    EXPECT_EQ(squad->Origin(), sands);
    auto* label = squad->GetComponent<PartyMapLabel>();
    EXPECT_TRUE(label->_useOwnerRelationship);
    EXPECT_EQ(label->_runtimeOwner, OwnerType::Sands);
    // The label is looked up by garrison id, so this also shows that the squad was registered
    // under the id it was given.
    EXPECT_NE(SingletonService::TryGet<PartyLabelService>()->LabelOf(id), nullptr);
    // The last settlement of the list at draw 1, never home; z is home's.
    EXPECT_EQ(squad->Destination().x, 30.0f);
    EXPECT_EQ(squad->Destination().z, 0.0f);
    // Squads of another id each, one per spawner.
    EXPECT_NE(SquadOf(home)->SquadGarrison()->garrisonId, id);
    // While its squad is out a spawner must not send another, even though the settlement still has
    // its 40 units.
    Frames(3);
    EXPECT_EQ(SquadOf(sands), squad);
}

TEST_F(AmbientSquadTest, DestinationsAreOtherSettlementsOnly) {
    Spawner* spawner = AddSpawner("test.sands");
    // Draws over the five others, in the map's order without home.
    const std::vector<std::pair<float, std::string>> picks = {
        {0.0f, "test.home"}, {0.25f, "test.home2"}, {0.5f, "test.sands2"}, {0.7f, "test.ctr"}, {1.0f, "test.tun"}};
    for (const auto& [draw, expected] : picks) {
        SCOPED_TRACE(expected);
        spawner->randomValue = [d = draw] { return d; };
        SettlementController* picked = spawner->PickRandomDestination();
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->SettlementId(), expected);
    }
    // One settlement on the map: nowhere to go, and nothing spawns.
    auto& registered = const_cast<std::vector<Ref<SettlementController>>&>(map->RegisteredSettlements());
    std::vector<Ref<SettlementController>> all = registered;
    registered = {settlements.at("test.sands")};
    EXPECT_EQ(spawner->PickRandomDestination(), nullptr);
    Frames(2);
    EXPECT_EQ(spawner->ActiveSquad(), nullptr);
    // Only home and a missing settlement: none left.
    registered = {settlements.at("test.sands"), Ref<SettlementController>()};
    EXPECT_EQ(spawner->PickRandomDestination(), nullptr);
    registered = all;
    // Without a map there is no destination either.
    Object::Destroy(map->gameObject());
    Frames(1);
    EXPECT_EQ(spawner->PickRandomDestination(), nullptr);
}

TEST_F(AmbientSquadTest, OnlySquadsOfNonPlayerNeutralOrEnemySettlementsMayBeFought) {
    struct Case {
        const char* settlement;
        RelationshipType relationship;
        bool attackable;
    };
    const Case cases[] = {{"test.home", RelationshipType::Player, false},
                          {"test.sands", RelationshipType::Enemy, true},
                          {"test.ctr", RelationshipType::Neutral, true},
                          {"test.tun", RelationshipType::Ally, false},
                          {"test.sands2", RelationshipType::Trade, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settlement);
        // Set before the spawn, because the squad takes its attackability and its relationship
        // from the settlement at that moment.
        State(c.settlement)->relationshipType = c.relationship;
        Spawner* spawner = AddSpawner(c.settlement);
        // Called directly, so the squad exists at once and no frame needs to run.
        spawner->TrySpawn();
        AmbientSquadController* squad = SquadOf(spawner);
        ASSERT_NE(squad, nullptr);
        EXPECT_EQ(squad->CanPlayerEngageInMap(), c.attackable);
        EXPECT_EQ(squad->RelationshipAtSpawn(), c.relationship);
        EXPECT_EQ(squad->OriginFaction(), State(c.settlement)->ownerType);
    }
    // The player's own settlement spawns its squad all the same.
    EXPECT_EQ(State("test.home")->ownerType, OwnerType::Player);
}

TEST_F(AmbientSquadTest, SquadsWalkOnlyWhileThePartyWalksAndWeakerEnemiesBendAway) {
    // The party walks straight down from (0, -6); squads walk right along y = -7, 1 unit below it.
    struct Case {
        const char* name;
        RelationshipType relationship;
        bool canAttack;
        int units;
        bool bends;
    };
    // Both sides have Warriors alone, so numbers decide: 3 against 5 is weaker, 5 against 5 is
    // not. Each further row changes one condition of the bend, and that has to be enough to keep
    // the squad on its straight line.
    const Case cases[] = {{"a weaker enemy", RelationshipType::Enemy, true, 3, true},
                          {"an equal enemy", RelationshipType::Enemy, true, 5, false},
                          {"a weaker neutral", RelationshipType::Neutral, true, 3, false},
                          {"a weaker squad that may not be fought", RelationshipType::Enemy, false, 3, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same spot. The squad is then 1 unit left of the party and 1
        // below it, so a bend pushes it downwards, below y = -7.
        party->TeleportTo({0, -6, 0});
        AmbientSquadController* squad =
            MakeSquad("walk-" + std::to_string(n++), c.relationship, c.canAttack, c.units, {-1, -7, 0}, {100, -7, 0});
        // Twenty frames with the party standing. The exact comparison that follows would catch
        // even a tiny step.
        Frames(20);
        EXPECT_EQ(squad->transform().position().x, -1.0f) << "moved while the party stood";
        Walk();
        // Kept short, because the push would turn upwards once the party had walked below the
        // squad's row.
        Frames(5);
        Stop();
        const Vector3 p = squad->transform().position();
        EXPECT_GT(p.x, -1.0f);
        if (c.bends) EXPECT_LT(p.y, -7.0f);
        else EXPECT_EQ(p.y, -7.0f);
        // Removed before the next case, so that two squads never share the row.
        Object::Destroy(squad->gameObject());
        Frames(1);
    }
}

TEST_F(AmbientSquadTest, AnArrivalFreesTheSpawnerAtOnceALossMakesItWait) {
    SetGarrison("test.sands", Warriors(40));
    State("test.sands")->relationshipType = RelationshipType::Enemy;
    // Arrival: the squad walks to the next town (2 units away) and is removed with no cooldown.
    Spawner* spawner = AddSpawner("test.sands", 0.5f);
    spawner->TrySpawn();
    AmbientSquadController* squad = SquadOf(spawner);
    ASSERT_NE(squad, nullptr);
    // A draw of 0.5 picks the third of the five other settlements, 2 units from home at x = 10.
    EXPECT_EQ(squad->Destination().x, 12.0f);
    Frames(1);
    // Copied now, since the squad and its garrison are gone by the time the id is looked up.
    const std::string firstId = squad->SquadGarrison()->garrisonId;
    Walk();
    // Enough frames for the 2 units and for the spawner to send the next squad. That one starts
    // walking too, so the party is stopped straight afterwards.
    Frames(120);
    Stop();
    EXPECT_EQ(gm->GetGarrison(firstId), nullptr);
    // Still 0, the value of a spawner that has no wait to serve. A loss would have set it to the
    // time of the loss plus 60.
    EXPECT_EQ(spawner->NextSpawnTime(), 0.0);
    ASSERT_NE(spawner->ActiveSquad(), nullptr) << "a new squad leaves the frame after";
    // A battle: the spawner waits 60 seconds.
    squad = SquadOf(spawner);
    Frames(1);
    const std::string secondId = squad->SquadGarrison()->garrisonId;
    EXPECT_NE(secondId, firstId);
    // The party is nowhere near. The contact is passed in by hand to arm the squad, because an
    // unarmed one does not listen for the end of a battle.
    squad->TryEngageOverlappingPlayer(PartyCollider());
    ASSERT_TRUE(squad->ListenersArmed());
    // Taken before the event. The tolerance of 0.05 below leaves room for the frame in which the
    // removal is handled.
    const double battleAt = Time::time();
    EventBusService::BattleEnd.Raise(ResultAgainst(secondId));
    Frames(1);
    EXPECT_EQ(spawner->ActiveSquad(), nullptr);
    EXPECT_NEAR(spawner->NextSpawnTime(), battleAt + 60.0, 0.05);
    Frames(10);
    EXPECT_EQ(spawner->ActiveSquad(), nullptr);
    // A teardown is a loss too; a squad the spawner did not send changes nothing.
    Spawner* other = AddSpawner("test.ctr");
    other->TrySpawn();
    AmbientSquadController* foreign = MakeSquad("foreign", RelationshipType::Enemy, true, 2);
    // Neither call may start the wait: the first names a squad this spawner did not send, the
    // second names none. Otherwise one squad's loss could hold up another town.
    other->OnSquadReleased(foreign, true);
    other->OnSquadReleased(nullptr, true);
    EXPECT_NE(other->ActiveSquad(), nullptr);
    EXPECT_EQ(other->NextSpawnTime(), 0.0);
    const double tornAt = Time::time();
    // The squads are destroyed from outside, with no arrival or battle reported. The removal
    // itself has to reach the spawner and count as a loss.
    for (GameObject* go : AmbientSquadController::SquadsToClearOnWorldTeardown()) Object::Destroy(go);
    Frames(1);
    EXPECT_EQ(other->ActiveSquad(), nullptr);
    EXPECT_NEAR(other->NextSpawnTime(), tornAt + 60.0, 0.05);
}

TEST_F(AmbientSquadTest, TheContactGatesEngageOnlyWhenEverythingAllows) {
    GameObject* stranger = GameObject::Create("Stranger");
    // A collider without the party on its object, to show that the squad checks who touched it.
    auto* strangerCollider = stranger->AddComponent<CircleCollider2D>(0.3f);
    // Each case changes the scene through arrange, after the squad has started and before the
    // contact. The stranger flag comes last with a default, so the rows that use the party can
    // leave it out.
    struct Case {
        const char* name;
        RelationshipType relationship;
        bool canAttack;
        std::function<void(AmbientSquadController&)> arrange;
        bool engages;
        bool useStranger = false;
    };
    // Read in pairs, the rows show what lifts a gate: the tutorial ignores an open popup, and
    // chasing the squad overrides both the quiet spell after a retreat and the rule that a neutral
    // merely bumped into is left alone.
    const std::vector<Case> cases = {
        {"an enemy", RelationshipType::Enemy, true, [](AmbientSquadController&) {}, true},
        {"may not be fought", RelationshipType::Enemy, false, [](AmbientSquadController&) {}, false},
        {"not the party", RelationshipType::Enemy, true, [](AmbientSquadController&) {}, false, true},
        {"no garrison id", RelationshipType::Enemy, true,
         [](AmbientSquadController& s) { s.SquadGarrison()->garrisonId.clear(); }, false},
        {"battle flow busy", RelationshipType::Enemy, true, [&](AmbientSquadController&) { flow->_battlePanelOpen = true; },
         false},
        {"a popup open", RelationshipType::Enemy, true, [&](AmbientSquadController&) { gm->openMenuCount = 1; }, false},
        {"a popup open in the tutorial", RelationshipType::Enemy, true,
         [&](AmbientSquadController&) {
             gm->openMenuCount = 1;
             gm->isTutorial = true;
         },
         true},
        {"after a retreat", RelationshipType::Enemy, true,
         [&](AmbientSquadController& s) {
             // The squad has to be armed first, because the retreat event means nothing to one
             // that is not.
             s.TryEngageOverlappingPlayer(PartyCollider());
             EventBusService::PlayerChooseToRetreatFromBattle.Raise();
             // Without this the busy battle flow could refuse the contact, and the case would pass
             // without testing the quiet spell.
             flow->_battlePanelOpen = false;
             panelRequests.clear();
         },
         false},
        {"after a retreat, chased", RelationshipType::Enemy, true,
         [&](AmbientSquadController& s) {
             s.TryEngageOverlappingPlayer(PartyCollider());
             EventBusService::PlayerChooseToRetreatFromBattle.Raise();
             flow->_battlePanelOpen = false;
             panelRequests.clear();
             // Following the squad marks the contact as intended, which is what lets the battle
             // open again without the party leaving the circle first.
             party->SetFollowEngagementTarget(s.gameObject());
         },
         true},
        {"a party without units", RelationshipType::Enemy, true,
         [&](AmbientSquadController&) { party->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(0)); }, false},
        {"a neutral bumped into", RelationshipType::Neutral, true, [](AmbientSquadController&) {}, false},
        {"a neutral chased", RelationshipType::Neutral, true,
         [&](AmbientSquadController& s) { party->SetFollowEngagementTarget(s.gameObject()); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbientSquadController* squad = MakeSquad("gate-" + std::to_string(n++), c.relationship, c.canAttack, 3);
        const std::string id = squad->SquadGarrison()->garrisonId;
        c.arrange(*squad);
        // Drops the requests made while arranging, so that the count below is exactly one or none.
        panelRequests.clear();
        squad->TryEngageOverlappingPlayer(c.useStranger ? strangerCollider : PartyCollider());
        EXPECT_EQ(squad->ListenersArmed(), c.engages);
        EXPECT_EQ(panelRequests.size(), c.engages ? 1u : 0u);
        if (c.engages) {
            EXPECT_EQ(panelRequests[0], id);
            // The engagement ends the chase. If the party kept its target, it would go on
            // following the squad once the battle was over.
            EXPECT_EQ(party->FollowEngagementTarget(), nullptr);
            GameObject* point = squad->ActiveBattlePoint();
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->transform().position().x, squad->transform().position().x);
            // The marker is built with a BattlePoint that is removed with a delay, so it takes a
            // frame until just the picture is left.
            Frames(1);
            EXPECT_EQ(point->GetComponent<BattlePoint>(), nullptr) << "the placed marker only shows";
            EXPECT_NE(point->GetComponent<SpriteRenderer>(), nullptr);
            EXPECT_FALSE(squad->SuppressedUntilPlayerExits());
        }
        // Clean slate for the next case.
        EventBusService::PlayerChooseToRetreatFromBattle.Raise();
        flow->AbortBattleFlowWithoutResult();
        flow->_battlePanelOpen = false;
        gm->openMenuCount = 0;
        gm->isTutorial = false;
        party->ClearFollowEngagementTarget();
        party->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(5));
        Object::Destroy(squad->gameObject());
        Frames(1);
    }
}

TEST_F(AmbientSquadTest, ThePartyTouchingAnEnemySquadOpensItsBattle) {
    // Its destination is its own position and the party does not walk, so it stays put 4 units
    // from the party until the teleport.
    AmbientSquadController* squad = MakeSquad("touched", RelationshipType::Enemy, true, 3, {4, -6, 0}, {4, -6, 0});
    Frames(3);
    EXPECT_TRUE(panelRequests.empty());
    // No direct call this time: the overlap has to be found by the physics step and reach the
    // squad through its trigger.
    party->TeleportTo({4, -6, 0});
    Frames(3);
    ASSERT_EQ(panelRequests.size(), 1u);
    EXPECT_EQ(panelRequests[0], "touched");
    EXPECT_TRUE(screens.startPanel->IsShown());
    EXPECT_TRUE(squad->ListenersArmed());
}

// A menu over the map holds the party's chase where it is: it neither reaches the squad nor brings
// on a battle behind the menu, the squad and the day clock wait with it, and the chase goes on once
// the menu closes.
TEST_F(AmbientSquadTest, AMenuOverTheMapHoldsTheChaseUntilItCloses) {
    Canvas* canvas = UiFactory::CreateCanvas("Menus", {1280, 720});
    Image* panel = UiFactory::CreateImage("Army Menu", canvas->rectTransform(), {400, 300}, Color::Red());
    // Switched off while the popup component is added, so that its type is set before it wakes.
    panel->gameObject()->SetActive(false);
    auto* menu = panel->gameObject()->AddComponent<PopupImage>();
    menu->popupType = PopupType::Main;
    panel->gameObject()->SetActive(true);
    // A stronger enemy walking away along the party's row, slower than the party: the chase gains on it.
    AmbientSquadController* squad = MakeSquad("chased", RelationshipType::Enemy, true, 8, {4, -6, 0}, {100, -6, 0});
    party->SetFollowEngagementTarget(squad->gameObject());
    Frames(10);
    ASSERT_TRUE(party->IsMoving());
    ASSERT_TRUE(panelRequests.empty());

    menu->ShowPopup();
    Frames(1);
    ASSERT_EQ(gm->openMenuCount, 1);
    // Positions and the day's remaining time are taken after the menu has opened, and they must be
    // found unchanged once the frames have run.
    const Vector3 partyAt = party->transform().position(), squadAt = squad->transform().position();
    const float dayLeft = gm->InGameDayRemainingMovementSeconds();
    Frames(900);  // long enough to have caught the squad twice over
    EXPECT_FALSE(party->IsMoving());
    EXPECT_EQ(party->transform().position().x, partyAt.x);
    EXPECT_EQ(squad->transform().position().x, squadAt.x);
    EXPECT_EQ(gm->InGameDayRemainingMovementSeconds(), dayLeft);
    EXPECT_TRUE(panelRequests.empty());
    EXPECT_FALSE(screens.startPanel->IsShown());
    EXPECT_EQ(party->FollowEngagementTarget(), &squad->transform()) << "the chase waits, it is not dropped";

    // Closed: the chase goes on, and the battle opens only when the party has caught up.
    menu->HidePopup(false);
    Frames(1);
    EXPECT_TRUE(party->IsMoving());
    EXPECT_TRUE(panelRequests.empty());
    // The loop stops at the first request. The limit of 900 frames makes a chase that never
    // catches up fail in the checks below instead of hanging.
    for (int i = 0; i < 900 && panelRequests.empty(); ++i) Frames(1);
    EXPECT_GT(party->transform().position().x, partyAt.x);
    ASSERT_EQ(panelRequests.size(), 1u);
    EXPECT_EQ(panelRequests[0], "chased");
    EXPECT_TRUE(screens.startPanel->IsShown());
}

// The main menu shown over the loaded world holds the walk as a popup does.
TEST_F(AmbientSquadTest, TheMainMenuOverTheWorldHoldsTheWalk) {
    // Static so that the lambda can read it without a capture. Changing it later switches the menu
    // off without installing another function.
    static bool menuShown = true;
    MainMenuStatus::Install([] { return menuShown; });
    Walk();
    const Vector3 at = party->transform().position();
    Frames(60);
    EXPECT_FALSE(party->IsMoving());
    EXPECT_EQ(party->transform().position().y, at.y);
    menuShown = false;
    Frames(5);
    EXPECT_TRUE(party->IsMoving());
    EXPECT_NE(party->transform().position().y, at.y);
    // The installed function is reached through a static call and would otherwise still be in
    // place for the tests that follow.
    MainMenuStatus::Install(nullptr);
}

// The tutorial's scripted walks go on under its panels, as its contacts do.
TEST_F(AmbientSquadTest, TheTutorialsWalksGoOnUnderAMenu) {
    gm->isTutorial = true;
    // The count is raised by hand. With the tutorial flag off, this value would hold the party.
    gm->openMenuCount = 1;
    Walk();
    Frames(5);
    EXPECT_TRUE(party->IsMoving());
    EXPECT_LT(party->transform().position().y, -6.0f);
}

TEST_F(AmbientSquadTest, AnArmedSquadWaitsForItsOwnBattleOrARetreat) {
    AmbientSquadController* squad = MakeSquad("armed", RelationshipType::Enemy, true, 3);
    squad->TryEngageOverlappingPlayer(PartyCollider());
    ASSERT_TRUE(squad->ListenersArmed());
    GameObject* point = squad->ActiveBattlePoint();
    // Further contacts while armed open nothing; another garrison's battle end is not its own.
    flow->AbortBattleFlowWithoutResult();
    panelRequests.clear();
    squad->TryEngageOverlappingPlayer(PartyCollider());
    EXPECT_TRUE(panelRequests.empty());
    // The end of a battle is announced to every listener. A squad that did not compare ids would
    // be removed by a fight it had no part in.
    EventBusService::BattleEnd.Raise(ResultAgainst("someone-else"));
    Frames(1);
    EXPECT_TRUE(squad->ListenersArmed());
    EXPECT_EQ(squad->ActiveBattlePoint(), point);
    gm->openMenuCount = 0;  // that battle's result panel closed
    // A retreat quiets it until the party leaves its circle.
    EventBusService::PlayerChooseToRetreatFromBattle.Raise();
    flow->AbortBattleFlowWithoutResult();
    EXPECT_FALSE(squad->ListenersArmed());
    EXPECT_TRUE(squad->SuppressedUntilPlayerExits());
    Frames(1);
    EXPECT_EQ(squad->ActiveBattlePoint(), nullptr);
    squad->TryEngageOverlappingPlayer(PartyCollider());
    EXPECT_TRUE(panelRequests.empty());
    // Leaving is reported by hand, as the party was never really inside the circle. This is what
    // ends the quiet spell, and the same contact then opens a battle again.
    squad->OnTriggerExit2D(*PartyCollider());
    EXPECT_FALSE(squad->SuppressedUntilPlayerExits());
    squad->TryEngageOverlappingPlayer(PartyCollider());
    EXPECT_EQ(panelRequests.size(), 1u);
}

TEST_F(AmbientSquadTest, ThePartyWithoutUnitsIsWarnedOnEveryContactStepThatGetsThatFar) {
    // The units gate comes after attackability and the retreat's quiet spell, before the neutral rule.
    struct Case {
        const char* name;
        RelationshipType relationship;
        bool canAttack;
        bool suppressed;
        int warnings;
    };
    const Case cases[] = {{"an enemy", RelationshipType::Enemy, true, false, 2},
                          {"a neutral bumped into", RelationshipType::Neutral, true, false, 2},
                          {"may not be fought", RelationshipType::Enemy, false, false, 0},
                          {"after a retreat", RelationshipType::Enemy, true, true, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbientSquadController* squad = MakeSquad("lonely-" + std::to_string(n++), c.relationship, c.canAttack, 3);
        if (c.suppressed) {
            // Done while the party still has its five units, because an empty party could not arm
            // the squad.
            squad->TryEngageOverlappingPlayer(PartyCollider());
            squad->OnRetreatFromBattleUi();
            flow->AbortBattleFlowWithoutResult();
        }
        party->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(0));
        // Started after the arranging, so that it counts the warnings of the two contacts below
        // and nothing earlier.
        LogCapture log;
        // Entering and staying are two contact steps. A contact that gets as far as the units gate
        // warns on both, which makes 2; one stopped by an earlier gate warns on neither.
        squad->OnTriggerEnter2D(*PartyCollider());
        squad->OnTriggerStay2D(*PartyCollider());
        int warnings = 0;
        for (const LogLine& line : log.Lines())
            warnings += line.text == "AmbientSquadController: Cannot engage — player army has no units.";
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_FALSE(squad->ListenersArmed());
        party->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(5));
        Object::Destroy(squad->gameObject());
        Frames(1);
    }
}

TEST_F(AmbientSquadTest, TheIdIsSetBeforeTheGarrisonReadsItInAnyComponentOrder) {
    enum Part { Bootstrap, Id, Army, Controller };
    const std::vector<std::vector<Part>> orders = {{Bootstrap, Id, Army, Controller},
                                                   {Controller, Army, Id, Bootstrap},
                                                   {Army, Controller, Bootstrap, Id}};
    int n = 0;
    // The components are added while the object is inactive and wake together in SetActive, so the
    // outcome must not depend on which was added first.
    for (const auto& order : orders) {
        SCOPED_TRACE(n);
        const std::string id = "order-" + std::to_string(n++);
        AmbientSquadSpawnContext::EnqueueNextGarrisonId(id);
        GameObject* go = GameObject::CreateInactive("Squad");
        for (Part part : order) {
            if (part == Bootstrap) go->AddComponent<AmbientSquadGarrisonIdBootstrap>();
            // The id the object brings along. The queued one has to replace it before the garrison
            // copies it.
            if (part == Id) go->AddComponent<PersistentId>()->generatedId = "authored";
            if (part == Army) go->AddComponent<Garrison>();
            if (part == Controller) go->AddComponent<AmbientSquadController>();
        }
        // Checked right after activation, with no frame between: the id has to be in place by the
        // end of waking. Registration with the game manager is checked a frame later.
        go->SetActive(true);
        EXPECT_EQ(go->GetComponent<Garrison>()->garrisonId, id);
        EXPECT_EQ(go->GetComponent<AmbientSquadController>()->SquadGarrison(), go->GetComponent<Garrison>());
        Frames(1);
        EXPECT_EQ(gm->GetGarrison(id), go->GetComponent<Garrison>());
    }
    // An object without a persistent id spends the id: the next squad does not inherit it.
    AmbientSquadSpawnContext::EnqueueNextGarrisonId("spent");
    GameObject* go = GameObject::CreateInactive("No id");
    go->AddComponent<AmbientSquadGarrisonIdBootstrap>();
    go->SetActive(true);
    EXPECT_EQ(AmbientSquadSpawnContext::PendingCount(), 0u);
}

TEST_F(AmbientSquadTest, ATemplateWithoutAControllerIsDestroyedAndTriedAgain) {
    Spawner* spawner = AddSpawner("test.sands");
    // Stands for a prefab set up wrongly: it yields an object, but no squad that could be started.
    spawner->squadTemplate = [](Transform* parent) { return GameObject::CreateInactive("Not a squad", parent); };
    LogCapture log;
    Frames(2);
    EXPECT_EQ(spawner->ActiveSquad(), nullptr);
    EXPECT_TRUE(log.Contains("AmbientSettlementSpawner: The squad template of 'test.sands' must have an "
                             "AmbientSquadController.",
                             LogLevel::Warning));
    // Both frames queued an id for a copy that was then thrown away. Any id left over would go to
    // the next squad to wake, whoever made it.
    EXPECT_EQ(AmbientSquadSpawnContext::PendingCount(), 0u);
    EXPECT_TRUE(Engine::FindObjectsOfType<AmbientSquadController>(true).empty());
    spawner->squadTemplate = &BuildAmbientSquadTemplate;
    // One frame is enough after the repair, so a failed try starts no cooldown.
    Frames(1);
    EXPECT_NE(spawner->ActiveSquad(), nullptr);
}

TEST_F(AmbientSquadTest, ATemplateThatMakesNothingLeavesNoIdForTheNextSquad) {
    Spawner* spawner = AddSpawner("test.sands");
    spawner->squadTemplate = [](Transform*) -> GameObject* { return nullptr; };
    LogCapture log;
    spawner->TrySpawn();
    EXPECT_EQ(spawner->ActiveSquad(), nullptr);
    EXPECT_TRUE(log.Contains("AmbientSettlementSpawner: The squad template of 'test.sands' must have an "
                             "AmbientSquadController.",
                             LogLevel::Warning));
    // No object woke to take the id from the queue, so the spawner has to withdraw it itself.
    EXPECT_EQ(AmbientSquadSpawnContext::PendingCount(), 0u);
    // A scene squad woken afterwards keeps its own id instead of the lost copy's.
    GameObject* go = BuildAmbientSquadTemplate(nullptr);
    go->GetComponent<PersistentId>()->customId = GameManager::TutorialNpcGarrisonId;
    go->SetActive(true);
    EXPECT_EQ(go->GetComponent<Garrison>()->garrisonId, GameManager::TutorialNpcGarrisonId);
}

TEST_F(AmbientSquadTest, ARemovedSquadTakesItsGarrisonAndMarkerWithIt) {
    AmbientSquadController* squad = MakeSquad("removed", RelationshipType::Enemy, true, 3);
    squad->TryEngageOverlappingPlayer(PartyCollider());
    // Held as a Ref, which turns false when the object is destroyed. A raw pointer could not be
    // tested after that.
    Ref<GameObject> point = squad->ActiveBattlePoint();
    ASSERT_TRUE(point);
    ASSERT_NE(gm->GetGarrison("removed"), nullptr);
    Object::Destroy(squad->gameObject());
    Frames(1);
    EXPECT_EQ(gm->GetGarrison("removed"), nullptr);
    EXPECT_EQ(gm->garrisonSaves.Find("removed"), nullptr);
    EXPECT_FALSE(point);
    EXPECT_TRUE(Engine::FindObjectsOfType<AmbientSquadController>(true).empty());
    EXPECT_EQ(SingletonService::TryGet<PartyLabelService>()->LabelOf("removed"), nullptr);
}

TEST_F(AmbientSquadTest, APreservedSquadSurvivesTheTeardownAndIsResetToItsSceneStacks) {
    // The tutorial's squad: authored with 4 Warriors under its own id, preserved.
    GameObject* go = BuildAmbientSquadTemplate(nullptr);
    go->GetComponent<PersistentId>()->customId = GameManager::TutorialNpcGarrisonId;
    // Added before the object wakes, so that these 4 Warriors are the scene stacks a later reset
    // goes back to.
    go->GetComponent<Garrison>()->garrisonUnits.Add(Stack(UnitClass::Warrior, 4));
    go->transform().SetPosition({3, 3, 0});
    auto* squad = go->GetComponent<AmbientSquadController>();
    squad->SetPreserveDuringWorldSwitch(true);
    go->SetActive(true);
    AmbientSquadController* roamer = MakeSquad("roamer", RelationshipType::Enemy, true, 2);
    // The destination is left empty and no spawner is given: this squad stands at its point. The
    // final true keeps the preserve mark, without which the next teardown would take it.
    squad->ResetRuntimeForReuse({3, 3, 0}, {}, true, 0, 0.2f, OwnerType::None, RelationshipType::Enemy, true);
    EXPECT_EQ(go->GetComponent<Garrison>()->GetTotalUnitCount(), 4);
    // The teardown takes every squad but the preserved one.
    const std::vector<GameObject*> cleared = AmbientSquadController::SquadsToClearOnWorldTeardown();
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0], roamer->gameObject());
    // Its battle: casualties, then the end deactivates it instead of destroying it.
    squad->TryEngageOverlappingPlayer(PartyCollider());
    ASSERT_TRUE(squad->ListenersArmed());
    // One Warrior of four is left, so the count of 4 after the later reset shows that the stacks
    // were restored and not just kept.
    go->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(1));
    EventBusService::BattleEnd.Raise(ResultAgainst(GameManager::TutorialNpcGarrisonId));
    Frames(1);
    // The object must still exist, because the next run uses it again. A roaming squad would be
    // gone after this event.
    ASSERT_TRUE(Ref<GameObject>(go));
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(squad->ListenersArmed());
    EXPECT_EQ(squad->ActiveBattlePoint(), nullptr);
    // Inactive, still spared by the teardown.
    for (GameObject* other : AmbientSquadController::SquadsToClearOnWorldTeardown()) EXPECT_NE(other, go);
    // The next run: back at its point with its scene stacks, registered again, preserve kept.
    go->transform().SetPosition({50, 50, 0});
    squad->ResetRuntimeForReuse({3, 3, 0}, {}, true, 0, 0.2f, OwnerType::None, RelationshipType::Enemy, true);
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(go->transform().position().x, 3.0f);
    EXPECT_EQ(go->GetComponent<Garrison>()->GetTotalUnitCount(), 4);
    // The reset took place while the object was inactive. Activation has to register the garrison
    // again, or battles could not find it by id.
    EXPECT_EQ(gm->GetGarrison(GameManager::TutorialNpcGarrisonId), go->GetComponent<Garrison>());
    EXPECT_TRUE(squad->PreserveDuringWorldSwitch());
    EXPECT_EQ(squad->Origin(), nullptr);
    EXPECT_FALSE(squad->SuppressedUntilPlayerExits());
}

TEST_F(AmbientSquadTest, ASquadBattleLeavesNoEntryInTheGarrisonFile) {
    AmbientSquadController* squad = MakeSquad("fought", RelationshipType::Enemy, true, 3);
    squad->TryEngageOverlappingPlayer(PartyCollider());
    ASSERT_TRUE(squad->ListenersArmed());
    // The battle's casualties recorded as the battle does, then its end writes "garrisons.json".
    BattleManager::ApplyStackCasualties("fought", {{0, 1}});
    EXPECT_EQ(squad->SquadGarrison()->GetTotalUnitCount(), 2);
    bool written = false;
    // Added after the game's own listeners, so that the file is read once they have handled the
    // event.
    EventBusService::BattleEnd.Add(this, [&](const BattleResult&) {
        std::optional<std::string> text = Files::ReadText(data.File("worlds/default/garrisons.json"));
        // Kept apart from the search, because a missing file is read as empty text and would pass
        // that check without showing anything.
        written = text.has_value();
        EXPECT_EQ(text.value_or("").find("fought"), std::string::npos);
    });
    EventBusService::BattleEnd.Raise(ResultAgainst("fought"));
    EXPECT_TRUE(written);
    EXPECT_EQ(gm->garrisonSaves.Find("fought"), nullptr);
}

}  // namespace
}  // namespace vask::test
