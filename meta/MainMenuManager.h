// The main menu: a card per packaged world; starts a world through the world switch, unlocks a
// world for gems or a watched advertisement, resets a world's save after its dialog, and comes back
// over the running game. While the first-launch tutorial is pending it starts "default" by itself,
// once per run and once after each reset of "default".
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "campaign/WorldDefinitionSO.h"
#include "core/IService.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class GameObject;
class RectTransform;
class WorldCard;
class WorldResetConfirmationPanel;

class MainMenuManager : public Component, public IService {
public:
    // --- Scene settings ---
    Ref<RectTransform> worldCardsContainer;  // the world cards live under it
    // Makes one world card under the container (the card template).
    std::function<WorldCard*(RectTransform* parent)> worldCardTemplate;
    Ref<GameObject> mainMenuCanvas;  // the menu counts as visible while it is active
    Ref<WorldResetConfirmationPanel> worldResetConfirmationPanel;  // may be absent
    std::string worldsFolder = "/worlds";  // the packaged folder of world definitions

    // --- Run time ---
    std::map<std::string, WorldDefinitionRuntime> loadedWorlds;  // by WorldId, ordinal
    bool didAutoStartTutorialWorld = false;
    bool isResettingWorld = false;
    bool isUnlockingWorld = false;

    void StartWorld(const WorldDefinitionRuntime* world);
    void RequestGemUnlock(const WorldDefinitionRuntime* world);
    void RequestAdUnlock(const WorldDefinitionRuntime* world);
    // With the dialog: shows it; without one: resets at once.
    void RequestResetWorld(const WorldDefinitionRuntime* world);
    void ResetWorldSaveFromMenu(const WorldDefinitionRuntime* world);
    // Brings the menu back over the game; false (with a warning) while a switch, the tutorial or
    // the battle flow runs.
    bool ShowMainMenuFromGame();

    bool IsMainMenuVisible() const;
    // The definition of a normalised id among the loaded worlds.
    bool TryGetWorld(const std::string& worldId, WorldDefinitionRuntime& world) const;
    // Every card's base interactable flag, its buttons re-applied.
    void SetWorldCardsInteractable(bool interactable);
    bool worldCardsInteractable() const { return _worldCardsInteractable; }
    void RefreshWorldCards();
    // The cards under the container, in order.
    std::vector<WorldCard*> WorldCards() const;

    // Destroys the cards and makes one per loaded world, in card order (when the menu starts).
    void PopulateWorldCards();
    // Runs at most once per run (again after a reset of "default"), once the map manager exists.
    void TryAutoStartTutorialWorld();

    // The run-time copies by id: an empty id is skipped, a later definition replaces an earlier one.
    static std::map<std::string, WorldDefinitionRuntime> CollectWorlds(
        const std::vector<const WorldDefinitionSO*>& definitions);
    // The card order: sortOrder ascending, then the plain displayName ordinally.
    static std::vector<const WorldDefinitionRuntime*> SortedForCards(
        const std::map<std::string, WorldDefinitionRuntime>& worlds);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void LoadWorldsFromResources();
    void CompleteAdUnlock(const WorldDefinitionRuntime& world);
    void CancelAdUnlock();
    void EndUnlock();
    void HandleGameLoaded();
    void HandleUnlocksChanged() { RefreshWorldCards(); }
    static bool IsWorldSwitchRunning();

    bool _worldCardsInteractable = true;
};

}  // namespace vask
