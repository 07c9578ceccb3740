// The bootstrap scene's start-up: makes the registry and the bus, makes the bootstrap services
// current, installs the three configuration records, then loads the content scenes one after
// another behind the loading overlay and raises GameLoaded.
#pragma once

#include <memory>
#include <string>

#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace vask {

class LoadingScreenService;
class UpdateManagerSCRIPT;
class InputManager;

// A configuration record that start-up installs as the game's current one. The record types live
// above core (palette and settlement registry in campaign, soldier constants in battle); the game
// assembly hands them to start-up through this.
class IStartupRecord {
public:
    virtual ~IStartupRecord() = default;
    // Installs the record; throws std::invalid_argument when the record is missing or unusable.
    virtual void InstallAsCurrent() = 0;
};

class GameInitiator : public Component {
public:
    // The engine has one scene queue, so the load priority is only passed along for the record.
    static constexpr int SceneLoadPriority = 100;

    // Set on the scene object.
    Ref<LoadingScreenService> _loadingScreenService;
    Ref<UpdateManagerSCRIPT> _updateManagerService;
    Ref<InputManager> _inputManagerService;
    std::string _mainMenuScene;
    std::string _gameScene;
    std::string _battleScene;
    std::shared_ptr<IStartupRecord> _relationShipData;
    std::shared_ptr<IStartupRecord> _battleNPCData;
    std::shared_ptr<IStartupRecord> _settlementsData;

    // The creation step runs when the object is created; the loading routine when it starts.
    void Awake() override;
    void Start() override;

    // Loads one scene additively and waits, a frame at a time, until it is done.
    Routine LoadSceneAsync(std::string scene);
    // After the last scene: hands memory that loading left unreferenced back to the system.
    void StartTheGame();

    bool creationStepCompleted() const { return _creationCompleted; }
    // True once a creation step has failed: the app must quit at once, saving nothing.
    static bool StartupStopped() { return _startupStopped; }

private:
    void RunCreationStep();
    Routine LoadTheGameRoutine();

    bool _creationCompleted = false;
    static inline bool _startupStopped = false;
};

}  // namespace vask
