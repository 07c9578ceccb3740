// The desktop's rewarded-ad mediation service. It initialises and loads after about a second; what
// a show does depends on the mode (--ads MODE):
//   card          a full-screen advertisement card (the presenter draws it): watched to the end of its
//                 countdown it sends rewarded, then closed; closed early it sends only closed
//   reward        displayed, rewarded, closed, a frame apart (no card; the default headless)
//   close         displayed, closed
//   late-reward   displayed, closed, then rewarded
//   double-reward displayed, rewarded, rewarded, closed
//   fail-load     every load fails; fail-display every show fails; fail-init the initialisation fails
// Events come from the frame loop's thread, or from a worker thread of its own when threaded, as a
// real service may send them. It records metadata, loads, placements and test-suite launches for
// tests, and checks the key and unit id formats without ever logging them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/AdMediation.h"
#include "engine/scene/Engine.h"

namespace vask {

enum class AdStandInMode { Card, Reward, Close, LateReward, DoubleReward, FailLoad, FailDisplay, FailInit };

std::optional<AdStandInMode> ParseAdStandInMode(std::string_view name);
const char* AdStandInModeNames();  // "card, reward, ..." for the usage text

class StandInAdMediation final : public IAdMediation, public IRewardedAdUnit, private EngineSystem {
public:
    // Seconds an initialisation or a load takes.
    static constexpr double ServiceDelaySeconds = 1.0;
    // Shows the card; the stand-in learns through onClosed whether it was watched to the end.
    using CardPresenter = std::function<void(std::function<void(bool watchedToEnd)> onClosed)>;

    StandInAdMediation(AdStandInMode mode, bool threaded);
    ~StandInAdMediation() override;
    StandInAdMediation(const StandInAdMediation&) = delete;
    StandInAdMediation& operator=(const StandInAdMediation&) = delete;

    void SetCardPresenter(CardPresenter presenter) { _presenter = std::move(presenter); }
    AdStandInMode mode() const { return _mode; }
    bool threaded() const { return _threaded; }

    // IAdMediation
    void SetMetaData(const std::string& key, const std::string& value) override;
    void SetInitializationEvents(AdInitializationEvents events) override;
    void Initialize(const std::string& applicationKey, const std::string& userId) override;
    IRewardedAdUnit* CreateRewardedAd(const std::string& adUnitId) override;
    void LaunchTestSuite() override;

    // IRewardedAdUnit
    void SetEvents(RewardedAdEvents events) override;
    void Load() override;
    bool IsAdReady() const override { return _ready; }
    void Show(const std::string& placement) override;

    // What the game asked for, in order.
    const std::vector<std::pair<std::string, std::string>>& metaData() const { return _metaData; }
    int loadCount() const { return _loads; }
    const std::vector<std::string>& placements() const { return _placements; }
    int testSuiteLaunches() const { return _testSuiteLaunches; }
    bool initialized() const { return _initialized; }

    // The format checks of the build settings.
    static bool IsValidApplicationKey(std::string_view key);
    static bool IsValidAdUnitId(std::string_view id);

private:
    struct Pending {
        double dueTime;
        int64_t dueFrame;
        std::function<void()> step;
    };
    struct Worker;

    void BeginFrame() override;
    void OnEngineReset() override;
    // Runs step on the frame loop once both the delay has passed and the frames have begun.
    void After(double seconds, int frames, std::function<void()> step);
    // Hands one event to the client, on the worker thread when threaded.
    void Send(std::function<void()> event);
    void CardClosed(bool watchedToEnd);

    AdStandInMode _mode;
    bool _threaded;
    CardPresenter _presenter;
    std::vector<Pending> _pending;
    std::unique_ptr<Worker> _worker;
    std::shared_ptr<struct StandInAdHandlers> _handlers;

    bool _initializing = false, _initialized = false;
    bool _loading = false, _ready = false, _showing = false;
    std::vector<std::pair<std::string, std::string>> _metaData;
    int _loads = 0, _testSuiteLaunches = 0;
    std::vector<std::string> _placements;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace vask
