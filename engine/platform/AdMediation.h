// The rewarded-ad mediation service as the game sees it: metadata flags, initialisation with the
// application key, one rewarded ad unit (load, readiness, show under a placement name, and its six
// events) and the service's test suite. Events may arrive on a thread of the service's own: a client
// posts them to the main thread (MainThread) before it touches game state. A phone build installs
// the real service's binding; the desktop installs StandInAdMediation.
#pragma once

#include <functional>
#include <string>

namespace vask {

// What the ad network reports it paid out; the game only logs it.
struct AdNetworkReward {
    std::string label;
    int amount = 0;
};

// The client's handlers; an empty slot is not called. Called on the service's thread.
struct AdInitializationEvents {
    std::function<void()> completed;
    std::function<void(const std::string& error)> failed;
};

struct RewardedAdEvents {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> loadFailed;
    std::function<void()> displayed;
    std::function<void(const std::string& error)> displayFailed;
    std::function<void(const AdNetworkReward& reward)> rewarded;
    std::function<void()> closed;
};

class IRewardedAdUnit {
public:
    virtual ~IRewardedAdUnit() = default;
    // Replaces the handlers (empty events unsubscribe); returns once no old handler still runs.
    virtual void SetEvents(RewardedAdEvents events) = 0;
    virtual void Load() = 0;
    virtual bool IsAdReady() const = 0;
    virtual void Show(const std::string& placement) = 0;
};

class IAdMediation {
public:
    virtual ~IAdMediation() = default;
    virtual void SetMetaData(const std::string& key, const std::string& value) = 0;
    virtual void SetInitializationEvents(AdInitializationEvents events) = 0;
    virtual void Initialize(const std::string& applicationKey, const std::string& userId) = 0;
    // The unit stays the service's; it lives as long as the service.
    virtual IRewardedAdUnit* CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual void LaunchTestSuite() = 0;

    // The service the game talks to; null until the app installs one.
    static IAdMediation* Current() { return _current; }
    static void Install(IAdMediation* service) { _current = service; }

private:
    static inline IAdMediation* _current = nullptr;
};

}  // namespace vask
