// The rewarded-ad service: the game's one gateway to rewarded advertisements over the installed
// mediation service (IAdMediation). It initialises the service, keeps one advertisement loaded,
// shows one on request with a reason and an amount, pays the built-in rewards of FreeGems and
// FreeEnergy and raises RewardedAdSuccess after every paid-out advertisement.
//
// The service's events may come on a thread of its own; each is posted to the main thread
// (MainThread) before it touches anything, so every state change, callback and reward happens there.
// A reward belongs to the showing it came with: the request that was put on screen is paid at most
// once, also when its reward arrives after its close or after a newer request that was not shown.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/Event.h"
#include "core/IService.h"
#include "economy/AdReason.h"
#include "engine/locale/LocalizedString.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class GameObject;
class IAdMediation;
class IRewardedAdUnit;
struct AdNetworkReward;

class AdManager : public Component, public IService {
public:
    // Seconds before a failed load is tried again.
    static constexpr float LoadRetrySeconds = 3.0f;

    // Raised whenever readiness may have changed; buttons ask IsRewardedAdReady again.
    static inline Event<> RewardedAdAvailabilityChanged;

    // Scene settings.
    bool isTestMode = true;              // the mediation service's test suite may open
    Ref<GameObject> adLoadingOverlay;    // blocks taps while an advertisement loads or starts; may be absent
    LocalizedString fallbackString;      // the reason text of a reason without its own
    std::map<AdReason, LocalizedString> localizedAdReasons;
    std::map<AdReason, std::string> adPlacementNames;

    // One request: what to grant and whom to tell.
    struct AdRequest {
        AdReason reason = AdReason::None;
        int amount = 0;
        std::function<void()> onRewarded, onClosedWithoutReward;
        bool rewardGranted = false;
        bool grantBuiltInReward = true;
    };

    bool IsRewardedAdReady() const;
    // True when an advertisement went on screen. A refusal (paused, not initialised, already
    // showing, not loaded yet) calls neither callback; a request that is only loading is kept, and
    // the player asks again once the advertisement is ready.
    bool ShowAd(AdReason newAdReason, int amount, std::function<void()> onRewarded,
                std::function<void()> onClosedWithoutReward, bool grantBuiltInReward);
    // The reason's localised text, else the fallback's ("Watch" when both are empty).
    std::string ResolveAdReasonString(AdReason adReason) const;
    // The reason's placement name, else "".
    std::string ResolveAdPlacement(AdReason adReason) const;
    void OpenTestSuite();

    // The built-in reward of a reason, then RewardedAdSuccess(reason).
    void GrantReward(AdReason adReason, int amount);
    void LoadRewardedAd();

    // State, for buttons and tests.
    bool isInitialized() const { return _isInitialized; }
    bool isLoading() const { return _isLoading; }
    bool isShowing() const { return _isShowing; }
    // The latest accepted request (the current ad state); the one on screen may be older.
    const AdRequest& currentAd() const { return _current ? *_current : _none; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    // Runs action on the main thread at the next dispatch, unless this manager is gone by then.
    static void PostToMainThread(const std::shared_ptr<AdManager*>& self, std::function<void(AdManager&)> action);
    void SubscribeUnitEvents();
    void SdkInitializationCompletedEvent();
    void SdkInitializationFailedEvent(const std::string& error);
    void RewardedOnAdLoadedEvent();
    void RewardedOnAdLoadFailedEvent(const std::string& error);
    void RewardedOnAdDisplayedEvent();
    void RewardedOnAdDisplayFailedEvent(const std::string& error);
    void RewardedOnAdRewardedEvent(const AdNetworkReward& reward);
    void RewardedOnAdClosedEvent();
    void OnRequestRewardedAd(AdReason reason, int amount);
    void ResetCurrentAdState();
    void SetAdLoadingOverlay(bool isActive);
    void NotifyRewardedAdAvailabilityChanged();

    IAdMediation* _service = nullptr;  // the one installed when started
    IRewardedAdUnit* _rewardedAd = nullptr;
    bool _isInitialized = false, _isLoading = false, _isShowing = false;
    std::shared_ptr<AdRequest> _current;   // the current ad state
    std::shared_ptr<AdRequest> _onScreen;  // the request last put on screen; its events pay it
    AdRequest _none;
    // Read by posted actions on the main thread; cleared when this manager goes.
    std::shared_ptr<AdManager*> _self;
    std::atomic<bool> _isAppPaused{false}, _reloadAdOnResume{false};
};

}  // namespace vask
