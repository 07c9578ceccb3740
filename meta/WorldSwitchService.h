// Starts a world, or switches from the loaded one, as one routine over three frames: clears the map,
// makes the world active, loads its settlement registry, map picture and settlements, and a frame
// later rebinds the settlements, runs the "europe" reseed and reloads diplomacy. It also tells the
// game whether a switch runs and whether a world is loaded. Does not validate the world, save the
// previous one, load the world-local balances or the saved party position, or drive the menu and
// the loading screen yet.
#pragma once

#include <optional>
#include <string>

#include "campaign/WorldDefinitionSO.h"
#include "core/WorldSwitchStatus.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class GameObject;
class MapManager;

class WorldSwitchService : public Component {
public:
    static WorldSwitchService* Current() { return _current.get(); }
    // The instance; made on an object "WorldSwitchService" when there is none.
    static WorldSwitchService* EnsureExists();

    // Also readable below this folder, through WorldSwitchStatus.
    bool IsSwitching() const { return _flags.isSwitching; }
    bool HasLoadedWorld() const { return _flags.hasLoadedWorld; }
    void MarkNoWorldLoaded() { _flags.hasLoadedWorld = false; }

    // Starts the switch; false (with a warning) for no world or while a switch runs.
    bool TryStartWorld(const WorldDefinitionRuntime* world, GameObject* mainMenuCanvas);

    void Awake() override;
    void OnDestroy() override;

private:
    // After every successful switch: the map camera's box over the loaded world, the view on the party.
    static void FitMapConfinerToLoadedWorld(const MapManager& map);
    Routine SwitchWorldRoutine(WorldDefinitionRuntime world, Ref<GameObject> mainMenuCanvas);

    WorldSwitchFlags _flags;
    static inline Ref<WorldSwitchService> _current;
};

}  // namespace vask
