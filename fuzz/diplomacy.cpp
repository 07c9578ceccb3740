// Fuzzes the reading of "diplomacy.json": the record loaded, repaired and reconciled with the
// factions of a one-settlement map, every read of it (relations, names, snapshots, upkeep) made,
// and the record written again.
#include "campaign/GameManager.h"
#include "core/SingletonService.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "fuzz/FuzzSupport.h"
#include "strategy/DiplomacyService.h"
#include "strategy/FactionEconomyService.h"

namespace {
vask::fuzz::Sandbox* sandbox = nullptr;
}

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    vask::Engine::Reset();
    vask::SingletonService::Initialize();
    vask::GameObject* go = vask::GameObject::CreateInactive("GameManager");
    go->AddComponent<vask::GameManager>();
    go->SetActive(true);
    return 0;
}

VASK_FUZZ_INPUT {
    using vask::DiplomacyService;
    using vask::Relationships::OwnerType;
    sandbox->Clear();
    sandbox->Write("worlds/default/diplomacy.json", data, size);
    DiplomacyService::ResetForTests();
    DiplomacyService::EnsureLoaded();
    for (OwnerType a : DiplomacyService::GetActiveFactions()) {
        for (OwnerType b : vask::Relationships::AllOwnerTypes) DiplomacyService::GetRelation(a, b);
        DiplomacyService::GetCustomFactionName(a);
        vask::FactionEconomyService::CalculateSnapshot(a);
        DiplomacyService::GetActiveStrategicArmyCount(a);
    }
    DiplomacyService::GetActiveCampaignsSnapshot();
    DiplomacyService::GetActiveSiegesSnapshot();
    DiplomacyService::SetCustomFactionName(OwnerType::Sands, "Dunes");
    DiplomacyService::Save();
    return 0;
}
