// The rewarded-ad service: shows an advertisement for a reason and pays its reward out on the main
// thread. Until the ad mediation stand-in is wired in, no advertisement is ever ready.
#pragma once

#include <functional>

#include "core/Event.h"
#include "core/IService.h"
#include "economy/AdReason.h"
#include "engine/scene/Component.h"

namespace vask {

class AdManager : public Component, public IService {
public:
    // Raised with the new readiness whenever it changes.
    static inline Event<bool> RewardedAdAvailabilityChanged;

    // The mediation service's test mode; the test suite opens only while it is set.
    bool testMode = false;

    bool IsRewardedAdReady() const { return _adReady; }
    // Shows an advertisement. onRewarded runs after it paid out (after the built-in reward when
    // grantBuiltInReward is set); onClosedWithoutReward when it closes early or none could be shown.
    void ShowAd(AdReason reason, int amount, std::function<void()> onRewarded,
                std::function<void()> onClosedWithoutReward, bool grantBuiltInReward);
    // The mediation service's test suite, in test mode only. No mediation service is connected yet,
    // so it opens nothing and logs that it cannot.
    void OpenTestSuite();

    // The built-in reward of a reason, then RewardedAdSuccess(reason).
    void GrantReward(AdReason reason, int amount);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void HandleRequestRewardedAd(AdReason reason, int amount);
    bool _adReady = false;
};

}  // namespace vask
