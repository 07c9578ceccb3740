// The world switch routine.
#include "meta/WorldSwitchService.h"

#include "campaign/GameManager.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/scene/GameObject.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "map/PartyScene.h"
#include "map/WorldLoadResult.h"
#include "strategy/DiplomacyService.h"

namespace vask {

namespace {
// Clears the switching flag however the routine ends: finished, failed, or stopped with its owner.
struct SwitchingScope {
    bool& flag;
    explicit SwitchingScope(bool& f) : flag(f) { flag = true; }
    ~SwitchingScope() { flag = false; }
};

template <class T>
T* GetService() {
    return SingletonService::Current() ? SingletonService::Current()->Get<T>() : nullptr;
}
}  // namespace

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

Routine WorldSwitchService::SwitchWorldRoutine(WorldDefinitionRuntime world, Ref<GameObject> mainMenuCanvas) {
    SwitchingScope switching(_flags.isSwitching);
    co_await NextFrame();

    GameManager* gameManager = GetService<GameManager>();
    MapManager* mapManager = GetService<MapManager>();
    if (!mapManager) {
        Log::Error("WorldSwitchService: MapManager is not ready.");
        co_return;
    }
    if (gameManager && _flags.hasLoadedWorld) gameManager->SaveActiveWorldState();
    mapManager->ClearCurrentWorldRuntime();
    WorldSaveContext::CommitActiveWorld(&world);
    SettlementData::SettlementsData::LoadForWorld(world.settlementLayout);
    if (gameManager) {
        gameManager->SetActiveWorldStartConfig(&world);
        try {
            gameManager->LoadActiveWorldStateBeforeRuntimeObjects(&world);
        } catch (const std::exception& e) {
            Log::Error("WorldSwitchService: The campaign state of world '" + world.WorldId() + "' could not be loaded: " +
                       e.what());
            co_return;
        }
    }
    WorldLoadResult loaded = mapManager->TryLoadWorld(&world);
    if (!loaded.Success) {
        Log::Warning("WorldSwitchService: Failed to load world map '" + world.WorldId() + "'. " + loaded.Message);
        co_return;
    }
    mapManager->SpawnSettlements(world.settlementLayout);
    co_await NextFrame();
    gameManager = GetService<GameManager>();
    if (gameManager) gameManager->ApplyActiveWorldStateToRuntimeObjects(&world);

    if (EventBusService::OnSettlementsStateReloaded.HasHandlers()) EventBusService::OnSettlementsStateReloaded.Raise();
    EuropeSettlementGarrisonSeedMigration::RunIfNeeded(world.WorldId(), &mapManager->RegisteredSettlements());
    DiplomacyService::ReloadForActiveWorld();
    if (GameObject* menu = mainMenuCanvas.get()) menu->SetActive(false);
    WorldSaveContext::NotifyActiveWorldChanged();
    _flags.hasLoadedWorld = true;
    if (gameManager) gameManager->HideAllGamePopupsForMainMenu();
    // The map's fixed panels (counters, day counter, army button) come back with the new world.
    EventBusService::OnForcedUI.Raise(PopupType::Static, false);
    FitMapConfinerToLoadedWorld(*mapManager);
    Log::Info("WorldSwitchService: World '" + world.WorldId() + "' loaded.");
}

}  // namespace vask
