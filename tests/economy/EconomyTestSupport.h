// Shared by the economy's tests and benchmarks: the campaign manager's balances as a plain map,
// and a scene with the registry and the shop's clock for buy buttons and their cards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "campaign/CampaignManagerLink.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "economy/ShopManager.h"
#include "economy/ShopOfferProgress.h"
#include "engine/platform/AdMediation.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/StandInAdMediation.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace vask::test {

// Balances as the campaign manager keeps them; energy grants are recorded and kept under the cap.
class FakeCampaign final : public ICampaignManagerLink {
public:
    std::map<std::string, int64_t> balances;
    std::vector<int> energyGrants;
    int64_t energyCap = std::numeric_limits<int64_t>::max();

    const UnitClassSO* GetUnitClassSO(UnitClass) const override { return nullptr; }
    UnitClass GetUnitClassEnum(const UnitClassSO*) const override { return UnitClass::None; }
    int64_t GetResourceBalance(const std::string& id, int64_t fallback) const override {
        auto it = balances.find(id);
        return it == balances.end() ? fallback : it->second;
    }
    void SetResourceBalance(const std::string& id, int64_t value, bool) override { balances[id] = value; }
    void AddEnergy(int amount) override {
        energyGrants.push_back(amount);
        int64_t& energy = balances["ENERGY"];
        energy = std::min(energy + amount, std::max(energy, energyCap));
    }
};

// The world of a buy button: a fresh registry, bus and progress store, the fake balances installed
// and the shop's clock started. Tests call SetUpShop and TearDownShop around their own steps.
struct ShopTestWorld {
    FakeCampaign campaign;
    ShopManager* shop = nullptr;
    // The installed stand-in outlives the scene: the ad service still asks it when destroyed.
    std::unique_ptr<StandInAdMediation> adService;

    StandInAdMediation& InstallStandInAds(AdStandInMode mode) {
        adService = std::make_unique<StandInAdMediation>(mode, false);
        IAdMediation::Install(adService.get());
        return *adService;
    }

    void SetUpShop() {
        MainThread::BindToCurrentThread();
        EventBusService::ClearAllHandlers();
        SingletonService::Initialize();
        ShopOfferProgressStorage::ResetForTests();
        ICampaignManagerLink::SetCurrent(&campaign);
        shop = GameObject::Create("ShopManager")->AddComponent<ShopManager>();
        shop->ApplyRecord();
        Engine::StepFrames(1, 1.0f / 60);
    }
    void TearDownShop() {
        EventBusService::ClearAllHandlers();
        ICampaignManagerLink::ClearCurrent(&campaign);
        Engine::Reset();
        IAdMediation::Install(nullptr);
        adService.reset();
        MainThread::Clear();
        ShopOfferProgressStorage::ResetForTests();
        SingletonService::ResetCurrent();
    }
};

}  // namespace vask::test
