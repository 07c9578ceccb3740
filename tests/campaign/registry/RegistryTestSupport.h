// The registry suites' fixture: a fresh engine, data folder and service registry, no bus handlers,
// the default world active, and helpers that build a campaign manager, garrisons and settlement
// definitions the way the game scene would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementDataSO.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/PersistentId.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"

namespace vask::test {

using Relationships::OwnerType;
using Relationships::RelationshipType;
using SettlementData::SettlementDataSO;
using SettlementData::SettlementsData;
using SettlementData::SettlementState;

class RegistryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetClassWideState();
        SingletonService::Initialize();
    }
    void TearDown() override {
        EngineTest::TearDown();
        ResetClassWideState();
    }
    static void ResetClassWideState() {
        EventBusService::ClearAllHandlers();
        SingletonService::ResetCurrent();
        WorldSaveContext::Reset();
        SettlementsData::ResetCurrent();
        CampaignLinks::Current() = CampaignLinks{};
    }

    // The campaign manager as the game scene makes it; Start runs on the next frame.
    GameManager* MakeGameManager() {
        GameObject* go = GameObject::CreateInactive("GameManager");
        auto* gm = go->AddComponent<GameManager>();
        go->SetActive(true);
        return gm;
    }

    // A garrison object with a stable id; Start (registration and load) runs on the next frame.
    Garrison* MakeGarrison(const std::string& id, std::vector<GarrisonUnitPtr> stacks = {}, Transform* parent = nullptr) {
        GameObject* go = GameObject::CreateInactive("Garrison " + id, parent);
        go->AddComponent<PersistentId>()->generatedId = id;
        auto* g = go->AddComponent<Garrison>();
        for (auto& s : stacks) g->garrisonUnits.Add(s);
        go->SetActive(true);
        return g;
    }

    static const UnitClassSO* ClassOf(UnitClass c) { return GameManager::Current()->GetUnitClassSO(c); }

    // A stack of a registered class with the given leading upgrade slots.
    static GarrisonUnitPtr Stack(UnitClass c, int count, std::vector<int> leading = {}) {
        auto u = std::make_shared<GarrisonUnit>();
        u->unitCount = count;
        u->unitClassEnum = c;
        u->unitClass = GameManager::Current() ? ClassOf(c) : nullptr;
        for (size_t i = 0; i < leading.size(); ++i) (*u->unitUpgrades)[i] = leading[i];
        return u;
    }

    // Class and count of each stack, e.g. "Warrior 3, Archer 4".
    static std::string Describe(const Garrison& g) {
        std::string out;
        for (const auto& u : g.garrisonUnits) {
            if (!out.empty()) out += ", ";
            out += u ? std::string(UnitClassName(u->unitClassEnum)) + " " + std::to_string(u->unitCount) : "null";
        }
        return out;
    }

    std::optional<Json> ReadJson(const std::string& relative) const {
        auto text = Files::ReadText(data.File(relative));
        if (!text) return std::nullopt;
        return Json::parse(*text, nullptr, false);
    }
    void WriteFile(const std::string& relative, const std::string& text) const {
        ASSERT_TRUE(Files::WriteText(data.File(relative), text));
    }
};

// Three settlements of the default world, known to old saves by their legacy numbers:
// main.ctr_beliza (39, Centerals), main.san_conquest (1, Sands), main.tun_skaly (11, Tundras).
class SettlementFixture : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        defs.push_back(Def("main.ctr_beliza", SettlementData::SettlementName::CtrBeliza, OwnerType::Centerals, 6, 14));
        defs.push_back(Def("main.san_conquest", SettlementData::SettlementName::SanConquest, OwnerType::Sands, 8, 20));
        defs.push_back(Def("main.tun_skaly", SettlementData::SettlementName::TunSkaly, OwnerType::Tundras, 5, 10));
        for (auto& d : defs) record._defaultSettlements.push_back(d.get());
    }

    static std::unique_ptr<SettlementDataSO> Def(const std::string& id, SettlementData::SettlementName legacy,
                                                 OwnerType owner, int garrison, int income) {
        auto d = std::make_unique<SettlementDataSO>();
        d->settlementId = id;
        d->settlementName = legacy;
        d->ownerType = owner;
        d->garrison = garrison;
        d->baseIncome = income;
        d->settlementType = SettlementData::SettlementType::Town;
        d->assetName = "Settlements/test/" + id;
        d->defenseStackSeeds.push_back({garrison, UnitClass::Warrior, -1, -1, -1, -1});
        return d;
    }

    // A settlement as the map spawns it: city garrison on its object, mercenaries on a child.
    SettlementController* MakeSettlement(const std::string& id, Vector3 at = {}) {
        const SettlementDataSO* def = nullptr;
        for (auto& d : defs)
            if (d->settlementId == id) def = d.get();
        GameObject* go = GameObject::CreateInactive(id);
        go->transform().SetPosition(at);
        go->AddComponent<Garrison>();
        GameObject* mercObject = GameObject::Create("Mercenaries", &go->transform());
        auto* merc = mercObject->AddComponent<Garrison>();
        GameObject* visual = GameObject::Create("Visual", &go->transform());
        auto* sprite = visual->AddComponent<SpriteRenderer>();
        auto* controller = go->AddComponent<SettlementController>();
        controller->_mercGarrison = merc;
        controller->settlementVisual = sprite;
        controller->battleMarkerTemplate = [](Transform* parent) { return GameObject::Create("Battle Marker", parent); };
        controller->ConfigureRuntime(def, id + ".city", id + ".merc");
        go->SetActive(true);
        return controller;
    }

    SettlementsData* Install() {
        SettlementsData::SetCurrent(&record);
        return SettlementsData::Current();
    }
    SettlementState* State(const std::string& id) {
        SettlementState* s = nullptr;
        SettlementsData::Current()->TryGet(id, s);
        return s;
    }

    std::vector<std::unique_ptr<SettlementDataSO>> defs;
    SettlementsData record;
};

}  // namespace vask::test
