// The rewarded-ad service.
#include "economy/AdManager.h"

#include "campaign/CampaignManagerLink.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "engine/platform/AdMediation.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/scene/GameObject.h"

#ifndef VASK_AD_APPLICATION_KEY
// Applies only when the build defines no key of its own; the same holds for the unit id below.
#define VASK_AD_APPLICATION_KEY "0a1b2c3d4"
#endif
#ifndef VASK_AD_UNIT_ID
#define VASK_AD_UNIT_ID "vask0desktop0ads"
#endif

namespace vask {

namespace {
// Build settings of the mediation service; never logged.
constexpr const char* ApplicationKey = VASK_AD_APPLICATION_KEY;
constexpr const char* RewardedAdUnitId = VASK_AD_UNIT_ID;
constexpr const char* FallbackReasonText = "Watch";
}  // namespace

// ---- creation and start ---------------------------------------------------------------------------

void AdManager::Awake() {
    SingletonService::TryRegister<AdManager>(this);
    // The game scene holds this manager for the whole run; it is never unloaded.
    SetAdLoadingOverlay(false);
    // A shared pointer to a plain pointer: the event handlers copy the outer one, so when
    // OnDestroy sets the inner one to null, every copy sees it at once. It must exist before
    // Start, which hands it to the first handlers.
    _self = std::make_shared<AdManager*>(this);
}

void AdManager::Start() {
    // Subscribed before the service check, so requests are answered even when no service is
    // installed. _isInitialized then stays false and ShowAd refuses them with a warning.
    EventBusService::RequestRewardedAd.Add(this, &AdManager::OnRequestRewardedAd);
    _service = IAdMediation::Current();
    if (!_service) {
        Log::Warning("[Ads] No rewarded-ad mediation service is installed; no advertisement can be shown.");
        return;
    }
    // The handlers go in before Initialize, so its outcome always finds someone listening.
    _service->SetInitializationEvents({
        [self = _self] { PostToMainThread(self, [](AdManager& m) { m.SdkInitializationCompletedEvent(); }); },
        [self = _self](const std::string& error) {
            PostToMainThread(self, [error](AdManager& m) { m.SdkInitializationFailedEvent(error); });
        },
    });
    if (isTestMode) _service->SetMetaData("is_test_suite", "enable");
    _service->SetMetaData("Yandex_COPPA", "false");
    _service->SetMetaData("AdMob_TFUA", "false");
    _service->SetMetaData("AdMob_MaxContentRating", "MAX_AD_CONTENT_RATING_T");
    _service->Initialize(ApplicationKey, "");
}

void AdManager::PostToMainThread(const std::shared_ptr<AdManager*>& self, std::function<void(AdManager&)> action) {
    // Always through the dispatcher, also on the main thread, so no event runs inside a call of ours.
    // The handlers hold the token, never the manager, so one still running as the manager goes is safe.
    MainThread::Post([self, action = std::move(action)] {
        // The token is read when the action runs, not when it is posted, so a manager destroyed
        // between the two is skipped. OnDestroy clears it and the dispatcher reads it on the same
        // thread, which is why the inner pointer needs no lock.
        if (AdManager* manager = *self) action(*manager);
    });
}

// ---- initialisation -------------------------------------------------------------------------------

void AdManager::SdkInitializationCompletedEvent() {
    // The order matters: LoadRewardedAd returns early without the flag and the unit, and the
    // unit's events must be connected before the load whose result they report. If no unit comes
    // back, subscribing and loading both do nothing and ShowAd keeps refusing.
    _isInitialized = true;
    _rewardedAd = _service ? _service->CreateRewardedAd(RewardedAdUnitId) : nullptr;
    SubscribeUnitEvents();
    LoadRewardedAd();
    NotifyRewardedAdAvailabilityChanged();
    Log::Info("[Ads] The rewarded-ad service is initialised.");
}

// Ends in the state of a manager that never started: nothing is ready, ShowAd refuses, and no new
// attempt at initialising is scheduled here.
void AdManager::SdkInitializationFailedEvent(const std::string& error) {
    _isInitialized = _isLoading = _isShowing = false;
    SetAdLoadingOverlay(false);
    NotifyRewardedAdAvailabilityChanged();
    Log::Error("[Ads] The rewarded-ad service could not be initialised: {}", error);
}

void AdManager::SubscribeUnitEvents() {
    if (!_rewardedAd) return;
    RewardedAdEvents events;
    events.loaded = [self = _self] { PostToMainThread(self, [](AdManager& m) { m.RewardedOnAdLoadedEvent(); }); };
    // The message is captured by value in the posted action, because the reference is only good
    // during this call and the action runs later. The reward below is copied for the same reason.
    events.loadFailed = [self = _self](const std::string& e) {
        PostToMainThread(self, [e](AdManager& m) { m.RewardedOnAdLoadFailedEvent(e); });
    };
    events.displayed = [self = _self] { PostToMainThread(self, [](AdManager& m) { m.RewardedOnAdDisplayedEvent(); }); };
    events.displayFailed = [self = _self](const std::string& e) {
        PostToMainThread(self, [e](AdManager& m) { m.RewardedOnAdDisplayFailedEvent(e); });
    };
    events.rewarded = [self = _self](const AdNetworkReward& r) {
        PostToMainThread(self, [r](AdManager& m) { m.RewardedOnAdRewardedEvent(r); });
    };
    events.closed = [self = _self] { PostToMainThread(self, [](AdManager& m) { m.RewardedOnAdClosedEvent(); }); };
    _rewardedAd->SetEvents(std::move(events));
}

// ---- loading and showing --------------------------------------------------------------------------

bool AdManager::IsRewardedAdReady() const {
    return _isInitialized && _rewardedAd && _rewardedAd->IsAdReady() && !_isShowing;
}

void AdManager::LoadRewardedAd() {
    // These checks make the method harmless to call at any time. Initialisation, a close, a
    // display failure, the retry timer, a resume and ShowAd all call it without looking at the
    // state first, and at most one load is under way.
    if (!_isInitialized || !_rewardedAd || _isLoading || _rewardedAd->IsAdReady()) return;
    _isLoading = true;
    _rewardedAd->Load();
    NotifyRewardedAdAvailabilityChanged();
}

// Refusals come first and leave _current alone. After them the request becomes the current one,
// and only if an advertisement is ready does it also become _onScreen, the record that the unit's
// events use.
bool AdManager::ShowAd(AdReason newAdReason, int amount, std::function<void()> onRewarded,
                       std::function<void()> onClosedWithoutReward, bool grantBuiltInReward) {
    if (_isAppPaused.load()) {
        Log::Warning("Attempted to show ad while app is paused/backgrounded.");
        return false;
    }
    if (!_isInitialized || !_rewardedAd) {
        Log::Warning("Rewarded ad is not initialized yet.");
        SetAdLoadingOverlay(false);
        NotifyRewardedAdAvailabilityChanged();
        return false;
    }
    if (_isShowing) {
        Log::Warning("Rewarded ad is already showing.");
        return false;
    }
    // Held by a shared pointer so that _current and _onScreen can name the same object: a reward
    // marked through one is visible through the other.
    _current = std::make_shared<AdRequest>(
        AdRequest{newAdReason, amount, std::move(onRewarded), std::move(onClosedWithoutReward), false, grantBuiltInReward});
    if (_rewardedAd->IsAdReady()) {
        // Covers the gap between asking for the advertisement and its appearance; the displayed or
        // display-failed event takes the overlay away again.
        SetAdLoadingOverlay(true);
        // Recorded before Show, so the unit's events find their request. Example: a request for 5
        // gems is shown and closed, then one for 10 arrives before the next advertisement has
        // loaded. That one replaces _current only, so a late reward still pays 5.
        _onScreen = _current;
        _rewardedAd->Show(ResolveAdPlacement(newAdReason));
        NotifyRewardedAdAvailabilityChanged();
        return true;
    }
    Log::Warning("Rewarded ad is not ready yet. Loading... Requested reason: {}, amount: {}", AdReasonName(newAdReason),
                 amount);
    // The overlay stays until the load succeeds or fails. A finished load does not show the
    // advertisement by itself; the kept request is only readable through currentAd, and showing
    // needs another call.
    SetAdLoadingOverlay(true);
    LoadRewardedAd();
    NotifyRewardedAdAvailabilityChanged();
    return false;
}

// The sender gets no return value and no callbacks. It learns of a payout through
// RewardedAdSuccess, which GrantReward raises.
void AdManager::OnRequestRewardedAd(AdReason reason, int amount) { ShowAd(reason, amount, {}, {}, true); }

// ---- the ad unit's events -------------------------------------------------------------------------

void AdManager::RewardedOnAdLoadedEvent() {
    _isLoading = false;
    if (!_isShowing) SetAdLoadingOverlay(false);
    NotifyRewardedAdAvailabilityChanged();
    Log::Info("Rewarded ad loaded.");
}

void AdManager::RewardedOnAdLoadFailedEvent(const std::string& error) {
    _isLoading = false;
    SetAdLoadingOverlay(false);
    NotifyRewardedAdAvailabilityChanged();
    Log::Warning("Rewarded ad load failed: " + error);
    // Drops a retry that is still waiting, so failures in quick succession leave one timer rather
    // than several. A failure at second 10 is tried again at second 13. If ShowAd has started a
    // load by then, the retry finds _isLoading set and returns.
    CancelInvoke(&AdManager::LoadRewardedAd);
    // No timer is started while the application is paused; the flag hands the retry to
    // OnApplicationPause.
    if (_isAppPaused.load()) _reloadAdOnResume.store(true);
    else Invoke(&AdManager::LoadRewardedAd, LoadRetrySeconds);
}

void AdManager::RewardedOnAdDisplayedEvent() {
    _isShowing = true;
    SetAdLoadingOverlay(false);
    NotifyRewardedAdAvailabilityChanged();
    const AdRequest& shown = _onScreen ? *_onScreen : _none;
    Log::Info("Rewarded ad displayed. Current reason: {}, amount: {}", AdReasonName(shown.reason), shown.amount);
}

void AdManager::RewardedOnAdDisplayFailedEvent(const std::string& error) {
    _isLoading = _isShowing = false;
    SetAdLoadingOverlay(false);
    // Moved out before the callback runs: the record is empty from here on, so a reward event that
    // still arrives pays nothing, while the local pointer keeps the request alive until the method
    // ends.
    std::shared_ptr<AdRequest> failed = std::move(_onScreen);
    if (failed && !failed->rewardGranted && failed->onClosedWithoutReward) failed->onClosedWithoutReward();
    ResetCurrentAdState();
    NotifyRewardedAdAvailabilityChanged();
    Log::Warning("Rewarded ad display failed: " + error);
    LoadRewardedAd();
}

void AdManager::RewardedOnAdRewardedEvent(const AdNetworkReward& reward) {
    // The showing the reward came with, once: a repeated event, or one for nothing on screen, pays nothing.
    std::shared_ptr<AdRequest> shown = _onScreen;
    if (!shown || shown->rewardGranted) {
        Log::Warning("[Ads] A reward event came with no showing waiting for its reward; nothing granted.");
        return;
    }
    // Set before anything is paid, so a second reward event for this showing stops at the check
    // above, whatever the callbacks do.
    shown->rewardGranted = true;
    Log::Info("Reward received. Stored AdReason: {}, Stored Amount: {}, Network Reward Name: {}, Network Reward Amount: {}",
              AdReasonName(shown->reason), shown->amount, reward.label, reward.amount);
    // The request's own reason and amount decide the payout; the network's label and amount are
    // only logged. RewardedAdSuccess is raised inside GrantReward, so a request without the
    // built-in reward reports to its own callback alone.
    if (shown->grantBuiltInReward) GrantReward(shown->reason, shown->amount);
    if (shown->onRewarded) shown->onRewarded();
}

void AdManager::RewardedOnAdClosedEvent() {
    _isShowing = false;
    SetAdLoadingOverlay(false);
    // The request stays on screen's record after the close, so a late reward still pays it.
    std::shared_ptr<AdRequest> shown = _onScreen;
    // A caller can hear both callbacks: when the reward arrives after the close, rewardGranted is
    // still false here, so onClosedWithoutReward runs first and onRewarded follows.
    if (shown && !shown->rewardGranted && shown->onClosedWithoutReward) shown->onClosedWithoutReward();
    const AdRequest& r = shown ? *shown : _none;
    Log::Info("Rewarded ad closed. Final reason: {}, amount: {}, rewarded: {}", AdReasonName(r.reason), r.amount,
              r.rewardGranted);
    NotifyRewardedAdAvailabilityChanged();
    LoadRewardedAd();
}

// ---- rewards and texts ----------------------------------------------------------------------------

void AdManager::GrantReward(AdReason adReason, int amount) {
    ICampaignManagerLink* campaign = ICampaignManagerLink::Current();
    switch (adReason) {
        case AdReason::FreeGems:
            Log::Info("Granting Free Gems Reward: {}", amount);
            // Writes a full balance rather than a difference: with 120 gems and an amount of 30 it
            // sets 150.
            if (campaign) campaign->SetResourceBalance("GEM", campaign->GetResourceBalance("GEM", 0) + amount, false);
            break;
        case AdReason::FreeEnergy:
            Log::Info("Granting Free Energy Reward: {}", amount);
            if (campaign) campaign->AddEnergy(amount);  // under the cap, like every energy grant
            break;
        // The battle reasons credit nothing here; their payout is left to the handlers of the
        // event raised below, which receive the reason.
        case AdReason::BattleTripleReward: Log::Info("Granting After Battle Multiplied Reward"); break;
        case AdReason::BAttleRecoverLossReward: Log::Info("Granting After Battle Recover Loss Reward"); break;
        case AdReason::None: Log::Warning("No reward granted because AdReason is None."); break;
        case AdReason::UnlockWorld: break;
    }
    if (EventBusService::RewardedAdSuccess.HasHandlers()) EventBusService::RewardedAdSuccess.Raise(adReason);
}

std::string AdManager::ResolveAdReasonString(AdReason adReason) const {
    auto it = localizedAdReasons.find(adReason);
    std::string text = it != localizedAdReasons.end() ? it->second.GetLocalizedString() : fallbackString.GetLocalizedString();
    // Reached with an empty text of the reason's own. Without an entry the fallback has already
    // been asked, so the second condition avoids asking it twice.
    if (text.empty() && it != localizedAdReasons.end()) text = fallbackString.GetLocalizedString();
    return text.empty() ? FallbackReasonText : text;
}

std::string AdManager::ResolveAdPlacement(AdReason adReason) const {
    auto it = adPlacementNames.find(adReason);
    return it != adPlacementNames.end() ? it->second : std::string();
}

void AdManager::OpenTestSuite() {
    if (!isTestMode) return;
    if (!_service) {
        Log::Warning("[Ads] No rewarded-ad mediation service is installed; there is no test suite to open.");
        return;
    }
    Log::Info("[Ads] Opening the mediation service's test suite.");
    _service->LaunchTestSuite();
}

// ---- pause, focus and destruction -----------------------------------------------------------------

void AdManager::OnApplicationPause(bool paused) {
    _isAppPaused.store(paused);
    // The exchange reads and clears the flag in one step, so a load that failed during a pause is
    // repeated on the first resume and not on later ones.
    if (!paused && _reloadAdOnResume.exchange(false)) LoadRewardedAd();
}

// Focus alone never runs the deferred load; only the resume does.
void AdManager::OnApplicationFocus(bool focused) { _isAppPaused.store(!focused); }

void AdManager::OnDestroy() {
    EventBusService::RequestRewardedAd.Remove(this, &AdManager::OnRequestRewardedAd);
    // A service that went first (at shutdown) has no handlers of ours left to drop.
    if (_service && IAdMediation::Current() == _service) {
        _service->SetInitializationEvents({});
        if (_rewardedAd) _rewardedAd->SetEvents({});
    }
    if (_self) *_self = nullptr;  // what is still queued for this manager runs into nothing
    ResetCurrentAdState();
    _onScreen.reset();
    SetAdLoadingOverlay(false);
    // Buttons asked by the notice below find no ad service, and no unit of a service that may
    // already be gone at shutdown.
    _rewardedAd = nullptr;
    _isInitialized = false;
    // Withdraws the registration only if it is this manager's, so another registered instance
    // stays in place.
    if (SingletonService::Current() && SingletonService::Current()->Get<AdManager>() == this)
        SingletonService::Current()->SetManager<AdManager>(nullptr);
    NotifyRewardedAdAvailabilityChanged();
}

// Leaves _onScreen alone, because that request may still be waiting for its reward; currentAd
// falls back to the empty request.
void AdManager::ResetCurrentAdState() { _current.reset(); }

void AdManager::SetAdLoadingOverlay(bool isActive) {
    GameObject* overlay = adLoadingOverlay.get();
    // Switches only on a real change, so repeated calls do not touch the object again.
    if (overlay && overlay->activeSelf() != isActive) overlay->SetActive(isActive);
}

void AdManager::NotifyRewardedAdAvailabilityChanged() {
    if (RewardedAdAvailabilityChanged.HasHandlers()) RewardedAdAvailabilityChanged.Raise();
}

}  // namespace vask
