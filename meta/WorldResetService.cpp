// The world reset, step by step.
#include "meta/WorldResetService.h"

#include "campaign/GameManager.h"
#include "campaign/SettlementIds.h"
#include "core/TimerManager.h"
#include "core/WorldSaveContext.h"
#include "economy/ShopOfferProgress.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "map/MapManager.h"
#include "map/PartyLabelService.h"
#include "meta/GuardedLookup.h"
#include "meta/TutorialProgress.h"
#include "meta/WorldLocalSaveRegistry.h"
#include "meta/WorldSwitchService.h"
#include "strategy/DiplomacyService.h"

namespace vask {

namespace {
// Counts only files that exist and whose delete reports success. A missing file or a failed delete
// adds nothing, and the loop goes on to the next name, so one stubborn file does not keep the
// rest.
template <size_t N>
int DeleteExisting(const std::string& folder, const std::array<const char*, N>& names) {
    int deleted = 0;
    for (const char* name : names) {
        if (!*name) continue;
        const std::string path = Files::Join(folder, name);
        if (Files::Exists(path) && Files::Delete(path)) ++deleted;
    }
    return deleted;
}

// A path made only of separators comes back empty, which the caller has to handle.
std::string TrimSeparators(std::string path) {
    while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}
}  // namespace

WorldResetResult WorldResetResult::Success(std::string worldId, std::string worldRelativePath, int deletedFiles,
                                           int deletedTimers, bool resetLoadedWorld) {
    WorldResetResult r;
    r.success = true;
    r.worldId = std::move(worldId);
    r.worldRelativePath = std::move(worldRelativePath);
    r.deletedFiles = deletedFiles;
    r.deletedTimers = deletedTimers;
    r.resetLoadedWorld = resetLoadedWorld;
    return r;
}

WorldResetResult WorldResetResult::Fail(std::string message) {
    WorldResetResult r;
    r.message = std::move(message);
    return r;
}

// Compares full paths as text, with trailing separators cut from both so that "/data/" and "/data"
// count as the same folder.
bool WorldResetService::IsSafePersistentDataSubPath(const std::string& candidatePath) {
    const std::string root = TrimSeparators(Files::FullPath(Files::DataFolder()));
    const std::string candidate = TrimSeparators(Files::FullPath(candidatePath));
    // An empty root would make the prefix a bare "/", which every absolute path of that form
    // starts with, so nothing is accepted then.
    if (root.empty()) return false;
    // The separator belongs to the prefix: with root "/data", the sibling "/data2/x" would match
    // "/data" but does not match "/data/".
    const std::string prefix = root + "/";
    // The strict size test demands at least one character below the root: for the prefix "/data/"
    // of 6 characters, "/data/w" passes with 7.
    return candidate.size() > prefix.size() && candidate.compare(0, prefix.size(), prefix) == 0;
}

int WorldResetService::DeleteKnownWorldSaveFiles(const std::string& worldDirectory) {
    return DeleteExisting(worldDirectory, WorldLocalSaveRegistry::SaveFileNames);
}

int WorldResetService::DeleteLegacyDefaultWorldFiles() {
    return DeleteExisting(Files::DataFolder(), WorldLocalSaveRegistry::LegacyDefaultWorldSaveFileNames);
}

void WorldResetService::ClearLoadedWorldRuntime() {
    if (SingletonService::Current()) {
        if (MapManager* map = GetService<MapManager>()) map->ClearCurrentWorldRuntime();
        if (GameManager* gm = GetService<GameManager>()) gm->ClearActiveWorldLocalRuntimeStateAfterReset();
        if (PartyLabelService* labels = GetService<PartyLabelService>()) labels->SetLabelsVisible(false);
        DiplomacyService::ClearActiveWorldCache();
    }
    // Stands outside the singleton check because the switch service is reached through its own
    // pointer. With no world counted as loaded, the next switch skips its SaveActiveWorldState
    // step, which would otherwise run for the world just cleared.
    if (WorldSwitchService* worlds = WorldSwitchService::Current()) worlds->MarkNoWorldLoaded();
    WorldSwitchService::SafeTogglePlayerInput(false);
}

// Both checks, on the id and on the resulting path, come before the first delete, so a failed
// result means nothing was touched. The steps after them do not fail the reset; they only add to
// the counts.
WorldResetResult WorldResetService::ResetWorld(const std::string& worldId) {
    const std::string id = SettlementData::SettlementIds::Normalize(worldId);
    if (id.empty() || !SettlementData::SettlementIds::IsValid(id))
        return WorldResetResult::Fail("Invalid world id '" + worldId + "'.");
    const std::string worldRelativePath = "worlds/" + id;
    const std::string candidate = Files::FullPath(Files::Join(Files::DataFolder(), worldRelativePath));
    const bool isDefault = id == WorldSaveContext::DefaultWorldId;
    if (!IsSafePersistentDataSubPath(candidate)) return WorldResetResult::Fail("Unsafe world reset path: " + candidate);

    int deletedFiles = DeleteKnownWorldSaveFiles(candidate);
    int legacyShopKeys = 0;
    if (isDefault) {
        deletedFiles += DeleteLegacyDefaultWorldFiles();
        legacyShopKeys = ShopOfferProgressStorage::DeleteLegacySettlementScopedProfileProgress();
    }
    // The files alone are not enough: progress still cached for this id would outlive them.
    ShopOfferProgressStorage::InvalidateWorldCache(id);
    int deletedTimers = 0;
    if (SingletonService::Current())
        if (TimerManager* timers = GetService<TimerManager>())
            deletedTimers = timers->DeleteTimersWithPrefix(worldRelativePath + ":");
    bool resetLoadedWorld = false;
    WorldSwitchService* worlds = WorldSwitchService::Current();
    // The active id alone does not prove that the world is loaded: a switch commits the id before
    // it loads the map, and a failed load leaves the id active while no world counts as loaded.
    if (worlds && worlds->HasLoadedWorld() && WorldSaveContext::ActiveWorldId() == id) {
        ClearLoadedWorldRuntime();
        resetLoadedWorld = true;
    }
    // A later successful switch asks for the pending tutorial in its clean-up.
    if (isDefault) TutorialProgress::MarkTutorialPending();
    Log::Info("Reset world data for '{}'. Deleted {} file(s), {} legacy settlement shop progress key(s), and {} world "
              "timer(s). Profile settings, gems, energy, tutorial rewards, and other worlds were kept.",
              worldRelativePath, deletedFiles, legacyShopKeys, deletedTimers);
    return WorldResetResult::Success(id, worldRelativePath, deletedFiles, deletedTimers, resetLoadedWorld);
}

}  // namespace vask
