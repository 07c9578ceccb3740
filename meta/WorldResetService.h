// A world's reset from the main menu: deletes its per-world save files (for "default" also the old
// root files and the profile's settlement-scoped shop records), the shop's cache of it and its
// world-scoped timers; clears the runtime when it is the loaded world; re-arms the tutorial for
// "default". Profile settings, gems, energy, unlocks and other worlds are kept.
#pragma once

#include <cstdint>
#include <string>

namespace vask {

struct WorldResetResult {
    bool success = false;
    std::string message;            // the reason of a failure; empty on success
    std::string worldId;            // normalised; empty on failure
    std::string worldRelativePath;  // "worlds/" + id; empty on failure
    int32_t deletedFiles = 0;       // world folder plus legacy root files
    int32_t deletedTimers = 0;
    bool resetLoadedWorld = false;  // it was the loaded world, and its runtime was cleared

    static WorldResetResult Success(std::string worldId, std::string worldRelativePath, int deletedFiles,
                                    int deletedTimers, bool resetLoadedWorld);
    static WorldResetResult Fail(std::string message);
};

class WorldResetService {
public:
    static WorldResetResult ResetWorld(const std::string& worldId);

    // The loaded world's runtime gone: the map, the campaign manager's world state, the labels and
    // diplomacy's cache; no world counts as loaded and the player's map input is off.
    static void ClearLoadedWorldRuntime();
    // Deletes each per-world save file that exists in the folder (a full path); how many went.
    static int DeleteKnownWorldSaveFiles(const std::string& worldDirectory);
    // The same for the old root files of "default".
    static int DeleteLegacyDefaultWorldFiles();
    // The full path lies strictly inside the data folder; the folder itself and anything outside
    // it are unsafe.
    static bool IsSafePersistentDataSubPath(const std::string& candidatePath);
};

}  // namespace vask
