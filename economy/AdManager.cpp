// The rewarded-ad service.
#include "economy/AdManager.h"

#include "campaign/CampaignManagerLink.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "engine/platform/Log.h"

namespace vask {

void AdManager::Awake() { SingletonService::TryRegister<AdManager>(this); }

void AdManager::Start() { EventBusService::RequestRewardedAd.Add(this, &AdManager::HandleRequestRewardedAd); }

void AdManager::OnDestroy() { EventBusService::RequestRewardedAd.Remove(this, &AdManager::HandleRequestRewardedAd); }

void AdManager::HandleRequestRewardedAd(AdReason reason, int amount) { ShowAd(reason, amount, {}, {}, true); }

void AdManager::ShowAd(AdReason reason, int amount, std::function<void()> onRewarded,
                       std::function<void()> onClosedWithoutReward, bool grantBuiltInReward) {
    if (!IsRewardedAdReady()) {
        Log::Warning("[AdManager] No rewarded ad is ready.");
        if (onClosedWithoutReward) onClosedWithoutReward();
        return;
    }
    if (grantBuiltInReward) GrantReward(reason, amount);
    if (onRewarded) onRewarded();
}

void AdManager::OpenTestSuite() {
    if (!testMode) return;
    Log::Warning("[AdManager] The ad test suite cannot open: no ad mediation service is connected.");
}

void AdManager::GrantReward(AdReason reason, int amount) {
    ICampaignManagerLink* campaign = ICampaignManagerLink::Current();
    switch (reason) {
        case AdReason::FreeGems:
            Log::Info("Granting Free Gems Reward: {}", amount);
            if (campaign) campaign->SetResourceBalance("GEM", campaign->GetResourceBalance("GEM", 0) + amount, false);
            break;
        case AdReason::FreeEnergy:
            Log::Info("Granting Free Energy Reward: {}", amount);
            if (campaign) campaign->AddEnergy(amount);  // under the cap, like every energy grant
            break;
        case AdReason::BattleTripleReward: Log::Info("Granting After Battle Multiplied Reward"); break;
        case AdReason::BAttleRecoverLossReward: Log::Info("Granting After Battle Recover Loss Reward"); break;
        case AdReason::None: Log::Warning("No reward granted because AdReason is None."); break;
        default: break;
    }
    if (EventBusService::RewardedAdSuccess.HasHandlers()) EventBusService::RewardedAdSuccess.Raise(reason);
}

}  // namespace vask
