// A small strategic world for the diplomacy suites: a campaign manager, a settlement registry of the
// test's own settlements (owner, income, position), a map holding their live controllers with city
// garrisons the test sets, and the diplomacy service's handlers registered. The campaign manager's
// stationed-garrison share is 0, so a faction's daily net income is its settlements' income.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BareSettlement.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/EventBusService.h"
#include "map/MapManager.h"
#include "strategy/CampaignArmyService.h"
#include "strategy/DiplomacyService.h"
#include "strategy/FactionAiService.h"
#include "strategy/StrategicPowerCalculator.h"

namespace vask::test {

using Relation = DiplomacyRelationState;

class StrategyWorld : public RegistryTest {
protected:
    struct Place {
        std::string id;
        OwnerType owner;
        int income;
        Vector3 at;
    };

    void SetUp() override {
        RegistryTest::SetUp();
        DiplomacyService::ResetForTests();
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        Relationships::RelationShipData::SetCurrent(Relationships::RelationShipData::LoadPackaged());
        WriteFile("worlds/default/settlement_garrison_reseed_version.json", "{\"version\":1}");
        gm = MakeGameManager();
        gm->_stationedGarrisonUpkeepMultiplier = 0;
    }
    void TearDown() override {
        DiplomacyService::ResetForTests();
        RegistryTest::TearDown();
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        CampaignLinks::Current() = CampaignLinks{};
        MapRuntimeLinks::Current() = MapRuntimeLinks{};
    }

    // Builds the registry, the map and the live settlements, each city garrison holding
    // `warriorsEach` Warriors; then loads diplomacy with its handlers.
    void Build(const std::vector<Place>& places, int warriorsEach = 10, bool withMap = true) {
        for (const Place& p : places) {
            auto d = std::make_unique<SettlementDataSO>();
            d->settlementId = p.id;
            d->ownerType = p.owner;
            d->garrison = warriorsEach;
            d->baseIncome = p.income;
            d->settlementType = SettlementData::SettlementType::Town;
            d->assetName = "Settlements/test/" + p.id;
            d->defenseStackSeeds.push_back({warriorsEach, UnitClass::Warrior, -1, -1, -1, -1});
            record._defaultSettlements.push_back(d.get());
            defs.push_back(std::move(d));
        }
        Frames(1);
        SettlementsData::SetCurrent(&record);
        // The registry varies authored incomes; the tests' economy is the one they name.
        for (const Place& p : places) State(p.id)->baseIncome = p.income;
        if (withMap) {
            map = GameObject::Create("Map")->AddComponent<MapManager>();
            for (size_t i = 0; i < places.size(); ++i) settlements[places[i].id] = SpawnBareSettlement(*defs[i], places[i].at, map);
        }
        Frames(2);
        for (auto& [id, s] : settlements) s->CityGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Warrior, warriorsEach)});
        DiplomacyService::Initialize();
        DiplomacyService::EnsureLoaded();
    }

    // Two player towns, two of Sands, one each of Centerals and Tundras, along one line.
    void BuildTowns() {
        Build({{"test.home", OwnerType::Player, 10, {0, 0, 0}},
               {"test.home2", OwnerType::Player, 10, {2, 0, 0}},
               {"test.sands", OwnerType::Sands, 10, {10, 0, 0}},
               {"test.sands2", OwnerType::Sands, 10, {12, 0, 0}},
               {"test.ctr", OwnerType::Centerals, 10, {20, 0, 0}},
               {"test.tun", OwnerType::Tundras, 10, {30, 0, 0}}});
    }

    static DiplomacySaveFile* Save() { return DiplomacyService::MutableLoadedRecord(); }
    static SettlementState* State(const std::string& id) {
        SettlementState* s = nullptr;
        SettlementsData::Current()->TryGet(id, s);
        return s;
    }
    static void SetRelation(OwnerType a, OwnerType b, Relation relation, int truceDays = 0) {
        bool created = false;
        DiplomacyPairSave& pair = DiplomacyService::GetOrCreatePair(a, b, created);
        pair.relation = relation;
        pair.truceDaysRemaining = truceDays;
    }
    static Relation RelationOf(OwnerType a, OwnerType b) { return DiplomacyService::GetRelation(a, b); }
    void SetGarrison(const std::string& id, std::vector<GarrisonUnitPtr> stacks) {
        settlements.at(id)->CityGarrison()->UpdateGarrisonUnitList(stacks);
    }
    // Warriors of `count`, as a saved roster's live stacks.
    static std::vector<GarrisonUnitPtr> Warriors(int count) { return {Stack(UnitClass::Warrior, count)}; }
    // A campaign of `power / 10` Warriors (a Warrior's price is 10) from no live source.
    static void Launch(OwnerType owner, const std::string& targetId, int warriors, int travelDays) {
        DiplomacyService::CampaignArmyService::LaunchCampaign(Save(), owner, nullptr, State(targetId), Warriors(warriors),
                                                              travelDays);
    }
    // The record's campaign and siege ids, in list order.
    static std::vector<std::string> CampaignIds() {
        std::vector<std::string> ids;
        for (const auto& c : Save()->activeCampaigns) ids.push_back(c.campaignId);
        return ids;
    }
    static int CampaignCount() { return static_cast<int>(Save()->activeCampaigns.size()); }
    static int SiegeCount() { return static_cast<int>(Save()->activeSieges.size()); }
    static void EndDay() { EventBusService::OnDayEnd.Raise(); }

    GameManager* gm = nullptr;
    MapManager* map = nullptr;
    std::vector<std::unique_ptr<SettlementDataSO>> defs;
    SettlementsData record;
    std::map<std::string, SettlementController*> settlements;
};

}  // namespace vask::test
