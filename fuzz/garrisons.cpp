// Fuzzes the reading of "garrisons.json": as the default world's file and as the root file from
// before worlds existed (its legacy-id repair and copy), then every saved army loaded into a live
// garrison, recorded back and the table written again.
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "core/PersistentId.h"
#include "core/SingletonService.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "fuzz/FuzzSupport.h"

namespace {
vask::fuzz::Sandbox* sandbox = nullptr;
vask::GameManager* manager = nullptr;
vask::Garrison* garrison = nullptr;

void LoadEverySavedArmy() {
    manager->LoadGarrisonData();
    std::vector<std::string> ids;
    for (const auto& entry : manager->garrisonSaves.Entries()) ids.push_back(entry.first);
    for (const std::string& id : ids) {
        std::vector<vask::GarrisonUnitSave>* saved = manager->GetGarrisonSaveData(id);
        if (!saved) continue;
        vask::GarrisonSave save;
        save.garrisonUnitsSave = *saved;
        garrison->garrisonId = id;
        garrison->LoadFromSave(&save);
        garrison->GetTotalUnitCount();
        garrison->RemoveUnitsFromArmy(3);
        garrison->SaveData();
    }
    manager->SaveGarrionData();
}
}  // namespace

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    vask::Engine::Reset();
    vask::SingletonService::Initialize();
    vask::GameObject* go = vask::GameObject::CreateInactive("GameManager");
    manager = go->AddComponent<vask::GameManager>();
    go->SetActive(true);
    vask::GameObject* army = vask::GameObject::CreateInactive("Garrison");
    army->AddComponent<vask::PersistentId>()->generatedId = "Player";
    garrison = army->AddComponent<vask::Garrison>();
    army->SetActive(true);
    return 0;
}

VASK_FUZZ_INPUT {
    sandbox->Clear();
    sandbox->Write(vask::GameManager::GetDefaultWorldGarrisonSaveFile(), data, size);
    LoadEverySavedArmy();
    sandbox->Clear();
    sandbox->Write(vask::GameManager::LegacyGarrisonSaveFile, data, size);
    LoadEverySavedArmy();
    return 0;
}
