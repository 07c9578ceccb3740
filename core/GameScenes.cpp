// Core's scene contributions: the bootstrap scene and the timer store of the game scene.
#include "core/GameScenes.h"

#include "core/GameInitiator.h"
#include "core/GameQualitySettings.h"
#include "core/InputManager.h"
#include "core/LoadingScreenService.h"
#include "core/TimerManager.h"
#include "core/UpdateManagerSCRIPT.h"
#include "core/VaskGameAudio.h"
#include "core/ui/GameSkin.h"
#include "engine/assets/Assets.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace vask {

// Builds the start-up objects inactive, wires them together, and only then activates them. Awake
// waits for activation, so GameInitiator finds its references, scene names and records already set
// when it wakes. It is activated first and calls Initialize on the loading, update and input
// services while their own objects are still inactive. The pointer returned is the initiator,
// already past its creation step, whether that step succeeded or stopped.
GameInitiator* BuildBootstrapScene(const BootstrapSetup& setup) {
    GameObject* initiatorObject = GameObject::CreateInactive("GameInitiator");
    auto* initiator = initiatorObject->AddComponent<GameInitiator>();

    InstallGameSkin();
    GameObject* loadingObject = GameObject::CreateInactive("LoadingScreen");
    auto* loading = loadingObject->AddComponent<LoadingScreenService>();
    LoadingScreenService::BuildOverlay(*loading);

    GameObject* updateObject = GameObject::CreateInactive("UpdateManager");
    auto* updateManager = updateObject->AddComponent<UpdateManagerSCRIPT>();
    GameObject* inputObject = GameObject::CreateInactive("InputManager");
    auto* inputManager = inputObject->AddComponent<InputManager>();
    GameObject* deviceObject = GameObject::CreateInactive("AndroidSettings");
    deviceObject->AddComponent<AndroidSettings>();
    GameObject* audioObject = GameObject::CreateInactive("VaskGameAudio");
    auto* audio = audioObject->AddComponent<VaskGameAudio>();
    // Without the record the hub keeps the sounds it was constructed with and is still activated
    // below.
    if (auto sounds = Assets::LoadRecord<GameAudioSounds>(VaskGameAudio::SoundsRecord)) audio->SetSounds(*sounds);

    // These assignments must stay above the SetActive calls: Awake reads the services and records
    // at once, and a null settlements record stops start-up.
    initiator->_loadingScreenService = loading;
    initiator->_updateManagerService = updateManager;
    initiator->_inputManagerService = inputManager;
    initiator->_mainMenuScene = setup.mainMenuScene;
    initiator->_gameScene = setup.gameScene;
    initiator->_battleScene = setup.battleScene;
    initiator->_relationShipData = setup.relationShipData;
    initiator->_battleNPCData = setup.battleNPCData;
    initiator->_settlementsData = setup.settlementsData;

    initiatorObject->SetActive(true);
    loadingObject->SetActive(true);
    updateObject->SetActive(true);
    inputObject->SetActive(true);
    deviceObject->SetActive(true);
    audioObject->SetActive(true);
    return initiator;
}

void BuildCoreGameSceneObjects() { GameObject::Create("TimerManager")->AddComponent<TimerManager>(); }

}  // namespace vask
