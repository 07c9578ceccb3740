// The shop's buttons: a daily restock heard by 10, 100 and 1,000 enabled limit blockers (each resets
// its offer's progress; the restock writes the progress file once for all of them), and the once-a-second refresh of 50
// shop cards' buy buttons (both blockers of each ask their button to refresh), with its allocations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <list>
#include <map>
#include <string>

#include "AllocationCounter.h"
#include "TempDataFolder.h"
#include "economy/EconomyTestSupport.h"
#include "campaign/CampaignManagerLink.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "economy/BuyButton.h"
#include "economy/PurchaseBlockers.h"
#include "economy/ShopElement.h"
#include "economy/ShopManager.h"
#include "economy/ShopOfferProgress.h"
#include "economy/ShopScreen.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace {

using namespace vask;

// A private data folder, a fresh scene, the registry with the shop's clock and the balances.
struct ShopWorld : test::ShopTestWorld {
    test::TempDataFolder folder;
    std::list<ShopOfferSO> offers;
    ShopWorld() {
        Log::SetConsoleLevel(LogLevel::Error);
        Engine::Reset();
        SetUpShop();
        campaign.balances = {{"GEM", 50}, {"COIN", 5000}, {"XP", 10}};
    }
    ~ShopWorld() {
        TearDownShop();
    }
    ShopOfferSO& Offer(int i) {
        ShopOfferSO& o = offers.emplace_back();
        o.offerId = "Offer_" + std::to_string(i);
        o.rewardID = "COIN";
        o.rewardAmount = 100;
        o.priceIconId = "IconGem";
        // a mix of the shop's kinds: limits, delays, several currencies, advertisements
        switch (i % 4) {
            case 0: o.priceID = "GEM", o.priceAmount = 10, o.maxPurchaseCount = 3; break;
            case 1: o.priceID = "GEM", o.priceAmount = 10, o.delayBetweenPurchases = 600LL * WallClock::TicksPerSecond; break;
            case 2:
                o.useMultipleCurrenciesAsPrice = true;
                o.currencyPrices = {ShopOfferSO::CurrencyPrice{"GEM", "", 5}, ShopOfferSO::CurrencyPrice{"XP", "", 20}};
                break;
            default: o.useRewardedAdAsPrice = true, o.adReason = AdReason::FreeGems; break;
        }
        return o;
    }
};

void BM_RestockHeardByLimitBlockers(benchmark::State& state) {
    ShopWorld world;
    int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        ShopOfferSO& o = world.Offer(i * 4);  // limited offers
        o.SetPurchasesMade(3, "");
        GameObject::Create("Blocker")->AddComponent<PurchaseLimitRefreshBuyButtonBlocker>()->offerData = &o;
    }
    Engine::StepFrames(1, 1.0f / 60);
    ShopManager* shop = SingletonService::TryGet<ShopManager>();
    for (auto _ : state) shop->DoRefresh(shop->nextRefreshUtc());
    state.counters["bytes"] = static_cast<double>(
        std::filesystem::file_size(Files::Join(world.folder.path(), ShopOfferProgressStorage::FileName)));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RestockHeardByLimitBlockers)->Arg(10)->Arg(100)->Arg(1'000)->Unit(benchmark::kMillisecond);

void BM_PerSecondRefreshOf50BuyButtons(benchmark::State& state) {
    ShopWorld world;
    std::vector<ShopElement*> cards;
    for (int i = 0; i < 50; ++i) cards.push_back(BuildShopCard(nullptr, &world.Offer(i)));
    Engine::StepFrames(1, 1.0f / 60);
    std::vector<PurchaseDelayBuyButtonBlocker*> delays;
    std::vector<PurchaseLimitRefreshBuyButtonBlocker*> limits;
    for (ShopElement* card : cards) {
        GameObject* buy = card->buyButtonController->gameObject();
        delays.push_back(buy->GetComponent<PurchaseDelayBuyButtonBlocker>());
        limits.push_back(buy->GetComponent<PurchaseLimitRefreshBuyButtonBlocker>());
    }
    auto pass = [&] {
        for (size_t i = 0; i < cards.size(); ++i) {
            delays[i]->RefreshButton();
            limits[i]->RefreshButton();
        }
    };
    pass();
    long before = bench::Allocations();
    pass();
    state.counters["allocs_per_pass"] = static_cast<double>(bench::Allocations() - before);
    for (auto _ : state) pass();
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<int64_t>(cards.size()));
}
BENCHMARK(BM_PerSecondRefreshOf50BuyButtons)->Unit(benchmark::kMicrosecond);

}  // namespace
