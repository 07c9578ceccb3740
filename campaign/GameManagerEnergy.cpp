// The campaign manager's energy refill over real time: one point per interval up to the cap,
// anchored to the persistent timer "energy_regen" so it runs on while the app is closed, the
// re-anchoring of that timer after each write of ENERGY, and AddEnergy for every grant.
#include <algorithm>
#include <cmath>
#include <limits>

#include "campaign/GameManager.h"

#include "campaign/ProfileStartConfigSO.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
// The interval as whole milliseconds, in ticks of 100 ns.
int64_t IntervalTicks(float minutes) {
    return std::llround(static_cast<double>(minutes) * 60000.0) * WallClock::TicksPerMillisecond;
}

// The ticks from `end` to `now` (not before it), exact for any two ticks: a saved end can be
// anywhere in the range, and a plain difference would wrap round.
uint64_t TicksSince(int64_t end, int64_t now) { return static_cast<uint64_t>(now) - static_cast<uint64_t>(end); }

// How many whole intervals have passed since `end` (counting `end` itself as one).
int64_t DueSteps(int64_t now, int64_t end, int64_t interval) {
    if (interval < 1) return 1;
    uint64_t whole = TicksSince(end, now) / static_cast<uint64_t>(interval);
    return static_cast<int64_t>(std::min<uint64_t>(whole, std::numeric_limits<int64_t>::max() - 1)) + 1;
}
}  // namespace

int GameManager::MaxEnergyForPassiveRegenCap() {
    ApplyProfileStartConfigSettings();
    if (maxEnergyForPassiveRegen <= 0) maxEnergyForPassiveRegen = ProfileStartConfigSO::FallbackEnergy;
    return maxEnergyForPassiveRegen;
}

void GameManager::EnsureEnergySettingsValid() { MaxEnergyForPassiveRegenCap(); }

void GameManager::ApplyPassiveEnergyRegenFromElapsedRealTime() {
    if (energyRecoveryIntervalMinutes <= 0.0f) {
        Log::Warning("energyRecoveryIntervalMinutes must be > 0; passive energy regen skipped.");
        return;
    }
    const int64_t cap = MaxEnergyForPassiveRegenCap();
    TimerManager* timers = SingletonService::TryGet<TimerManager>();
    if (!timers) return;

    const int64_t interval = IntervalTicks(energyRecoveryIntervalMinutes);
    const int64_t energy = std::max<int64_t>(0, GetResourceBalance(CurrencyIds::Energy, 0));
    std::optional<Timer> timer = timers->GetTimer(EnergyRegenTimerId);
    // The first refill of a run settles the time the app was closed: when a save of the timer
    // store dropped the expired entry before this ran, the file's entry still tells when it ended.
    if (!timer && !_startupEnergyRefillDone) timer = timers->GetTimerAsLoaded(EnergyRegenTimerId);
    _startupEnergyRefillDone = true;
    const int64_t now = WallClock::UtcNowTicks();

    if (energy < cap) {
        if (!timer) {
            timers->StartTimer(EnergyRegenTimerId, TimeSpan(interval));
            ResourceSave(false);
            return;
        }
        if (timer->endsAtUtcTicks > now) return;  // nothing is due yet
        const int64_t end = timer->endsAtUtcTicks;
        const int64_t gain = std::min(DueSteps(now, end, interval), cap - energy);
        if (gain >= 1) SetResourceBalance(CurrencyIds::Energy, energy + gain, true);
        SyncEnergyRegenTimer(end, now);
        ResourceSave(false);
        return;
    }
    if (energy > cap) {
        SetResourceBalance(CurrencyIds::Energy, cap, true);
        if (timers->HasTimer(EnergyRegenTimerId)) timers->DeleteTimer(EnergyRegenTimerId);
        ResourceSave(false);
        return;
    }
    if (timers->HasTimer(EnergyRegenTimerId)) {
        timers->DeleteTimer(EnergyRegenTimerId);
        ResourceSave(false);
    }
}

void GameManager::SyncEnergyRegenTimer() {
    TimerManager* timers = SingletonService::TryGet<TimerManager>();
    if (!timers) return;
    const int64_t now = WallClock::UtcNowTicks();
    std::optional<Timer> timer = timers->GetTimer(EnergyRegenTimerId);
    SyncEnergyRegenTimer(timer ? timer->endsAtUtcTicks : now, now);
}

void GameManager::SyncEnergyRegenTimer(int64_t previousTimerEndUtcTicks, int64_t nowUtcTicks) {
    TimerManager* timers = SingletonService::TryGet<TimerManager>();
    if (!timers) return;
    const int64_t cap = MaxEnergyForPassiveRegenCap();
    if (energyRecoveryIntervalMinutes <= 0.0f) return;
    const int64_t interval = IntervalTicks(energyRecoveryIntervalMinutes);
    if (std::max<int64_t>(0, GetResourceBalance(CurrencyIds::Energy, 0)) >= cap) {
        timers->DeleteTimer(EnergyRegenTimerId);
        return;
    }
    int64_t end = previousTimerEndUtcTicks;
    if (nowUtcTicks >= previousTimerEndUtcTicks) {
        // The next boundary of the old end's grid after now (now itself for an interval under a tick).
        const auto passed = interval < 1 ? 0
                                         : static_cast<int64_t>(TicksSince(previousTimerEndUtcTicks, nowUtcTicks) %
                                                                static_cast<uint64_t>(interval));
        end = Timer::SaturatingAdd(nowUtcTicks, interval < 1 ? 0 : interval - passed);
    }
    timers->SetTimer(EnergyRegenTimerId, Timer{end});
}

void GameManager::AddEnergy(int addAmount) {
    const int64_t cap = MaxEnergyForPassiveRegenCap();
    const int64_t energy = GetResourceBalance(CurrencyIds::Energy, 0);
    // Sync suppressed for the write itself: the one re-anchor below follows it either way.
    bool previous = _suppressEnergyTimerSync;
    _suppressEnergyTimerSync = true;
    SetResourceBalance(CurrencyIds::Energy, std::min(cap, energy + addAmount), false);
    _suppressEnergyTimerSync = previous;
    SyncEnergyRegenTimer();
}

}  // namespace vask
