// Starts a world, or switches from the loaded one, as one routine over three frames behind the
// loading screen: clears the map, makes the world active, loads its settlement registry, map
// picture and settlements, and a frame later rebinds the settlements, runs the "europe" reseed and
// reloads diplomacy. It also tells the game whether a switch runs and whether a world is loaded.
// Does not validate the world, save the previous one, load the world-local balances or the saved
// party position, or drive the menu yet.
#pragma once

#include <optional>
#include <string>

#include "campaign/WorldDefinitionSO.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class GameObject;

class WorldSwitchService : public Component {
public:
    static WorldSwitchService* Current() { return _current.get(); }
    // The instance; made on an object "WorldSwitchService" when there is none.
    static WorldSwitchService* EnsureExists();

    bool IsSwitching() const { return _isSwitching; }
    bool HasLoadedWorld() const { return _hasLoadedWorld; }
    void MarkNoWorldLoaded() { _hasLoadedWorld = false; }

    // Starts the switch; false (with a warning) for no world or while a switch runs.
    bool TryStartWorld(const WorldDefinitionRuntime* world, GameObject* mainMenuCanvas);

    void Awake() override;
    void OnDestroy() override;

private:
    Routine SwitchWorldRoutine(WorldDefinitionRuntime world, Ref<GameObject> mainMenuCanvas);

    bool _isSwitching = false;
    bool _hasLoadedWorld = false;
    static inline Ref<WorldSwitchService> _current;
};

}  // namespace vask
