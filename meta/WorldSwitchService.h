// Starts a world, or switches from the loaded one, as one routine over three frames behind the
// loading screen: checks the world's record and map picture, saves the loaded world, clears the map,
// makes the new world active, loads its settlement registry, balances, garrisons, map picture and
// settlements; a frame later applies the saved state to the live objects, runs the "europe" reseed,
// reloads diplomacy, hides the menu canvas it was given and announces the change. A clean-up puts
// the loading screen, labels, input and world cards back however the routine ends. It also tells the
// game whether a switch runs and whether a world is loaded (readable below this folder through
// WorldSwitchStatus).
#pragma once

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

    bool IsSwitching() const { return _flags.isSwitching; }
    bool HasLoadedWorld() const { return _flags.hasLoadedWorld; }
    void MarkNoWorldLoaded() { _flags.hasLoadedWorld = false; }

    // Starts the switch and runs its first frame before returning; false (with a warning) for no
    // world or while a switch runs. The loaded world started again is saved, cleared and reloaded.
    bool TryStartWorld(const WorldDefinitionRuntime* world, GameObject* mainMenuCanvas);

    // The checks a world must pass before anything is saved or cleared; the first failure's text
    // goes to error (empty on success). A missing start configuration only warns.
    static bool ValidateWorld(const WorldDefinitionRuntime* world, std::string& error);
    // The player's map input on or off; a failure of the switch is swallowed.
    static void SafeTogglePlayerInput(bool enabled);

    void Awake() override;
    void OnDestroy() override;

private:
    struct SwitchRun;
    // After every successful switch: the map camera's box over the loaded world, the view on the party.
    static void FitMapConfinerToLoadedWorld(const MapManager& map);
    Routine SwitchWorldRoutine(WorldDefinitionRuntime world, Ref<GameObject> mainMenuCanvas);
    // Puts back what the first frame took away; the success-only group runs after IsSwitching clears.
    void CleanUp(SwitchRun& run);
    // A load that failed after the new world became active (its map, or a thrown step): nothing of
    // the old world may be saved into the new world's folder until a load succeeds.
    static void RecoverFromFailedWorldLoad(WorldSwitchService& service, SwitchRun& run);

    WorldSwitchFlags _flags;
    static inline Ref<WorldSwitchService> _current;
};

}  // namespace vask
