// The world switch routine.
#include "meta/WorldSwitchService.h"

#include <exception>
#include <set>

#include "campaign/GameManager.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementIds.h"
#include "campaign/SettlementsData.h"
#include "campaign/WorldStartConfigSO.h"
#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/LoadingScreenService.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/scene/GameObject.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "map/PartyLabelService.h"
#include "map/PartyScene.h"
#include "map/WorldLoadResult.h"
#include "meta/GuardedLookup.h"
#include "meta/MainMenuManager.h"
#include "meta/TutorialController.h"
#include "meta/WorldCompletionService.h"
#include "strategy/DiplomacyService.h"

namespace vask {

// What one switch holds while it runs. Its end runs the clean-up when a step throws (before the
// routine runner logs the failure); a routine stopped with its owner only clears the flag, since
// the scene around it is being torn down.
struct WorldSwitchService::SwitchRun {
    Ref<WorldSwitchService> service;
    Ref<GameObject> mainMenuCanvas;
    bool switchedSuccessfully = false;
    bool newWorldActive = false;  // the new world is committed in the save context
    bool cleanedUp = false;
    Ref<GameManager> gameManager;
    Ref<MapManager> mapManager;
    int exceptionsAtStart = std::uncaught_exceptions();

    ~SwitchRun() {
        WorldSwitchService* owner = service.get();
        if (cleanedUp || !owner) return;
        if (std::uncaught_exceptions() <= exceptionsAtStart) {
            owner->_flags.isSwitching = false;
            return;
        }
        if (newWorldActive) RecoverFromFailedWorldLoad(*owner, *this);
        owner->CleanUp(*this);
    }
};

void WorldSwitchService::FitMapConfinerToLoadedWorld(const MapManager& map) {
    // The camera's box is sized to the map only once the map has loaded; before that it is a
    // stand-in box, and the view could drift off the world into empty sea.
    if (!vask::FitMapConfinerToLoadedWorld(map)) {
        Log::Warning("WorldSwitchService: The map camera's box could not be fitted to the loaded world.");
        return;
    }
    // The party stands where the world's state placed it; the view starts over it, inside the new
    // box. The view is first put back on its rig, so that where it lagged or was clamped in the old
    // world does not carry over as an offset into the new one.
    CameraController* camera = CameraController::Instance();
    if (!camera) return;
    FollowCamera* vcam = camera->vcam.get();
    if (vcam && camera->rig && camera->mainCamera)
        vcam->ForceCameraPosition(camera->rig->transform().position() + vcam->followOffset,
                                  camera->mainCamera->transform().rotation());
    camera->SnapMapCameraToPlayer();
}

WorldSwitchService* WorldSwitchService::EnsureExists() {
    if (WorldSwitchService* current = _current.get()) return current;
    GameObject* go = GameObject::Create("WorldSwitchService");
    WorldSwitchService* service = go->AddComponent<WorldSwitchService>();
    _current = service;
    WorldSwitchStatus::Install(&service->_flags);
    return service;
}

void WorldSwitchService::Awake() {
    if (_current && _current.get() != this) {
        Object::Destroy(gameObject());
        return;
    }
    _current = this;
    WorldSwitchStatus::Install(&_flags);
}

void WorldSwitchService::OnDestroy() {
    if (_current.get() == this) _current.Reset();
    WorldSwitchStatus::Uninstall(&_flags);
}

void WorldSwitchService::SafeTogglePlayerInput(bool enabled) {
    try {
        InputManager::TogglePlayerActions(enabled);
    } catch (...) {
        // The switch goes on whatever the input layer does.
    }
}

bool WorldSwitchService::ValidateWorld(const WorldDefinitionRuntime* world, std::string& error) {
    error.clear();
    if (!world) {
        error = "World is null.";
        return false;
    }
    const std::string id = world->WorldId();
    // "." and ".." would name the data folder's root or "worlds/" itself as the world's save folder.
    if (id.empty() || !SettlementData::SettlementIds::IsValid(id)) {
        error = "World id '" + world->worldId + "' is invalid.";
        return false;
    }
    // A missing picture is this one warning; only one that exists is decoded.
    if (!Assets::Exists(world->MapResourcePath(), ".png") || !Assets::LoadPicture(world->MapResourcePath())) {
        error = "Missing map at Resources/" + world->MapResourcePath() + ".";
        return false;
    }
    const WorldStartConfigSO* config =
        world->worldStartConfig.empty() || !Assets::Exists(world->worldStartConfig)
            ? nullptr
            : WorldStartConfigSO::Load(world->worldStartConfig);
    if (!config) {
        Log::Warning("WorldSwitchService: World '" + id +
                     "' has no WorldStartConfigSO. Fresh player start will use legacy fallbacks.");
    } else {
        if (!config->HasPlayerGarrisonSeed())
            Log::Warning("WorldSwitchService: World '" + id + "' WorldStartConfigSO has no player garrison seed.");
        if (!config->HasAnyWorldLocalResourceSeed())
            Log::Warning("WorldSwitchService: World '" + id + "' WorldStartConfigSO has no positive COIN/FOOD/XP seed.");
    }
    const WorldSettlementLayoutSO* layout = world->settlementLayout;
    if (!layout) {
        error = "Settlement layout is not assigned.";
        return false;
    }
    if (layout->entries.empty()) {
        error = "Settlement layout has no entries.";
        return false;
    }
    std::set<std::string, SettlementData::SettlementIds::Comparer> ids;
    for (const WorldSettlementLayoutEntry& entry : layout->entries) {
        if (!entry.settlementData) {
            error = "Settlement layout has an entry without SettlementDataSO.";
            return false;
        }
        const std::string& assetName = entry.settlementData->assetName;
        if (entry.settlementTemplate.empty()) {
            error = "Settlement '" + assetName + "' has no prefab.";
            return false;
        }
        const std::string settlementId = entry.SettlementId();
        if (settlementId.empty() || !SettlementData::SettlementIds::IsValid(settlementId)) {
            error = "Settlement '" + assetName + "' has invalid id '" + settlementId + "'.";
            return false;
        }
        if (!ids.insert(settlementId).second) {
            error = "Duplicate settlement id '" + settlementId + "'.";
            return false;
        }
    }
    return true;
}

bool WorldSwitchService::TryStartWorld(const WorldDefinitionRuntime* world, GameObject* mainMenuCanvas) {
    if (!world) {
        Log::Warning("WorldSwitchService: Cannot start a null world.");
        return false;
    }
    if (_flags.isSwitching) {
        Log::Warning("WorldSwitchService: World switch already in progress. Ignoring '" + world->WorldId() + "'.");
        return false;
    }
    StartRoutine(SwitchWorldRoutine(*world, mainMenuCanvas));
    return true;
}

void WorldSwitchService::RecoverFromFailedWorldLoad(WorldSwitchService& service, SwitchRun& run) {
    // The new world is active with its settlement states and balances, but diplomacy still holds the
    // previous world's record and no settlement stands on the map. Counting no world as loaded, and
    // keeping the campaign manager's and diplomacy's state out of the new world's folder, means
    // neither the next switch nor the pause, focus and quit saves write the old world's diplomacy or
    // party position over the new world's files.
    service.MarkNoWorldLoaded();
    DiplomacyService::ClearActiveWorldCache();
    if (GameManager* gm = run.gameManager.get()) gm->MarkActiveWorldStateUnsaveable();
}

Routine WorldSwitchService::SwitchWorldRoutine(WorldDefinitionRuntime world, Ref<GameObject> mainMenuCanvas) {
    SwitchRun run;
    run.service = this;
    run.mainMenuCanvas = mainMenuCanvas;
    _flags.isSwitching = true;
    if (MainMenuManager* menu = GetService<MainMenuManager>()) menu->SetWorldCardsInteractable(false);
    if (PartyLabelService* labels = GetService<PartyLabelService>()) labels->SetLabelsVisible(false);
    SafeTogglePlayerInput(false);
    LoadingScreenService::Show();
    LoadingScreenService::SetProgress(0);
    co_await NextFrame();

    std::string error;
    if (!ValidateWorld(&world, error)) {
        Log::Warning("WorldSwitchService: World '" + world.WorldId() + "' is not valid. " + error);
        CleanUp(run);
        co_return;
    }
    LoadingScreenService::SetProgress(20);
    const bool hadLoadedWorld = _flags.hasLoadedWorld;
    run.gameManager = GetService<GameManager>();
    run.mapManager = GetService<MapManager>();
    if (hadLoadedWorld)
        if (GameManager* gm = run.gameManager.get()) gm->SaveActiveWorldState();
    LoadingScreenService::SetProgress(35);
    MapManager* mapManager = run.mapManager.get();
    if (!mapManager) {
        Log::Error("WorldSwitchService: MapManager is not ready.");
        CleanUp(run);
        co_return;
    }
    mapManager->ClearCurrentWorldRuntime();
    WorldSaveContext::CommitActiveWorld(&world);
    run.newWorldActive = true;
    SettlementData::SettlementsData::LoadForWorld(world.settlementLayout);
    if (GameManager* gm = run.gameManager.get()) gm->LoadActiveWorldStateBeforeRuntimeObjects(&world);
    WorldLoadResult loaded = mapManager->TryLoadWorld(&world);
    if (!loaded.Success) {
        Log::Warning("WorldSwitchService: Failed to load world map '" + world.WorldId() + "'. " + loaded.Message);
        RecoverFromFailedWorldLoad(*this, run);
        CleanUp(run);
        co_return;
    }
    LoadingScreenService::SetProgress(55);
    LoadingScreenService::SetProgress(70);
    mapManager->SpawnSettlements(world.settlementLayout);
    co_await NextFrame();

    // The map may have gone with its scene during the frame; what needs it is then skipped.
    mapManager = run.mapManager.get();
    if (GameManager* gm = run.gameManager.get()) gm->ApplyActiveWorldStateToRuntimeObjects(&world);
    if (EventBusService::OnSettlementsStateReloaded.HasHandlers()) EventBusService::OnSettlementsStateReloaded.Raise();
    if (mapManager)
        EuropeSettlementGarrisonSeedMigration::RunIfNeeded(world.WorldId(), &mapManager->RegisteredSettlements());
    DiplomacyService::ReloadForActiveWorld();
    if (GameObject* menu = mainMenuCanvas.get()) menu->SetActive(false);
    WorldSaveContext::NotifyActiveWorldChanged();
    _flags.hasLoadedWorld = true;
    run.switchedSuccessfully = true;
    LoadingScreenService::SetProgress(100);
    if (mapManager) FitMapConfinerToLoadedWorld(*mapManager);
    Log::Info("WorldSwitchService: World '" + world.WorldId() + "' loaded.");
    CleanUp(run);
}

void WorldSwitchService::CleanUp(SwitchRun& run) {
    run.cleanedUp = true;
    LoadingScreenService::Hide();
    GameObject* menuCanvas = run.mainMenuCanvas.get();
    const bool menuHidden = !menuCanvas || !menuCanvas->activeInHierarchy();
    if (PartyLabelService* labels = GetService<PartyLabelService>()) labels->SetLabelsVisible(menuHidden);
    SafeTogglePlayerInput(menuHidden);
    if (MainMenuManager* menu = GetService<MainMenuManager>()) menu->SetWorldCardsInteractable(true);
    _flags.isSwitching = false;
    if (!run.switchedSuccessfully) return;
    // With the switch over and the world loaded, what waits for both may now begin.
    if (GameManager* gm = run.gameManager.get()) gm->HideAllGamePopupsForMainMenu();
    // The map's fixed panels (counters, day counter, army button) come back with the new world.
    EventBusService::OnForcedUI.Raise(PopupType::Static, false);
    TutorialController::TryStartPendingTutorialForActiveWorld();
    WorldCompletionService::TryShowPendingCompletion();
}

}  // namespace vask
