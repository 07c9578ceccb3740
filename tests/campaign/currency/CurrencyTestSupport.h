// The currency suites' fixture: the registry fixture plus a campaign manager made with the values a
// scene would give it, started and stopped like a run of the game, and readers of the two cache
// files. The packaged start configurations are the real ones: the profile starts with 30 GEM and 7
// ENERGY, the world "default" with 200 COIN and 80 FOOD, "europe" with 400 COIN, 150 FOOD, 40 XP.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/CurrencyIds.h"
#include "campaign/registry/RegistryTestSupport.h"

namespace vask::test {

class CurrencyTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        CurrencyIds::ClearCaches();
    }
    void TearDown() override {
        RegistryTest::TearDown();
        CurrencyIds::ClearCaches();
    }

    // One run's campaign manager: `scene` sets fields before it is created; Start runs at once.
    GameManager* StartRun(const std::function<void(GameManager&)>& scene = {}) {
        GameObject* go = GameObject::CreateInactive("GameManager");
        auto* gm = go->AddComponent<GameManager>();
        if (scene) scene(*gm);
        go->SetActive(true);
        Frames(1);
        return gm;
    }
    // Quits as the app does and removes the manager, so the next StartRun is a new run.
    void EndRun(GameManager* gm) {
        Engine::SendApplicationQuit();
        Object::Destroy(gm->gameObject());
        Frames(1);
    }

    Json ProfileFile() const { return ReadJson("currency_global_cache.json").value_or(Json()); }
    Json WorldFile(const std::string& world = "default") const {
        return ReadJson("worlds/" + world + "/currency_cache.json").value_or(Json());
    }
    // A cache file's text: balances and metadata as given.
    static std::string CacheText(const std::string& balances, const std::string& metadata = "{}") {
        return R"({"balances":)" + balances + R"(,"metadata":)" + metadata + "}";
    }

    // Every OnBalanceChanged while it lives, as "ID old->new".
    struct BalanceEvents {
        std::vector<std::string> seen;
        BalanceEvents() {
            EventBusService::OnBalanceChanged.Add(this, [this](const std::string& id, int64_t o, int64_t n) {
                seen.push_back(id + " " + std::to_string(o) + "->" + std::to_string(n));
            });
        }
        ~BalanceEvents() { EventBusService::OnBalanceChanged.Remove(this); }
    };
};

}  // namespace vask::test
