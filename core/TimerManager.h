// The store of named countdowns (energy refill, purchase delays, market offers), kept in
// "timers.json" at the root of the data folder and saved after every change, on pause and on quit.
// Ids are plain strings compared ordinally; world-scoped ids begin with "worlds/<id>:".
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/IService.h"
#include "core/JsonDataService.h"
#include "core/Timer.h"
#include "engine/scene/Component.h"

namespace vask {

// "timers.json": one member per timer id, each {"endsAtUtcTicks": ticks} or null.
struct TimersFileRecord {
    std::map<std::string, std::optional<Timer>> entries;
};
void to_json(Json& j, const TimersFileRecord& v);
void from_json(const Json& j, TimersFileRecord& v);

class TimerManager : public Component, public IService {
public:
    static constexpr const char* TimersFile = "timers.json";

    // Id to timer; an entry may hold no timer (a null in the file).
    std::map<std::string, std::optional<Timer>> timers;

    // Zero for an empty id, a missing entry, an entry without a timer or an expired timer.
    TimeSpan RemainingTime(const std::string& id) const;
    bool IsRunning(const std::string& id) const { return RemainingTime(id).count() > 0; }
    // An entry holding a timer exists, running or expired.
    bool HasTimer(const std::string& id) const;
    // Ignored for an empty id or a duration of zero or less; otherwise replaces the entry and saves.
    void StartTimer(const std::string& id, TimeSpan duration);
    // A missing or no longer running timer deletes the id instead; otherwise stores a copy and saves.
    void SetTimer(const std::string& id, const std::optional<Timer>& timer);
    // Saves only when an entry was removed.
    void DeleteTimer(const std::string& id);
    // Removes every entry whose id begins with the prefix; saves when any went. Returns the count.
    int DeleteTimersWithPrefix(const std::string& prefix);
    // A copy of the entry's timer, expired or not; nothing for an empty id or a missing entry.
    std::optional<Timer> GetTimer(const std::string& id) const;
    std::optional<Timer> GetTimerRaw(const std::string& id) const { return GetTimer(id); }
    // The entry as the file held it when it was last read, expired or not: what start-up code that
    // settles time passed while the app was closed reads once the cleanup of a save dropped it.
    std::optional<Timer> GetTimerAsLoaded(const std::string& id) const;
    // Removes entries whose timer is missing or no longer running; returns how many.
    int CleanupExpiredTimers();

    void LoadTimerData();
    void SaveTimerData();

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    JsonDataService _dataService;
    std::map<std::string, std::optional<Timer>> _timersAsLoaded;
    bool _encryptionEnabled = false;
};

}  // namespace vask
