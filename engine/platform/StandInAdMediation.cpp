// The desktop stand-in of the rewarded-ad mediation service.
#include "engine/platform/StandInAdMediation.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace vask {

// The client's handlers, shared with the worker thread. The lock is held while one runs, so a
// client that replaces them knows no old one is still running.
struct StandInAdHandlers {
    // Recursive: a handler run on the frame loop's thread may replace the handlers itself.
    std::recursive_mutex mutex;
    AdInitializationEvents init;
    RewardedAdEvents unit;
};

// One thread that delivers events in the order they were sent, as a service's callback thread does.
struct StandInAdMediation::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stop = false;
    std::thread thread;

    Worker() : thread([this] { Run(); }) {}
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_one();
        thread.join();
    }
    void Push(std::function<void()> event) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(event));
        }
        wake.notify_one();
    }
    // Delivers what was queued before it is told to stop, so no event is lost at shutdown.
    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !queue.empty(); });
            if (queue.empty()) return;
            auto event = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            event();
            lock.lock();
        }
    }
};

namespace {
constexpr int ModeCount = 8;
constexpr const char* ModeNames[ModeCount] = {"card",          "reward",    "close",        "late-reward",
                                              "double-reward", "fail-load", "fail-display", "fail-init"};
// What the stand-in's network says it paid.
const AdNetworkReward StandInReward{"reward", 1};

bool AllOf(std::string_view text, size_t length, bool (*ok)(char)) {
    return text.size() == length && std::all_of(text.begin(), text.end(), ok);
}
}  // namespace

std::optional<AdStandInMode> ParseAdStandInMode(std::string_view name) {
    for (int i = 0; i < ModeCount; ++i)
        if (name == ModeNames[i]) return static_cast<AdStandInMode>(i);
    return std::nullopt;
}

const char* AdStandInModeNames() {
    return "card, reward, close, late-reward, double-reward, fail-load, fail-display, fail-init";
}

bool StandInAdMediation::IsValidApplicationKey(std::string_view key) {
    return AllOf(key, 9, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool StandInAdMediation::IsValidAdUnitId(std::string_view id) {
    return AllOf(id, 16, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

StandInAdMediation::StandInAdMediation(AdStandInMode mode, bool threaded)
    : _mode(mode), _threaded(threaded), _handlers(std::make_shared<StandInAdHandlers>()) {
    if (_threaded) _worker = std::make_unique<Worker>();
    Engine::AddSystem(this, -50);  // after the main thread's posts, before input and components
}

StandInAdMediation::~StandInAdMediation() {
    Engine::RemoveSystem(this);
    if (IAdMediation::Current() == this) IAdMediation::Install(nullptr);
    _worker.reset();  // delivers what is queued, then joins
}

void StandInAdMediation::SetMetaData(const std::string& key, const std::string& value) {
    _metaData.emplace_back(key, value);
}

void StandInAdMediation::SetInitializationEvents(AdInitializationEvents events) {
    std::lock_guard lock(_handlers->mutex);
    _handlers->init = std::move(events);
}

void StandInAdMediation::SetEvents(RewardedAdEvents events) {
    std::lock_guard lock(_handlers->mutex);
    _handlers->unit = std::move(events);
}

void StandInAdMediation::Initialize(const std::string& applicationKey, const std::string& userId) {
    // The key is a build setting: say what is wrong with it, never what it is.
    if (!IsValidApplicationKey(applicationKey))
        Log::Warning("[Ads] The application key is not 9 lowercase hexadecimal characters.");
    if (_initializing || _initialized) return;
    _initializing = true;
    After(ServiceDelaySeconds, 1, [this] {
        _initializing = false;
        if (_mode == AdStandInMode::FailInit) {
            Send([h = _handlers] {
                if (h->init.failed) h->init.failed("stand-in: initialisation refused (--ads fail-init)");
            });
            return;
        }
        _initialized = true;
        Send([h = _handlers] {
            if (h->init.completed) h->init.completed();
        });
    });
}

IRewardedAdUnit* StandInAdMediation::CreateRewardedAd(const std::string& adUnitId) {
    if (!IsValidAdUnitId(adUnitId)) Log::Warning("[Ads] The rewarded ad unit id is not 16 lowercase letters and digits.");
    return this;
}

void StandInAdMediation::LaunchTestSuite() {
    ++_testSuiteLaunches;
    Log::Info("[Ads] stand-in: the mediation test suite has nothing to show on the desktop.");
}

void StandInAdMediation::Load() {
    ++_loads;
    if (_loading || _ready) return;
    _loading = true;
    After(ServiceDelaySeconds, 1, [this] {
        _loading = false;
        if (!_initialized || _mode == AdStandInMode::FailLoad) {
            std::string error = _initialized ? "stand-in: no fill (--ads fail-load)" : "stand-in: the service is not initialised";
            Send([h = _handlers, error] {
                if (h->unit.loadFailed) h->unit.loadFailed(error);
            });
            return;
        }
        _ready = true;
        Send([h = _handlers] {
            if (h->unit.loaded) h->unit.loaded();
        });
    });
}

void StandInAdMediation::Show(const std::string& placement) {
    _placements.push_back(placement);
    auto displayed = [h = _handlers] {
        if (h->unit.displayed) h->unit.displayed();
    };
    auto rewarded = [h = _handlers] {
        if (h->unit.rewarded) h->unit.rewarded(StandInReward);
    };
    auto closed = [h = _handlers] {
        if (h->unit.closed) h->unit.closed();
    };
    auto displayFailed = [h = _handlers](std::string error) {
        return [h, error] {
            if (h->unit.displayFailed) h->unit.displayFailed(error);
        };
    };
    if (!_ready || _showing) {
        Send(displayFailed(_showing ? "stand-in: an advertisement is already showing" : "stand-in: no advertisement is loaded"));
        return;
    }
    _ready = false;  // an advertisement is shown once
    if (_mode == AdStandInMode::FailDisplay) {
        After(0, 1, [this, e = displayFailed("stand-in: display refused (--ads fail-display)")] { Send(e); });
        return;
    }
    _showing = true;
    // The steps of one show, a frame apart; the card's own close sends the rest.
    std::vector<std::function<void()>> steps{displayed};
    switch (_mode) {
        case AdStandInMode::Card:
            if (_presenter) {
                After(0, 1, [this, displayed] {
                    Send(displayed);
                    // The card may outlive the stand-in (a test's, or at shutdown): it then closes into nothing.
                    _presenter([this, alive = std::weak_ptr<int>(_alive)](bool watched) {
                        if (!alive.expired()) CardClosed(watched);
                    });
                });
                return;
            }
            [[fallthrough]];  // no way to draw a card: behave as a watched advertisement
        case AdStandInMode::Reward: steps.insert(steps.end(), {rewarded, closed}); break;
        case AdStandInMode::Close: steps.push_back(closed); break;
        case AdStandInMode::LateReward: steps.insert(steps.end(), {closed, rewarded}); break;
        case AdStandInMode::DoubleReward: steps.insert(steps.end(), {rewarded, rewarded, closed}); break;
        default: steps.push_back(closed); break;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        bool last = i + 1 == steps.size();
        After(0, static_cast<int>(i) + 1, [this, step = steps[i], last] {
            if (last) _showing = false;
            Send(step);
        });
    }
}

void StandInAdMediation::CardClosed(bool watchedToEnd) {
    auto rewarded = [h = _handlers] {
        if (h->unit.rewarded) h->unit.rewarded(StandInReward);
    };
    auto closed = [h = _handlers] {
        if (h->unit.closed) h->unit.closed();
    };
    if (watchedToEnd) {
        Send(rewarded);
        After(0, 1, [this, closed] {
            _showing = false;
            Send(closed);
        });
    } else {
        _showing = false;
        Send(closed);
    }
}

void StandInAdMediation::After(double seconds, int frames, std::function<void()> step) {
    _pending.push_back({Time::unscaledTime() + seconds, Time::frameCount() + frames, std::move(step)});
}

void StandInAdMediation::Send(std::function<void()> event) {
    if (_worker) {
        _worker->Push([h = _handlers, event = std::move(event)] {
            std::lock_guard lock(h->mutex);
            event();
        });
    } else {
        std::lock_guard lock(_handlers->mutex);
        event();
    }
}

void StandInAdMediation::BeginFrame() {
    if (_pending.empty()) return;
    // Due steps leave the list before any runs, so a step may schedule the next one.
    std::vector<Pending> due;
    double now = Time::unscaledTime() + 1e-9;
    int64_t frame = Time::frameCount();
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->dueTime <= now && it->dueFrame <= frame) {
            due.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& p : due) p.step();
}

void StandInAdMediation::OnEngineReset() {
    _pending.clear();
    _initializing = _loading = _showing = false;
}

}  // namespace vask
