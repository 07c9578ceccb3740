// The two currency cache targets share this: the input is written as one cache file, then the
// start-up restore runs (with the split of the root file from before worlds existed), the scene's
// defaults and start values are applied, and both files are written again.
#pragma once

#include "campaign/GameManager.h"
#include "core/SingletonService.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "fuzz/FuzzSupport.h"

namespace vask::fuzz {

class CurrencyCacheFuzz {
public:
    CurrencyCacheFuzz() {
        Engine::Reset();
        SingletonService::Initialize();
        GameObject* go = GameObject::CreateInactive("GameManager");
        _manager = go->AddComponent<GameManager>();
        _manager->_balances = {{"COIN", 200}, {"FOOD", 80}, {"GEM", 30}};
        go->SetActive(true);
    }

    void Run(const std::string& file, const uint8_t* data, size_t size) {
        _sandbox.Clear();
        _sandbox.Write(file, data, size);
        _manager->CacheRestore(true);
        _manager->ApplyInspectorBalancesAfterCacheRestore();
        _manager->SeedEnergyToMaxOnFirstRun();
        for (const char* id : {"COIN", "FOOD", "GEM", "ENERGY", "XP"}) _manager->GetResourceBalance(id, -1);
        _manager->ResourceSave(false);
        _manager->CacheRestore(true);
    }

private:
    Sandbox _sandbox;
    GameManager* _manager = nullptr;
};

}  // namespace vask::fuzz
