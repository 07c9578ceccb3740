// The timer store and its file.
#include "core/TimerManager.h"

#include "engine/platform/Strings.h"

#include <cctype>
#include <stdexcept>

#include "core/SingletonService.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask {

// Keeps a map of id to end time in memory and mirrors it to one file. Waking registers the manager
// and loads the map; each change through the methods rewrites the whole file, and every save first
// drops entries that have run out. A second map, filled only by loading, still holds what those
// cleanups removed.
void to_json(Json& j, const TimersFileRecord& v) {
    j = Json::object();
    for (const auto& [id, timer] : v.entries) {
        if (timer) j[id] = *timer;
        else j[id] = nullptr;
    }
}

void from_json(const Json& j, TimersFileRecord& v) {
    v.entries.clear();
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.value().is_null()) {
            // A null stays an entry without a timer, so lookups treat it as absent and the next
            // save's cleanup removes it.
            v.entries[it.key()] = std::nullopt;
            continue;
        }
        // The exception ends up in LoadData, which moves the file aside and reports it as
        // unreadable, so one bad entry rejects the whole file.
        if (!it.value().is_object()) throw std::invalid_argument("timer \"" + it.key() + "\" is not an object");
        Timer timer;
        from_json(it.value(), timer);
        v.entries[it.key()] = timer;
    }
}

void TimerManager::Awake() {
    SingletonService::TryRegister<TimerManager>(this);
    LoadTimerData();
}

void TimerManager::OnApplicationPause(bool paused) {
    if (paused) SaveTimerData();
}

void TimerManager::OnApplicationQuit() { SaveTimerData(); }

TimeSpan TimerManager::RemainingTime(const std::string& id) const {
    if (id.empty()) return TimeSpan::zero();
    auto it = timers.find(id);
    if (it == timers.end() || !it->second) return TimeSpan::zero();
    return it->second->GetRemainingTimeUtc();
}

bool TimerManager::HasTimer(const std::string& id) const {
    if (id.empty()) return false;
    auto it = timers.find(id);
    return it != timers.end() && it->second.has_value();
}

void TimerManager::StartTimer(const std::string& id, TimeSpan duration) {
    if (id.empty() || duration.count() <= 0) return;
    // Only the end time is stored: 5 seconds adds 50,000,000 ticks to the present, and the
    // remaining time is worked out at each query.
    timers[id] = Timer::CreateFromDuration(duration);
    SaveTimerData();
}

void TimerManager::SetTimer(const std::string& id, const std::optional<Timer>& timer) {
    if (id.empty()) return;
    // Storing an expired timer would be pointless, as the save that follows would remove it again.
    if (!timer || !timer->IsRunningUtc()) {
        DeleteTimer(id);
        return;
    }
    timers[id] = timer->Clone();
    SaveTimerData();
}

void TimerManager::DeleteTimer(const std::string& id) {
    if (id.empty()) return;
    if (timers.erase(id) > 0) SaveTimerData();
}

int TimerManager::DeleteTimersWithPrefix(const std::string& prefix) {
    // Every id begins with an empty prefix, so without this check a blank argument could wipe the
    // store. The match is plain text: "worlds/1" also takes in "worlds/10:", while "worlds/1:"
    // does not.
    if (IsBlank(prefix) || timers.empty()) return 0;
    int removed = 0;
    for (auto it = timers.begin(); it != timers.end();) {
        if (!it->first.empty() && it->first.starts_with(prefix)) {
            // Erasing invalidates the iterator, so the walk goes on from the one erase returns.
            it = timers.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (removed > 0) SaveTimerData();
    return removed;
}

std::optional<Timer> TimerManager::GetTimer(const std::string& id) const {
    if (id.empty()) return std::nullopt;
    auto it = timers.find(id);
    if (it == timers.end() || !it->second) return std::nullopt;
    return it->second->Clone();
}

std::optional<Timer> TimerManager::GetTimerAsLoaded(const std::string& id) const {
    auto it = _timersAsLoaded.find(id);
    if (it == _timersAsLoaded.end() || !it->second) return std::nullopt;
    return it->second;
}

// Changes memory only; the file follows when SaveTimerData, which calls this first, writes the
// map.
int TimerManager::CleanupExpiredTimers() {
    int removed = 0;
    for (auto it = timers.begin(); it != timers.end();) {
        if (!it->second || !it->second->IsRunningUtc()) {
            it = timers.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

void TimerManager::LoadTimerData() {
    try {
        DataLoadStatus status = DataLoadStatus::NoFile;
        auto loaded = _dataService.LoadData<TimersFileRecord>(TimersFile, _encryptionEnabled, &status);
        timers = loaded ? std::move(loaded->entries) : std::map<std::string, std::optional<Timer>>{};
        // Copied before any save can run its cleanup, so timers that ended while the app was
        // closed can still be found through GetTimerAsLoaded.
        _timersAsLoaded = timers;
        if (status == DataLoadStatus::Unreadable) {
            // The store kept the unreadable file aside; saying it loaded would hide the lost timers.
            Log::Error("Timer data couldn't be loaded! {} could not be read; starting with no timers.", TimersFile);
            return;
        }
        Log::Info("Timer data loaded successfully!");
    } catch (const std::exception& e) {
        timers.clear();
        Log::Warning("Timer data couldn't be loaded! {}", e.what());
    }
}

void TimerManager::SaveTimerData() {
    // Must come before the copy is made, so that the file and the logged count leave out expired
    // entries. They are gone from memory even if the write then fails.
    int removed = CleanupExpiredTimers();
    TimersFileRecord copy{timers};
    Log::Info("Saving timers to: {}/{}, count: {}", Files::DataFolder(), TimersFile, copy.entries.size());
    if (!_dataService.SaveData(TimersFile, copy, _encryptionEnabled)) {
        Log::Error("Timer data couldn't be saved!");
        return;
    }
    if (removed == 0) Log::Info("Timer data saved successfully!");
    else Log::Info("Timer data saved successfully! Removed {} expired timers before saving.", removed);
}

}  // namespace vask
