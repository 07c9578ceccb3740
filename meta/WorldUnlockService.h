// Which worlds the player may start. A world is unlocked by its definition, by an entry true in the
// profile file "world_unlocks.json" ({"europe":true}), or by already having a save folder with any
// of its files (which is then stored). Unlocks are only ever added; a reset keeps them.
#pragma once

#include <map>
#include <string>

#include "core/Event.h"
#include "core/JsonDataService.h"

namespace vask {

struct WorldDefinitionRuntime;

class WorldUnlockService {
public:
    static constexpr const char* UnlocksFile = "/world_unlocks.json";
    static constexpr bool EncryptionEnabled = false;

    // Raised by Unlock with notice, also for a world that was unlocked already.
    static inline Event<> UnlocksChanged;

    static JsonDataService& DataService();

    static bool IsUnlocked(const WorldDefinitionRuntime* world);
    static bool Unlock(const std::string& worldId) { return Unlock(worldId, true); }
    // False for an invalid id and for an unlock whose save failed; the latter stays unlocked in
    // memory for the run.
    static bool Unlock(const std::string& worldId, bool notify);
    // The unlock map, read from the file on first use only.
    static const std::map<std::string, bool>& EnsureLoaded();
    // Any of the world's per-world save files exists (the root legacy files do not count).
    static bool HasExistingWorldSave(const std::string& worldId);

    // Forgets the map, so the next use reads the file again (tests and a new data folder).
    static void ResetForTests();

private:
    static inline std::map<std::string, bool> _unlocks;
    static inline bool _loaded = false;
};

}  // namespace vask
