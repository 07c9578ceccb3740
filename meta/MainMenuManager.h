// The main menu: registered in the registry when created; it counts the GameLoaded events it hears,
// keeps whether its world cards may be pressed and finds world definitions by id.
// Not built yet: it shows no world cards, never starts a world (not even for the tutorial) and
// cannot come back from the game.
#pragma once

#include <string>

#include "core/IService.h"
#include "engine/scene/Component.h"

namespace vask {

struct WorldDefinitionSO;

class MainMenuManager : public Component, public IService {
public:
    // Whether the menu is on screen (the threat indicators ask).
    bool IsMainMenuVisible() const { return _visible; }
    void SetMainMenuVisible(bool visible) { _visible = visible; }

    // Whether the world cards' buttons take presses; with no cards shown it only keeps the flag.
    void SetWorldCardsInteractable(bool interactable) { _worldCardsInteractable = interactable; }
    bool worldCardsInteractable() const { return _worldCardsInteractable; }

    // The packaged world definition whose id is worldId; null when none has it.
    const WorldDefinitionSO* TryGetWorld(const std::string& worldId) const;
    // Meant to leave the game for the menu; the menu is not built, so it logs that and stays.
    void ShowMainMenuFromGame();

    // The first-launch tutorial is pending while "FirstLaunch" is 1, its value while the key is missing.
    static bool IsTutorialPending();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    int gameLoadedCount() const { return _gameLoadedCount; }

private:
    void HandleGameLoaded();
    bool _visible = true;
    bool _worldCardsInteractable = true;
    int _gameLoadedCount = 0;
};

}  // namespace vask
