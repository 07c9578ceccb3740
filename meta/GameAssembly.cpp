// The game assembled: the scenes and, in each, the objects every subsystem contributes, in order.
// This is the one place that knows every subsystem, so it also hands start-up its three records.
#include <memory>
#include <vector>

#include "battle/BattleNPCData.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattlefieldScene.h"
#include "campaign/GameManager.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementsData.h"
#include "campaign/WorldDefinitionSO.h"
#include "map/MapManager.h"
#include "core/GameInitiator.h"
#include "core/EventBusService.h"
#include "core/GameScenes.h"
#include "economy/EconomyScenes.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "map/MapScene.h"
#include "meta/WorldSwitchService.h"
#include "strategy/StrategyPresenters.h"
#include "meta/CloudServicesManager.h"
#include "meta/MainMenuManager.h"
#include "meta/WorldCompletionService.h"
#include "strategy/DiplomacyService.h"

namespace vask {

namespace {
// The owner colour palette: the packaged record itself becomes current.
class RelationShipDataRecord : public IStartupRecord {
public:
    void InstallAsCurrent() override {
        Relationships::RelationShipData::SetCurrent(Relationships::RelationShipData::LoadPackaged());
    }
};

// The soldier constants: the packaged record itself becomes current.
class BattleNPCDataRecord : public IStartupRecord {
public:
    void InstallAsCurrent() override { NPCData::BattleNPCData::SetCurrent(NPCData::BattleNPCData::LoadPackaged()); }
};

// The settlement registry: a run-time copy of the packaged record becomes current.
class SettlementsDataRecord : public IStartupRecord {
public:
    void InstallAsCurrent() override {
        std::shared_ptr<SettlementData::SettlementsData> record = SettlementData::SettlementsData::LoadPackaged();
        SettlementData::SettlementsData::SetCurrent(record.get());
    }
};

void BuildMainMenuScene() {
    GameObject::Create("MainMenuManager")->AddComponent<MainMenuManager>();
    WorldSwitchService::EnsureExists();
    GameObject::Create("CloudServicesManager")->AddComponent<CloudServicesManager>();
}

void BuildGameScene() {
    BuildGameManagerObject();
    BuildCoreGameSceneObjects();
    BuildMapGameSceneObjects();
    BuildEconomyGameSceneObjects();
}

void BuildBattlefieldScene() { BuildBattlefield(); }

// Until the main menu starts worlds, the game goes straight into the default world once every
// scene is up, through the world switch, with the camera over the party's spawn.
void StartDefaultWorldAfterGameLoaded() {
    const WorldDefinitionSO* definition = WorldDefinitionSO::Load("worlds/default");
    if (!definition) {
        Log::Error("GameAssembly: The default world's definition is missing; no world is started.");
        return;
    }
    WorldDefinitionRuntime world = definition->ToRuntime();
    if (!WorldSwitchService::EnsureExists()->TryStartWorld(&world, nullptr)) return;
    if (Camera* camera = Camera::main())
        camera->transform().SetPosition({world.playerSpawnPosition.x, world.playerSpawnPosition.y, -10.0f});
}

// The map's teardown reaches the strategic layer through these.
void LinkMapToStrategicLayer() {
    MapRuntimeLinks& links = MapRuntimeLinks::Current();
    links.clearCampaignMarkers = [] {
        if (CampaignArmyVisualManager* markers = CampaignArmyVisualManager::Current()) markers->ClearAllMarkers();
    };
    links.clearThreatIndicators = [] {
        if (ThreatIndicatorPanel* indicators = ThreatIndicatorPanel::Current()) indicators->ClearAllIndicators();
    };
    links.cleanupTransientBattleGarrisons = &DiplomacyService::CleanupTransientBattleGarrisons;
    links.findAmbientSquadsToClear = [] {
        std::vector<GameObject*> squads;
        for (AmbientSquadController* squad : Engine::FindObjectsOfType<AmbientSquadController>(true))
            if (!squad->_preserveDuringWorldSwitch) squads.push_back(squad->gameObject());
        return squads;
    };
}
}  // namespace

void RegisterGameScenes() {
    // The campaign calls up into the strategic layer through these links (libraries link one way).
    CampaignLinks::Current().initializeDiplomacy = &DiplomacyService::Initialize;
    CampaignLinks::Current().saveDiplomacy = &DiplomacyService::Save;
    CampaignLinks::Current().canPlayerStartBattleAgainst = &DiplomacyService::CanPlayerStartBattleAgainst;
    CampaignLinks::Current().tryDeclarePlayerWarForGarrison = &DiplomacyService::TryDeclarePlayerWarForGarrison;
    LinkMapToStrategicLayer();
    EventBusService::GameLoaded.Remove(&StartDefaultWorldAfterGameLoaded);
    EventBusService::GameLoaded.Add(&StartDefaultWorldAfterGameLoaded);
    BattleResultPanel::showPendingWorldCompletion = &WorldCompletionService::TryShowPendingCompletion;
    SceneManager::Register(BootstrapSceneName, [](Scene&) {
        BootstrapSetup setup;
        setup.relationShipData = std::make_shared<RelationShipDataRecord>();
        setup.battleNPCData = std::make_shared<BattleNPCDataRecord>();
        setup.settlementsData = std::make_shared<SettlementsDataRecord>();
        BuildBootstrapScene(setup);
    });
    SceneManager::Register(MainMenuSceneName, [](Scene&) { BuildMainMenuScene(); });
    SceneManager::Register(GameSceneName, [](Scene&) { BuildGameScene(); });
    SceneManager::Register(BattlefieldSceneName, [](Scene&) { BuildBattlefieldScene(); });
}

}  // namespace vask
