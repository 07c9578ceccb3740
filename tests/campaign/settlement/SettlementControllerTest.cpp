// The settlement controller: the look from the palette and the rebinding on reload, the player's
// attack (empty garrison, refusals, the engagement's ends), the day's end, and the garrison
// migrations (varied templates with the legacy preference, reseed by version, the "europe" reseed).
#include <gtest/gtest.h>

#include <functional>

#include "campaign/BattleResult.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementController.h"
#include "campaign/UnitClassSO.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "engine/physics/Colliders.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/EventData.h"

namespace vask::test {
namespace {

using Relationships::RelationShipData;

// Builds settlements from engine objects and drives their controllers through start, the party's
// contact, attack, day's end and the garrison migrations, then checks garrisons, registry states
// and marker files. SetUp prepares the shared state: migration caches cleared, a reseed version on
// disk, a campaign manager and an installed registry. A settlement's start runs in the frame after
// it is made and fills its garrisons, so tests run a frame before they read or replace units.
// Several tests loop over cases and reset the engine in each round; the registry and the files
// outlive that reset, so such rounds reload or delete what they must not inherit.
class SettlementControllerTest : public SettlementFixture {
protected:
    // The reseed decision and the migration store are static and would carry over from an earlier
    // test, so both are cleared before any settlement can start. The reseed file must also be in
    // place by then, because a settlement's start consults it.
    void SetUp() override {
        SettlementFixture::SetUp();
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        RelationShipData::SetCurrent(RelationShipData::LoadPackaged());
        // Every load in these tests counts as already reseeded unless a test says otherwise.
        WriteFile("worlds/default/settlement_garrison_reseed_version.json", "{\"version\":1}");
        // The manager must exist before an army is built, because Stack looks up each unit class
        // through it.
        gm = MakeGameManager();
        Install();
        Frames(1);
    }
    // Clears the same static caches again for whatever runs next, and wipes the preferences, since
    // an old migration flag left there could mark a garrison as migrated in another test.
    void TearDown() override {
        SettlementFixture::TearDown();
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        Prefs::DeleteAll();
    }

    // The player's army, registered under the campaign manager's player id.
    Garrison* MakePlayerArmy(int count) {
        // Registration happens in the garrison's start, so the army counts only after the caller
        // has run a frame.
        Garrison* g = MakeGarrison("Player", {Stack(UnitClass::Warrior, count)});
        return g;
    }

    // Finds the markers by the name that the fixture's battleMarkerTemplate gives them. Objects
    // already being destroyed are skipped, as they may stay in the list for a while, and so are
    // empty entries.
    static int Markers() {
        int n = 0;
        for (GameObject* go : Engine::Objects())
            if (go && !go->isDestroying() && go->name == "Battle Marker") ++n;
        return n;
    }

    // Not owned here. Engine::Reset ends the manager's life, so a test that calls it assigns a new
    // one right after.
    GameManager* gm = nullptr;
};

TEST_F(SettlementControllerTest, TintFollowsTheOwnerAndRebindsOnReload) {
    SettlementController* s = MakeSettlement("main.san_conquest");
    Frames(1);
    ASSERT_NE(s->State(), nullptr);
    const RelationShipData* palette = RelationShipData::Current();
    // The colour depends on owner and relationship together, so both are taken from the state and
    // looked up in the same palette.
    EXPECT_EQ(s->settlementVisual->color, palette->GetColor(OwnerType::Sands, s->State()->relationshipType));
    EXPECT_EQ(s->GetSettlementName(), s->State()->DisplayName());

    // The registry rebuilds its states at a reload; the controller follows the new one.
    SettlementsData::Current()->ReloadForActiveWorld();
    EXPECT_NE(s->State(), nullptr);
    // Comparing the pointers matters: a controller still holding the state from before the reload
    // would pass a mere null check.
    EXPECT_EQ(s->State(), State("main.san_conquest"));
    ConquestService::ChangeSettlementOwner("main.san_conquest", OwnerType::Player, ConquestReason::DevTools,
                                           OwnerType::None);
    // Asked for outright, so the check does not depend on when the controller would next redraw
    // itself.
    s->RefreshVisualsFromState();
    EXPECT_EQ(s->settlementVisual->color, palette->GetColor(OwnerType::Player, s->State()->relationshipType));
}

// The settlement panel as the campaign manager drives it, recording what it is asked.
class RecordingPanel : public ISettlementPanel {
public:
    // Kept in call order, so one comparison shows both what was asked of the panel and when.
    std::vector<std::string> calls;
    // A missing state is recorded as "none", so a wrong call shows up in the list instead of
    // crashing the test.
    void ShowForSettlement(SettlementState* state, Component*) override {
        calls.push_back("show " + (state ? state->settlementId : std::string("none")));
    }
    void Hide() override { calls.push_back("hide"); }
    // Left out of the record on purpose: a refresh in between must not upset the expected show and
    // hide.
    void TryRefreshForSettlement(const std::string&) override {}
};

TEST_F(SettlementControllerTest, ThePartysContactOpensAndClosesThePanelAndATapBumpsTheSprite) {
    SettlementController* s = MakeSettlement("main.san_conquest");
    Frames(1);
    RecordingPanel panel;
    gm->settlementPanel = &panel;
    GameObject* party = GameObject::Create("Party");
    // The tag is what tells the party from the stranger; both carry the same kind of collider.
    party->tag = "Player";
    auto* partyCollider = party->AddComponent<CircleCollider2D>();
    GameObject* stranger = GameObject::Create("Squad");
    auto* strangerCollider = stranger->AddComponent<CircleCollider2D>();
    // The contacts are called directly, without physics. The stranger enters before the party and
    // leaves while the party is still inside, so neither may open or close the panel.
    s->OnTriggerEnter2D(*strangerCollider);
    s->OnTriggerEnter2D(*partyCollider);
    s->OnTriggerExit2D(*strangerCollider);
    s->OnTriggerExit2D(*partyCollider);
    EXPECT_EQ(panel.calls, (std::vector<std::string>{"show main.san_conquest", "hide"}));
    // The panel is a local of this test, so the manager must let go of it before it goes out of
    // scope.
    gm->settlementPanel = nullptr;

    // Two quick taps: the second bump starts from where the sprite rests, so it never creeps up.
    Transform& visual = s->settlementVisual->transform();
    Vector3 rest = visual.localPosition();
    PointerEventData tap(nullptr);
    s->OnPointerClick(tap);
    // Three frames leave the sprite in the middle of its first bump. If the second tap took that
    // raised position as the resting one, the sprite would end too high.
    Frames(3);
    EXPECT_GT(visual.localPosition().y, rest.y);
    s->OnPointerClick(tap);
    Frames(30);
    EXPECT_NEAR(visual.localPosition().y, rest.y, 1e-4f);
}

// With no defenders there is no fight: the controller asks whether the attack is allowed, declares
// war, and raises the victory itself without opening the battle panel.
TEST_F(SettlementControllerTest, AnEmptyCityFallsAtOnceWithWarDeclaredAndTheEnergyLine) {
    MakePlayerArmy(5);
    SettlementController* s = MakeSettlement("main.san_conquest", {3, 4, 0});
    Frames(1);
    // The start has just filled the city from its template, so it is emptied only after that
    // frame.
    s->CityGarrison()->UpdateGarrisonUnitList(std::vector<GarrisonUnitPtr>{});
    ASSERT_FALSE(s->CityGarrison()->HasUnits());

    std::vector<std::string> calls;
    // The three links write into one list, so the comparison below proves that permission is asked
    // before war is declared. An entry "panel" would show that a battle was opened after all.
    CampaignLinks::Current().canPlayerStartBattleAgainst = [&](const std::string& id, std::string& reason) {
        calls.push_back("check " + id);
        reason.clear();
        return true;
    };
    CampaignLinks::Current().tryDeclarePlayerWarForGarrison = [&](const std::string& id, const std::string& reason) {
        calls.push_back("war " + id + ": " + reason);
        return true;
    };
    CampaignLinks::Current().popUpBattlePanel = [&](const std::string&) {
        calls.push_back("panel");
        return true;
    };
    std::vector<BattleResult> results;
    // Copies each result, so it can be examined after the event is over.
    EventBusService::BattleEnd.Add(this, [&](const BattleResult& r) { results.push_back(r); });

    s->ConquerSettlement();

    EXPECT_EQ(calls, (std::vector<std::string>{"check main.san_conquest.city",
                                               "war main.san_conquest.city: Player attacked empty settlement garrison"}));
    ASSERT_EQ(results.size(), 1u);
    const BattleResult& r = results[0];
    EXPECT_EQ(r.outcome, BattleOutcome::Victory);
    EXPECT_EQ(r.EnemyGarrisonId, "main.san_conquest.city");
    EXPECT_EQ(r.PlayerGarrisonId, "Player");
    EXPECT_EQ(r.WorldId, "default");
    ASSERT_EQ(r.rewards.size(), 1u);
    EXPECT_EQ(r.rewards[0].rewardType, BattleRewardType::Resource);
    EXPECT_EQ(r.rewards[0].data, "ENERGY");
    // The energy spent on the attack travels as a reward with a negative amount.
    EXPECT_EQ(r.rewards[0].amount, -1);

    EXPECT_EQ(s->State()->ownerType, OwnerType::Player);
    // The conquered city is filled again from its template. The next check rules out that both
    // sides are merely 0.
    EXPECT_EQ(s->CityGarrison()->GetTotalUnitCount(), s->State()->CityDefenseTemplateUnitCount());
    EXPECT_GT(s->CityGarrison()->GetTotalUnitCount(), 0);
    EXPECT_FALSE(s->isEngaged());
    // Gives a marker the time to appear or to finish its destruction before they are counted.
    Frames(1);
    EXPECT_EQ(Markers(), 0);
    EXPECT_EQ(EventBusService::BattleEnd.HandlerCount(), 2);  // the campaign manager's and the recorder
}

// Each case fails for one reason only: the first has no army although diplomacy agrees, the second
// has an army of 4 that diplomacy holds back. A refused attack must leave no marker and no handler
// behind.
TEST_F(SettlementControllerTest, AttackRefusalsSubscribeNothing) {
    struct Case {
        const char* name;
        int playerUnits;
        bool diplomacyAllows;
        const char* warning;
    };
    for (const Case& c : {Case{"no army", 0, true, "SettlementController: Cannot attack — player army has no units."},
                          Case{"ally", 4, false, "SettlementController: Cannot attack - Cannot attack ally faction Sands."}}) {
        Engine::Reset();
        gm = MakeGameManager();
        Frames(1);
        // With 0 units no army object is made at all, so the refusal also covers a player garrison
        // that was never registered.
        if (c.playerUnits > 0) MakePlayerArmy(c.playerUnits);
        SettlementController* s = MakeSettlement("main.san_conquest");
        Frames(1);
        CampaignLinks::Current().canPlayerStartBattleAgainst = [&](const std::string&, std::string& reason) {
            reason = c.diplomacyAllows ? "" : "Cannot attack ally faction Sands.";
            return c.diplomacyAllows;
        };
        // Counted just before the attack, because the manager has a handler of its own; only the
        // difference matters.
        int handlers = EventBusService::BattleEnd.HandlerCount();
        LogCapture log;
        s->ConquerSettlement();
        EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning)) << c.name;
        EXPECT_FALSE(s->isEngaged()) << c.name;
        EXPECT_EQ(Markers(), 0) << c.name;
        EXPECT_EQ(EventBusService::BattleEnd.HandlerCount(), handlers) << c.name;
    }
}

// Takes one attack to each of its five ends. Whatever the end, the controller must be free again
// afterwards, with its marker gone, and only the victory may change the owner.
TEST_F(SettlementControllerTest, TheEngagementEndsOnceAndOnlyAVictoryConquers) {
    enum class End { PanelRefused, NoPanel, Retreat, Defeat, Victory };
    struct Case {
        const char* name;
        End end;
        bool conquered;
    };
    // Victory stands last because it makes the city the player's. Ownership changes are saved, so
    // the reload in a later round could bring that owner back.
    for (const Case& c : {Case{"panel refused", End::PanelRefused, false}, Case{"no panel yet", End::NoPanel, false},
                          Case{"retreat", End::Retreat, false}, Case{"defeat", End::Defeat, false},
                          Case{"victory", End::Victory, true}}) {
        Engine::Reset();
        // Done before the new manager is made, since clearing afterwards would remove the
        // manager's own handlers too.
        EventBusService::ClearAllHandlers();
        SettlementsData::Current()->ReloadForActiveWorld();
        gm = MakeGameManager();
        Frames(1);
        MakePlayerArmy(6);
        SettlementController* s = MakeSettlement("main.san_conquest");
        Frames(1);
        // An empty city would fall at once and never reach the panel, so the cases below would
        // prove nothing.
        ASSERT_TRUE(s->CityGarrison()->HasUnits()) << c.name;
        // No link at all stands for a panel that does not exist yet, which differs from a link
        // that answers false.
        CampaignLinks::Current().popUpBattlePanel = nullptr;
        if (c.end != End::NoPanel)
            CampaignLinks::Current().popUpBattlePanel = [&](const std::string& id) {
                EXPECT_EQ(id, "main.san_conquest.city");
                return c.end != End::PanelRefused;
            };

        s->ConquerSettlement();
        // Only these three ends ever have an open engagement; the other two must be over when
        // ConquerSettlement returns.
        bool opened = c.end != End::PanelRefused && c.end != End::NoPanel;
        EXPECT_EQ(s->isEngaged(), opened) << c.name;
        Frames(1);
        EXPECT_EQ(Markers(), opened ? 1 : 0) << c.name;

        BattleResult result;
        // The result names this city and the active world, so that the controller can recognise
        // the battle as its own.
        result.EnemyGarrisonId = "main.san_conquest.city";
        result.WorldId = "default";
        // A retreat comes through an event of its own, and no BattleEnd for this city follows it
        // here.
        if (c.end == End::Retreat) EventBusService::PlayerChooseToRetreatFromBattle.Raise();
        result.outcome = c.end == End::Defeat ? BattleOutcome::Defeat : BattleOutcome::Victory;
        if (c.end == End::Victory || c.end == End::Defeat) EventBusService::BattleEnd.Raise(result);
        EXPECT_FALSE(s->isEngaged()) << c.name;

        // A later victory of another fight never touches a settlement whose engagement ended.
        BattleResult elsewhere;
        elsewhere.outcome = BattleOutcome::Victory;
        elsewhere.EnemyGarrisonId = "squad";
        EventBusService::BattleEnd.Raise(elsewhere);
        EXPECT_EQ(State("main.san_conquest")->ownerType, c.conquered ? OwnerType::Player : OwnerType::Sands) << c.name;
        // The marker's destruction takes effect with the frame, so it is counted after one.
        Frames(1);
        EXPECT_EQ(Markers(), 0) << c.name;
    }
}

// A computer city goes back to its full template whatever is left of it. A player's city is
// refilled only at 0 units; a single survivor keeps it at 1.
TEST_F(SettlementControllerTest, DayEndResetsComputerCitiesAndRefillsOnlyEmptyPlayerCities) {
    struct Case {
        const char* name;
        OwnerType owner;
        int unitsBefore;  // -1: half the template
        int expected;     // -1: the whole template
    };
    // The computer's case must come first: the later ones give the city to the player, and the
    // reload at the top of a round would read that saved owner.
    for (const Case& c : {Case{"computer at half strength", OwnerType::Sands, -2, -1},
                          Case{"player with one", OwnerType::Player, 1, 1},
                          Case{"player with none", OwnerType::Player, 0, -1}}) {
        Engine::Reset();
        SettlementsData::Current()->ReloadForActiveWorld();
        gm = MakeGameManager();
        Frames(1);
        SettlementController* s = MakeSettlement("main.san_conquest");
        Frames(1);
        if (c.owner == OwnerType::Player)
            ConquestService::ChangeSettlementOwner("main.san_conquest", OwnerType::Player, ConquestReason::DevTools,
                                                   OwnerType::None);
        // The controller is bound to a state of its own, so it is made to fetch the current one
        // before the day's end asks for the owner.
        s->ReloadStateFromCurrent();
        int full = s->State()->CityDefenseTemplateUnitCount();
        // With more than 1 unit in the template, half of it is at least 1 and less than the whole,
        // and a lone defender differs from a refilled city.
        ASSERT_GT(full, 1);
        // The value -2 asks for half the template, rounded down, so 9 would give 4; 0 and 1 are
        // used as they are.
        int before = c.unitsBefore == -2 ? full / 2 : c.unitsBefore;
        std::vector<GarrisonUnitPtr> stacks;
        if (before > 0) stacks.push_back(Stack(UnitClass::Warrior, before));
        s->CityGarrison()->UpdateGarrisonUnitList(stacks);

        s->ReplenishNpcCityGarrisonIfNeeded();
        // A negative expectation means the whole template, any other is the exact count.
        EXPECT_EQ(s->CityGarrison()->GetTotalUnitCount(), c.expected < 0 ? full : c.expected) << c.name;
    }
}

TEST_F(SettlementControllerTest, VariedTemplateUpgradeFollowsTheLegacySizeRule) {
    // defs: main.san_conquest has garrison 8; its template sums to the varied defence size.
    struct Case {
        const char* name;
        int units;  // 0: the state's baseGarrison
        bool reseeded;
    };
    // A garrison of 20 or 3 units, or one as large as the base garrison, is taken for an old seed
    // and replaced. One of 35 is taken for an army built up in play and stays.
    for (const Case& c : {Case{"35 units of play", 35, false}, Case{"20 units", 20, true}, Case{"3 units", 3, true},
                          Case{"the base garrison", 0, true}}) {
        Engine::Reset();
        gm = MakeGameManager();
        Frames(1);
        SettlementController* s = MakeSettlement("main.san_conquest");
        Frames(1);
        // Its first start seeded and marked the garrison; these cases are older saves.
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        // Both the cache and the file have to go, as either would still say that this garrison is
        // migrated.
        Files::Delete(data.File("worlds/default/settlement_variety_migrations.json"));
        int units = c.units == 0 ? s->State()->baseGarrison : c.units;
        // If the template also came to 35, a replaced garrison and an untouched one would have the
        // same count.
        if (units > 20) ASSERT_NE(units, s->State()->CityDefenseTemplateUnitCount());
        s->CityGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Archer, units)});

        s->TryUpgradeNpcGarrisonsToVariedTemplate();
        int after = s->CityGarrison()->GetTotalUnitCount();
        EXPECT_EQ(after, c.reseeded ? s->State()->CityDefenseTemplateUnitCount() : units) << c.name;
        // A garrison that was left alone is not marked either, so the mark tells exactly which
        // ones were replaced.
        EXPECT_EQ(SettlementController::SettlementVarietyMigrationStore::IsMigrated("main.san_conquest.city"),
                  c.reseeded)
            << c.name;
    }
}

TEST_F(SettlementControllerTest, ALegacyPreferenceFlagMovesIntoTheStoreOnlyOnceWritten) {
    using Store = SettlementController::SettlementVarietyMigrationStore;
    // The old flag's name is a fixed prefix followed by the garrison id.
    const std::string key = "Vask_SettlementEconomyVariety_v1_main.tun_skaly.city";

    // While a restart clears the data nothing is written, so the old flag must stay.
    Prefs::SetInt(key, 1);
    Prefs::SetInt("ClearDataInProgress", 1);
    EXPECT_TRUE(Store::IsMigrated("main.tun_skaly.city"));
    EXPECT_TRUE(Prefs::HasKey(key));
    // Marking cannot reach the file either while the data is being cleared, so the flag is still
    // the only lasting record.
    Store::MarkMigrated("main.tun_skaly.city");
    EXPECT_TRUE(Prefs::HasKey(key));

    Prefs::SetInt("ClearDataInProgress", 0);
    // Forgets the answer held in memory, so the next question has to go back to the flag and can
    // now write the store.
    Store::ResetCache();
    EXPECT_TRUE(Store::IsMigrated("main.tun_skaly.city"));
    // The flag may go only because the store's file now holds the id, as the next checks confirm.
    EXPECT_FALSE(Prefs::HasKey(key));
    auto j = ReadJson("worlds/default/settlement_variety_migrations.json");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["migratedGarrisonIds"], Json::array({"main.tun_skaly.city"}));

    // The store follows the active world's folder.
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    // The cache is not reset here: the store itself has to notice that the active world has
    // changed.
    EXPECT_FALSE(Store::IsMigrated("main.tun_skaly.city"));
    // An empty id never counts as migrated.
    EXPECT_FALSE(Store::IsMigrated(""));
}

// The decision to reseed is taken once per load and shared. The first settlement to start must not
// turn it off for the second by recording version 1.
TEST_F(SettlementControllerTest, ReseedByVersionRunsOncePerLoadForEverySettlementOfIt) {
    // Takes away the version that SetUp wrote, so this load looks older than the templates. The
    // decision is static and must be forgotten as well.
    Files::Delete(data.File("worlds/default/settlement_garrison_reseed_version.json"));
    SettlementController::ResetGarrisonReseedDecision();
    // Saved garrisons from before the templates: tiny armies of the wrong class.
    for (const char* id : {"main.san_conquest", "main.tun_skaly"}) {
        GarrisonUnitSave stack;
        stack.unitCount = 2;
        stack.unitClassName = static_cast<int>(UnitClass::Archer);
        GarrisonSave save;
        save.garrisonUnitsSave = std::vector<GarrisonUnitSave>{stack};
        // Stored with the manager before the settlements exist, so that their garrisons find these
        // saves when they start.
        gm->SetSaveGarrisonData(std::string(id) + ".city", save);
        gm->SetSaveGarrisonData(std::string(id) + ".merc", save);
    }
    SettlementController* a = MakeSettlement("main.san_conquest");
    SettlementController* b = MakeSettlement("main.tun_skaly");
    Frames(1);
    for (SettlementController* s : {a, b}) {
        EXPECT_EQ(s->CityGarrison()->GetTotalUnitCount(), s->State()->CityDefenseTemplateUnitCount()) << s->SettlementId();
        EXPECT_EQ(s->MercGarrison()->GetTotalUnitCount(), s->State()->MercRecruitTemplateUnitCount()) << s->SettlementId();
    }
    auto j = ReadJson("worlds/default/settlement_garrison_reseed_version.json");
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["version"], 1);

    // The next load reads version 1 and leaves the garrisons alone.
    SettlementController::ResetGarrisonReseedDecision();
    a->CityGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Archer, 2)});
    // Called directly, since the settlement has already started. The 2 Archers must survive,
    // because the file now says version 1.
    a->ReseedSettlementGarrisonsIfVersionRequiresIt();
    EXPECT_EQ(a->CityGarrison()->GetTotalUnitCount(), 2);
}

// Reads a file late in every frame, after that frame's starts.
struct LateFileProbe : Component {
    std::string path;
    // What the file held at the latest LateUpdate, or nothing if it did not exist then.
    std::optional<std::string> seen;
    void LateUpdate() override { seen = Files::ReadText(path); }
};

// A world's settlements all start in one frame; the markers they leave are written once, at that
// frame's end, with what every start added (and an old preference flag goes only after that write).
TEST_F(SettlementControllerTest, SettlementStartsOfOneFrameWriteTheMarkersOnceAtItsEnd) {
    const std::string variety = "worlds/default/settlement_variety_migrations.json";
    const std::string reseed = "worlds/default/settlement_garrison_reseed_version.json";
    const std::string legacyKey = "Vask_SettlementEconomyVariety_v1_main.tun_skaly.merc";
    Files::Delete(data.File(variety));
    Files::Delete(data.File(reseed));
    SettlementController::ResetGarrisonReseedDecision();
    // Tun Skaly's mercenaries are known as migrated only through this old flag, which must end up
    // in the same single write.
    Prefs::SetInt(legacyKey, 1);
    // The probe must be alive in the frame in which the settlements start, so it is made before
    // that frame runs.
    auto* probe = GameObject::Create("Probe")->AddComponent<LateFileProbe>();
    probe->path = data.File(variety);
    SettlementController* a = MakeSettlement("main.san_conquest");
    SettlementController* b = MakeSettlement("main.tun_skaly");
    Frames(1);
    // Nothing was there when LateUpdate ran, yet the file exists after the frame, so it was
    // written between the two.
    EXPECT_FALSE(probe->seen) << "written during the frame";
    EXPECT_FALSE(Prefs::HasKey(legacyKey));
    auto j = ReadJson(variety);
    ASSERT_TRUE(j);
    // All four garrisons stand in one file, including the one that came from the old flag.
    EXPECT_EQ((*j)["migratedGarrisonIds"],
              Json::array({"main.san_conquest.city", "main.san_conquest.merc", "main.tun_skaly.city", "main.tun_skaly.merc"}));
    auto version = ReadJson(reseed);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->dump(), R"({"version":1})");
    for (SettlementController* s : {a, b})
        EXPECT_EQ(s->CityGarrison()->GetTotalUnitCount(), s->State()->CityDefenseTemplateUnitCount()) << s->SettlementId();

    // A mark made outside a start is written at once, as before.
    Files::Delete(data.File(variety));
    SettlementController::SettlementVarietyMigrationStore::MarkMigrated("main.other.city");
    j = ReadJson(variety);
    ASSERT_TRUE(j);
    // The file was deleted but the four earlier marks are still in memory, so writing the new one
    // restores them: 4 and 1 make 5.
    EXPECT_EQ((*j)["migratedGarrisonIds"].size(), 5u);
}

TEST_F(SettlementControllerTest, TheEuropeReseedRunsOnceAndRecordsItsCounts) {
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    // Says that this world is already reseeded by version, so the garrisons checked below can only
    // be changed by the "europe" migration.
    WriteFile("worlds/europe/settlement_garrison_reseed_version.json", "{\"version\":1}");
    SettlementsData::Current()->ReloadForActiveWorld();
    SettlementController* a = MakeSettlement("main.san_conquest");
    SettlementController* b = MakeSettlement("main.tun_skaly");
    Frames(1);
    ConquestService::ChangeSettlementOwner("main.tun_skaly", OwnerType::Player, ConquestReason::DevTools, OwnerType::None);
    // Both controllers fetch their states again, so the migration sees Tun Skaly as the player's.
    b->ReloadStateFromCurrent();
    a->ReloadStateFromCurrent();
    for (SettlementController* s : {a, b}) {
        // One Archer each is a count that clearly differs from a filled template.
        s->CityGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Archer, 1)});
        s->MercGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Archer, 1)});
    }
    std::vector<Ref<SettlementController>> list{a, b};

    EuropeSettlementGarrisonSeedMigration::RunIfNeeded("default", &list);  // another world: nothing
    EXPECT_EQ(a->CityGarrison()->GetTotalUnitCount(), 1);

    LogCapture log;
    // The world id is matched without regard to case or outer spaces.
    EuropeSettlementGarrisonSeedMigration::RunIfNeeded(" Europe ", &list);
    EXPECT_EQ(a->CityGarrison()->GetTotalUnitCount(), a->State()->CityDefenseTemplateUnitCount());
    EXPECT_EQ(b->CityGarrison()->GetTotalUnitCount(), 1);  // the player's city stays
    // San Conquest's city is the only one reseeded, but the mercenaries of both settlements are,
    // the player's included: City=1, Merc=2.
    EXPECT_TRUE(log.Contains("EuropeSettlementGarrisonSeedMigration: migrated Europe garrison templates. City=1, Merc=2."));
    auto j = ReadJson("worlds/europe/europe_defense_stack_seeds_v1.json");
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), R"({"migrated":true,"cityGarrisonsReseeded":1,"mercGarrisonsReseeded":2})");

    a->CityGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Archer, 1)});
    EuropeSettlementGarrisonSeedMigration::RunIfNeeded("europe", &list);
    // The first run left its record, so the second leaves the single Archer alone.
    EXPECT_EQ(a->CityGarrison()->GetTotalUnitCount(), 1);
}

// Runs the same steps over two marker files: with only the root file present, a read copies it
// into the default world, and a second read finds the copy and reports nothing.
TEST_F(SettlementControllerTest, LegacyRootMarkersAreCopiedIntoTheDefaultWorldOnce) {
    struct Case {
        const char* name;
        const char* root;
        const char* world;
        const char* log;
        // The read that sets off the copying, different for each of the two files.
        std::function<void()> read;
    };
    for (const Case& c :
         {Case{"reseed version", "settlement_garrison_reseed_version.json",
               "worlds/default/settlement_garrison_reseed_version.json",
               "Migrated legacy settlement garrison reseed version into default world state.",
               [] { SettlementController::LoadSettlementGarrisonReseedVersion(); }},
          Case{"variety store", "settlement_variety_migrations.json", "worlds/default/settlement_variety_migrations.json",
               "Migrated legacy settlement variety migration state into default world state.", [] {
                   // Without the reset the store could answer from memory and would not look at
                   // the files.
                   SettlementController::SettlementVarietyMigrationStore::ResetCache();
                   SettlementController::SettlementVarietyMigrationStore::EnsureLoaded();
               }}}) {
        // Written in the compact form that dump() gives, so the copy can be compared as plain
        // text.
        const std::string text = std::string(c.name) == "reseed version" ? R"({"version":1})"
                                                                        : R"({"migratedGarrisonIds":["main.a.city"]})";
        // SetUp has already written one of these, and an existing world file would leave nothing
        // to migrate.
        Files::Delete(data.File(c.world));
        WriteFile(c.root, text);
        // Whatever world is active, the old root file belongs to the default world.
        WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
        LogCapture log;
        c.read();
        EXPECT_TRUE(log.Contains(c.log, LogLevel::Info)) << c.name;
        auto copied = ReadJson(c.world);
        ASSERT_TRUE(copied) << c.name;
        EXPECT_EQ(copied->dump(), text) << c.name;
        EXPECT_TRUE(Files::Exists(data.File(c.root))) << c.name << ": the root file stays";
        log.Clear();
        c.read();
        EXPECT_FALSE(log.Contains(c.log)) << c.name << ": copied once";
        WorldSaveContext::Reset();
    }
    WorldSaveContext::Reset();
    // The store was last read with "europe" active. Back in the default world it has to find the
    // id in the copied file.
    EXPECT_TRUE(SettlementController::SettlementVarietyMigrationStore::IsMigrated("main.a.city"));
}

TEST_F(SettlementControllerTest, UpkeepSumsEachStacksCostTimesItsCount) {
    // No garrison means no upkeep, and a null pointer is a valid argument.
    EXPECT_EQ(SettlementController::CalculateGarrisonUpkeep(nullptr), 0.0f);
    Garrison* g = MakeGarrison("upkeep", {Stack(UnitClass::Warrior, 3), Stack(UnitClass::Archer, 2)});
    float expected = 0;
    // Taken from the classes' own cost per unit, so the test holds when the prices change; only
    // the multiplying and adding are checked.
    for (const auto& stack : g->garrisonUnits)
        expected += stack->unitClass->CoinConsumptionPerUnit(*stack) * static_cast<float>(stack->unitCount);
    // Guards against prices of 0, with which the comparison would pass without proving anything.
    EXPECT_GT(expected, 0.0f);
    EXPECT_FLOAT_EQ(SettlementController::CalculateGarrisonUpkeep(g), expected);
    // A stack without a class costs nothing.
    auto classless = std::make_shared<GarrisonUnit>();
    classless->unitCount = 9;
    g->garrisonUnits.Add(classless);
    // The 9 units without a class leave the sum as it was, and they do not stop the other stacks
    // from being counted.
    EXPECT_FLOAT_EQ(SettlementController::CalculateGarrisonUpkeep(g), expected);
}

}  // namespace
}  // namespace vask::test
