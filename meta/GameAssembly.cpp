// The game assembled: the scenes and, in each, the objects every subsystem contributes, in order.
// This is the one place that knows every subsystem, so it also hands start-up its three records.
#include <memory>
#include <stdexcept>
#include <string>

#include "battle/BattleNPCData.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattlefieldScene.h"
#include "campaign/GameManager.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementsData.h"
#include "core/GameInitiator.h"
#include "core/GameScenes.h"
#include "economy/EconomyScenes.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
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
        std::string problem;
        std::shared_ptr<SettlementData::SettlementsData> record =
            SettlementData::SettlementsData::LoadPackaged(SettlementData::SettlementsData::RecordName, &problem);
        if (!record) throw std::invalid_argument(problem + ". (Parameter 'asset')");
        SettlementData::SettlementsData::SetCurrent(record.get());
    }
};

void BuildMainMenuScene() {
    GameObject::Create("MainMenuManager")->AddComponent<MainMenuManager>();
    GameObject::Create("CloudServicesManager")->AddComponent<CloudServicesManager>();
}

void BuildGameScene() {
    BuildGameManagerObject();
    BuildCoreGameSceneObjects();
    BuildEconomyGameSceneObjects();
}

void BuildBattlefieldScene() { BuildBattlefield(); }
}  // namespace

void RegisterGameScenes() {
    // The campaign calls up into the strategic layer through these links (libraries link one way).
    CampaignLinks::Current().initializeDiplomacy = &DiplomacyService::Initialize;
    CampaignLinks::Current().saveDiplomacy = &DiplomacyService::Save;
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
