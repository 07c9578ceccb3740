// World unlocks: the rules, the profile file and the notice.
#include "meta/WorldUnlockService.h"

#include "campaign/SettlementIds.h"
#include "campaign/WorldDefinitionSO.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "meta/WorldLocalSaveRegistry.h"

namespace vask {

using SettlementData::SettlementIds;

// Decides which worlds may be started by asking, in this order, the definition's default flag, the
// stored unlock map and the world's save files. The map is read once, on first use, and then stays
// in static memory shared by the queries and Unlock. A world recognised only by its save files is
// entered through a silent Unlock, so later queries find it in the map. Unlock writes the whole
// map to the file before it raises the event, and a failed write returns without raising it.
JsonDataService& WorldUnlockService::DataService() {
    static JsonDataService service;
    return service;
}

void WorldUnlockService::ResetForTests() {
    _unlocks.clear();
    _loaded = false;
}

const std::map<std::string, bool>& WorldUnlockService::EnsureLoaded() {
    if (_loaded) return _unlocks;
    // A damaged file is kept aside by the store and reads as no unlocks.
    std::optional<std::map<std::string, bool>> loaded =
        DataService().LoadData<std::map<std::string, bool>>(UnlocksFile, EncryptionEnabled);
    _unlocks = loaded ? std::move(*loaded) : std::map<std::string, bool>{};
    _loaded = true;
    return _unlocks;
}

bool WorldUnlockService::HasExistingWorldSave(const std::string& worldId) {
    const std::string folder = Files::Join(Files::DataFolder(), "worlds/" + worldId);
    for (const char* name : WorldLocalSaveRegistry::SaveFileNames)
        if (*name && Files::Exists(Files::Join(folder, name))) return true;
    return false;
}

bool WorldUnlockService::IsUnlocked(const WorldDefinitionRuntime* world) {
    if (!world) return false;
    if (world->unlockedByDefault) return true;
    const std::string id = world->WorldId();
    // The id becomes part of a folder path in HasExistingWorldSave, so an empty or invalid one has
    // to stop here.
    if (id.empty() || !SettlementIds::IsValid(id)) return false;
    const std::map<std::string, bool>& unlocks = EnsureLoaded();
    if (auto it = unlocks.find(id); it != unlocks.end() && it->second) return true;
    if (HasExistingWorldSave(id)) {
        // A save from before unlocks were stored: it stays playable, whatever the store says.
        Unlock(id, false);
        return true;
    }
    return false;
}

bool WorldUnlockService::Unlock(const std::string& worldId, bool notify) {
    const std::string id = SettlementIds::Normalize(worldId);
    if (id.empty() || !SettlementIds::IsValid(id)) {
        Log::Warning("WorldUnlockService: Invalid world id '" + worldId + "'.");
        return false;
    }
    // The map must be read before it is changed: SaveData writes it whole, so an unread, empty map
    // would replace the stored unlocks with this one id.
    EnsureLoaded();
    if (auto it = _unlocks.find(id); it == _unlocks.end() || !it->second) {
        _unlocks[id] = true;
        if (!DataService().SaveData(UnlocksFile, _unlocks, EncryptionEnabled)) return false;
    }
    if (notify && UnlocksChanged.HasHandlers()) UnlocksChanged.Raise();
    return true;
}

}  // namespace vask
