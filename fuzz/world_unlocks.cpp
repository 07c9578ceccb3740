// Fuzzes the reading of "world_unlocks.json" (a damaged file reads as no unlocks and is kept
// aside), the unlock rules on what it gives, and an unlock saved over it and read back.
#include <cstdlib>
#include <map>
#include <string>

#include "campaign/WorldDefinitionSO.h"
#include "engine/scene/Engine.h"
#include "fuzz/FuzzSupport.h"
#include "meta/WorldUnlockService.h"

namespace {
vask::fuzz::Sandbox* sandbox = nullptr;
}  // namespace

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    vask::Engine::Reset();
    return 0;
}

VASK_FUZZ_INPUT {
    using vask::WorldUnlockService;
    sandbox->Clear();
    sandbox->Write("world_unlocks.json", data, size);
    WorldUnlockService::ResetForTests();
    vask::WorldDefinitionRuntime world;
    world.worldId = "europe";
    world.unlockedByDefault = false;
    WorldUnlockService::IsUnlocked(&world);
    const std::map<std::string, bool> read = WorldUnlockService::EnsureLoaded();
    if (!WorldUnlockService::Unlock("europe", false)) std::abort();
    // What was saved reads back whole: every unlock the file gave, and the new one.
    WorldUnlockService::ResetForTests();
    const std::map<std::string, bool>& saved = WorldUnlockService::EnsureLoaded();
    for (const auto& [id, unlocked] : read)
        if (unlocked && !saved.count(id)) std::abort();
    if (!WorldUnlockService::IsUnlocked(&world)) std::abort();
    return 0;
}
