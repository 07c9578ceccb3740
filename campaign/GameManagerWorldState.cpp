// The campaign manager's per-world state around a world switch: the party's saved map position
// ("player_map_position.json" in the world's folder) and the hooks through which the world
// lifecycle saves, loads, applies and clears that state, and closes every popup.
#include "campaign/GameManager.h"

#include "campaign/Garrison.h"
#include "campaign/SettlementsData.h"
#include "campaign/WorldDefinitionSO.h"
#include "core/EventBusService.h"
#include "core/WorldSaveContext.h"
#include "core/ui/PopupImage.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

namespace vask {

namespace {
// Loads return this record inside an optional, so an absent file is told apart from a party really
// saved at (0, 0, 0).
struct PlayerMapPositionSave {
    float x = 0, y = 0, z = 0;
};
VASK_RECORD(PlayerMapPositionSave, x, y, z)

bool MapAccepts(const Vector3& position) {
    // The map check is an optional hook. While it is unset each position is accepted, so saving
    // and loading also work with no map connected.
    const CampaignLinks& links = CampaignLinks::Current();
    return !links.isValidMapPosition || links.isValidMapPosition(position);
}

void SnapCameraToParty() {
    if (CampaignLinks::Current().snapMapCameraToPlayer) CampaignLinks::Current().snapMapCameraToPlayer();
}

std::string VectorText(const Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

// Sets a flag for one call and clears it on every way out.
class SetForScope {
public:
    // The destructor writes false, not the value the flag had before. Two nested scopes on one
    // flag would therefore clear it at the end of the inner one, while the outer one still relies
    // on it.
    explicit SetForScope(bool& flag) : _flag(flag) { _flag = true; }
    ~SetForScope() { _flag = false; }
    // A copy would clear the shared flag when it died, before the original scope had ended.
    SetForScope(const SetForScope&) = delete;
    SetForScope& operator=(const SetForScope&) = delete;

private:
    bool& _flag;
};
}  // namespace

// ---- The party's map position ----

std::string GameManager::GetActiveWorldPlayerMapPositionFile() {
    // Built afresh on each call because the folder follows whichever world is active. A cached
    // path would keep pointing at the previous world after a switch.
    return WorldSaveContext::ActiveWorldRelativePath() + "/" + PlayerMapPositionFileName;
}

void GameManager::CaptureDefaultPlayerMapPosition() {
    if (Component* pc = playerController.get()) _defaultPlayerMapPosition = pc->transform().position();
}

// Copies the legacy position into the default world's file, whichever world is active. A position
// already readable there wins, and the legacy file itself is left in place.
void GameManager::TryMigrateLegacyPlayerMapPositionIfNeeded() {
    if (dataService.LoadData<PlayerMapPositionSave>(GetDefaultWorldPlayerMapPositionFile(), encryptionEnabled)) return;
    std::optional<PlayerMapPositionSave> legacy =
        dataService.LoadData<PlayerMapPositionSave>(LegacyPlayerMapPositionFile, encryptionEnabled);
    if (!legacy) return;
    if (dataService.SaveData(GetDefaultWorldPlayerMapPositionFile(), *legacy, encryptionEnabled))
        Log::Info("Migrated legacy player_map_position.json into default world player position state.");
}

// Tries the saved position first, then the fallback. A null component, or an exception while
// loading, leaves _playerMapPositionAwaitingApply set, so SavePlayerMapPosition keeps refusing to
// write and the file on disk is not replaced by wherever the party happens to stand.
void GameManager::ApplySavedPlayerMapPosition(Component* pc, Vector3 fallbackPosition, bool validateAgainstMap) {
    if (!pc) return;
    try {
        // Must come before the load: when the default world is active, the file written here is
        // the one read next.
        TryMigrateLegacyPlayerMapPositionIfNeeded();
        std::optional<PlayerMapPositionSave> saved =
            dataService.LoadData<PlayerMapPositionSave>(GetActiveWorldPlayerMapPositionFile(), encryptionEnabled);
        if (saved) {
            Vector3 position{saved->x, saved->y, saved->z};
            // With validateAgainstMap false the party is placed even where the map refuses the
            // spot, but RememberValidPlayerMapPosition still makes its own check before storing
            // it.
            if (!validateAgainstMap || MapAccepts(position)) {
                pc->transform().SetPosition(position);
                _playerMapPositionAwaitingApply = false;
                RememberValidPlayerMapPosition(position);
                SnapCameraToParty();
                return;
            }
            // The next save writes the fallback over it: the player's file is kept first.
            dataService.KeepCopyAside(GetActiveWorldPlayerMapPositionFile(),
                                      "the saved position " + VectorText(position) + " is not on the map");
        }
        // Reached both when no position was saved and when the saved one was refused.
        ApplyDefaultPlayerMapPosition(pc, fallbackPosition);
        _playerMapPositionAwaitingApply = false;
    } catch (const std::exception& e) {
        Log::Warning(std::string("[GameManager] Could not load player map position: ") + e.what());
    }
}

// The fallback is not checked before the party moves. If the map refuses it, the party still
// stands there, but it is not remembered as a valid position.
void GameManager::ApplyDefaultPlayerMapPosition(Component* pc, Vector3 fallbackPosition) {
    if (!pc) return;
    pc->transform().SetPosition(fallbackPosition);
    RememberValidPlayerMapPosition(fallbackPosition);
    SnapCameraToParty();
}

// A refused position leaves the earlier one untouched, so the remembered value has passed the map
// check whenever its flag is true.
void GameManager::RememberValidPlayerMapPosition(Vector3 position) {
    if (!MapAccepts(position)) return;
    _lastKnownValidPlayerMapPosition = position;
    _hasLastKnownValidPlayerMapPosition = true;
}

// The flags decide whether a snapshot exists; the zeroed vectors alone mean nothing, since (0, 0,
// 0) can be a real position. Run on each world load, so that a battle save cannot write the old
// world's coordinates into the new world's folder.
void GameManager::ClearPlayerMapPositionRuntimeSnapshots() {
    _battleFlowPlayerMapPosition = {};
    _hasBattleFlowPlayerMapPosition = false;
    _lastKnownValidPlayerMapPosition = {};
    _hasLastKnownValidPlayerMapPosition = false;
}

// Callers must go by the return value: after a refusal the output still holds the refused
// position, and without a party it holds zero.
bool GameManager::TryGetCurrentValidPlayerMapPosition(Vector3& position) const {
    position = {};
    Component* pc = playerController.get();
    if (!pc) return false;
    position = pc->transform().position();
    if (MapAccepts(position)) return true;
    Log::Warning("[GameManager] Refusing to save invalid player map position " + VectorText(position) +
                 " for world '" + WorldSaveContext::ActiveWorldId() + "'.");
    return false;
}

// True while a battle is planned or fought or its result panel is open. The save then uses a
// stored position instead of the party's transform. An unset hook counts as no.
bool GameManager::ShouldUseStableMapPositionForSave() const {
    const CampaignLinks& links = CampaignLinks::Current();
    if (links.isBattleInPlanningOrCombat && links.isBattleInPlanningOrCombat()) return true;
    return links.isBattleResultPanelOpen && links.isBattleResultPanelOpen();
}

// Outside battle flow the live position is used. During it, the captured battle position comes
// first, then the last valid one. For example, with no capture and a last valid position of (4, 0,
// 7), the save gets (4, 0, 7) and a warning is logged; with neither, nothing is saved.
bool GameManager::TryResolvePlayerMapPositionForSave(Vector3& position) {
    if (!ShouldUseStableMapPositionForSave()) return TryGetCurrentValidPlayerMapPosition(position);
    if (_hasBattleFlowPlayerMapPosition) {
        position = _battleFlowPlayerMapPosition;
        return true;
    }
    if (_hasLastKnownValidPlayerMapPosition) {
        Log::Warning("[GameManager] Saving last known valid map position because battle flow has no captured position.");
        position = _lastKnownValidPlayerMapPosition;
        return true;
    }
    Log::Warning("[GameManager] Skipped player map position save during battle flow: no stable map position is available.");
    position = {};
    return false;
}

void GameManager::SavePlayerMapPosition() {
    // Between loading a world's state and applying its position, the party may still stand where
    // the previous world left it. Saving then would overwrite the new world's file.
    if (_playerMapPositionAwaitingApply) return;
    try {
        Vector3 position;
        if (!TryResolvePlayerMapPositionForSave(position)) return;
        dataService.SaveData(GetActiveWorldPlayerMapPositionFile(), PlayerMapPositionSave{position.x, position.y, position.z},
                             encryptionEnabled);
        // Keeps the last valid position current, so a later save during battle flow has something
        // recent to fall back on.
        RememberValidPlayerMapPosition(position);
    } catch (const std::exception& e) {
        Log::Warning(std::string("[GameManager] Could not save player map position: ") + e.what());
    }
}

// ---- World hooks ----

bool GameManager::CanSaveActiveWorldState() const {
    // The flag covers a load in progress and the time after a reset; the save context adds its own
    // condition. Both must allow the write.
    return !_activeWorldStateUnsaveable && WorldSaveContext::CanWriteActiveWorldFolder();
}

void GameManager::SaveActiveWorldState() {
    if (!_resourceDataInitialized) return;
    SaveLifecycleState();
}

// The first half of a world switch, working on tables only; ApplyActiveWorldStateToRuntimeObjects
// then hands them to the garrisons and the party. If a step throws, the unsaveable flag stays set
// and CanSaveActiveWorldState keeps answering false.
void GameManager::LoadActiveWorldStateBeforeRuntimeObjects(const WorldDefinitionRuntime* world) {
    if (!_resourceDataInitialized) return;
    // Until every step has run, the tables in memory may still be the previous world's: nothing of
    // them may be saved into the new world's folder.
    _activeWorldStateUnsaveable = true;
    _activeWorldFilesDeleted = false;
    SetActiveWorldStartConfig(world);
    ClearPlayerMapPositionRuntimeSnapshots();
    _playerMapPositionAwaitingApply = true;
    {
        // Covers the currency load alone, and the flag is cleared even if that load throws.
        SetForScope suppress(_suppressEnergyTimerSync);
        // Drops the old world's balances, reads the new world's file (with its day clock), starts
        // a full day when none was kept, applies the defaults, seeds the world and writes both files.
        LoadActiveWorldCurrencies();
    }
    LoadGarrisonData();
    _activeWorldStateUnsaveable = false;
}

void GameManager::ApplyActiveWorldStateToRuntimeObjects(const WorldDefinitionRuntime* world) {
    // Without a world the fallback position is the origin.
    ApplyActiveWorldStateToRuntimeObjects(world, world ? world->playerSpawnPosition : Vector3{});
}

void GameManager::ApplyActiveWorldStateToRuntimeObjects(const WorldDefinitionRuntime* world,
                                                        Vector3 fallbackPlayerPosition) {
    SetActiveWorldStartConfig(world);
    ApplyActiveWorldGarrisonSavesToRegisteredGarrisons();
    ApplySavedPlayerMapPosition(playerController.get(), fallbackPlayerPosition, true);
    RefreshPlayerArmyCountUI();
}

// Loading a garrison only records its size and raises nothing, so the display has to be told here.
// Without the hook the event carries the same count twice, such as (30, 30): a refresh, not a gain
// or loss.
void GameManager::RefreshPlayerArmyCountUI() {
    if (CampaignLinks::Current().refreshPlayerArmyCountUI) {
        CampaignLinks::Current().refreshPlayerArmyCountUI();
        return;
    }
    const int count = GetPlayerArmyCount();
    EventBusService::OnPlayerArmyCountChanged.Raise(count, count);
}

// The party's garrison is the only one seeded with a start army. Others without a save return to
// their scene stacks, and nothing is stored for them.
void GameManager::ApplyActiveWorldGarrisonSavesToRegisteredGarrisons() {
    const std::string playerId = ResolvePlayerGarrisonId();
    bool wroteStartArmy = false;
    for (auto& [id, ref] : garrisonsById) {
        Garrison* garrison = ref.get();
        if (!garrison) continue;
        // Tested before the save lookup, so an entry stored under a transient id is ignored.
        if (IsTransientRuntimeGarrisonId(id)) {
            garrison->LoadSceneDefaultNoSave();
        } else if (const GarrisonSave* save = garrisonSaves.Find(id)) {
            garrison->LoadFromSave(save);
        } else if (id != playerId) {
            garrison->LoadSceneDefaultNoSave();
        } else {
            GarrisonSave start;
            if (TryCreatePlayerStartGarrisonSave(start)) {
                // Stored first and then loaded from the table, so the garrison and the table start
                // from the same record.
                garrisonSaves.Set(id, start);
                garrison->LoadFromSave(garrisonSaves.Find(id));
                wroteStartArmy = true;
            } else {
                garrison->LoadSceneDefaultNoSave();
                garrison->SaveData();
            }
        }
    }
    // Written once after the loop.
    if (wroteStartArmy) SaveGarrionData();
}

void GameManager::ClearActiveWorldLocalRuntimeStateAfterReset() {
    if (!_resourceDataInitialized) return;
    RemoveBalancesByScope(CurrencyScope::WorldLocal, true);
    ResetWorldLocalRestoreState();
    _inGameDayRemainingMovementSeconds = InGameDayLengthSeconds();
    garrisonSaves = GarrisonSaveTable{};
    _cachedPlayerBattleGarrisonId.clear();
    _cachedPlayerBattleGarrisonSave.reset();
    const std::string playerId = ResolvePlayerGarrisonId();
    // The ids are collected first because erasing from the map inside a range loop over it would
    // invalidate the loop's iterator. The party's own entry stays registered.
    std::vector<std::string> others;
    for (const auto& [id, ref] : garrisonsById)
        if (id != playerId) others.push_back(id);
    for (const std::string& id : others) garrisonsById.erase(id);
    // The reset deleted the world's files; the lifecycle and balance saves must not write them
    // back until a world is loaded again.
    _activeWorldStateUnsaveable = true;
    _activeWorldFilesDeleted = true;
}

void GameManager::HideAllGamePopupsForMainMenu() {
    const CampaignLinks& links = CampaignLinks::Current();
    if (links.cancelPendingBattleUiSwitch) links.cancelPendingBattleUiSwitch();
    PopupImage::HideAll(true, true);
    if (links.hideDiplomacyPanelInstant) links.hideDiplomacyPanelInstant();
    // Set to zero outright, whatever the count was before the popups were hidden.
    openMenuCount = 0;
    _cachedPlayerBattleGarrisonId.clear();
    _cachedPlayerBattleGarrisonSave.reset();
    _battleFlowPlayerMapPosition = {};
    _hasBattleFlowPlayerMapPosition = false;
    if (Image* lock = screenLock.get()) {
        // The tween is stopped before the alpha is set; a fade still running could otherwise
        // overwrite the 0 on its next step.
        Tweens::Kill(lock);
        lock->color.a = 0;
        lock->gameObject()->SetActive(false);
    }
}

}  // namespace vask
