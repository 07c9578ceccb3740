// Fuzzes the timer store's reading of "timers.json": every timer's remaining time, the clean-up of
// expired ones and the save that follows.
#include "core/TimerManager.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "fuzz/FuzzSupport.h"

namespace {
// One manager, made at set-up, serves each input in turn. The input is loaded, queried and cleaned
// up, then a timer is started before the save, so the second load reads a file the store wrote
// itself.
vask::fuzz::Sandbox* sandbox = nullptr;
vask::TimerManager* manager = nullptr;
}  // namespace

// With the clock fixed, which timers have expired depends on the input alone.
VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    vask::Engine::Reset();
    vask::WallClock::Set(638'000'000'000'000'000LL);
    manager = vask::GameObject::Create("TimerManager")->AddComponent<vask::TimerManager>();
    return 0;
}

VASK_FUZZ_INPUT {
    sandbox->Clear();
    sandbox->Write(vask::TimerManager::TimersFile, data, size);
    manager->LoadTimerData();
    std::vector<std::string> ids;
    for (const auto& [id, timer] : manager->timers) ids.push_back(id);
    for (const std::string& id : ids) {
        // The ids were copied out beforehand, so this loop stays valid even if a query changes the
        // timer map.
        manager->RemainingTime(id);
        manager->HasTimer(id);
        manager->GetTimer(id);
    }
    manager->CleanupExpiredTimers();
    manager->StartTimer("energy_regen", vask::TimeSpan(std::chrono::minutes(30)));
    manager->SaveTimerData();
    manager->LoadTimerData();
    return 0;
}
