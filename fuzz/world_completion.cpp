// Fuzzes the reading of "world_completion.json": the record loaded for the active world (a damaged
// file reads as a fresh record and is kept aside), acknowledged, saved and read back.
#include "core/EventBusService.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "fuzz/FuzzSupport.h"
#include "meta/WorldCompletionService.h"

namespace {
vask::fuzz::Sandbox* sandbox = nullptr;
vask::WorldCompletionService* service = nullptr;
}  // namespace

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    vask::Engine::Reset();
    service = vask::GameObject::Create("WorldCompletionService")->AddComponent<vask::WorldCompletionService>();
    return 0;
}

VASK_FUZZ_INPUT {
    sandbox->Clear();
    sandbox->Write(vask::WorldCompletionService::ActiveWorldSaveFile(), data, size);
    // A state reload reads the file again (with no settlement registry nothing is evaluated).
    vask::EventBusService::OnSettlementsStateReloaded.Raise();
    const vask::WorldCompletionSave& record = service->ActiveWorldRecord();
    if (record.completed && !record.completionShown) vask::WorldCompletionService::TryShowPendingCompletion();
    service->MarkCompletionShown();
    vask::EventBusService::OnSettlementsStateReloaded.Raise();
    if (!service->ActiveWorldRecord().completionShown) std::abort();
    return 0;
}
