// The main menu: registered in the registry when created; it counts the GameLoaded events it hears.
// Not built yet: it shows no world cards and never starts a world, not even for the tutorial.
#pragma once

#include "core/IService.h"
#include "engine/scene/Component.h"

namespace vask {

class MainMenuManager : public Component, public IService {
public:
    // Whether the menu is on screen (the threat indicators ask).
    bool IsMainMenuVisible() const { return _visible; }
    void SetMainMenuVisible(bool visible) { _visible = visible; }

    // The first-launch tutorial is pending while "FirstLaunch" is 1, its value while the key is missing.
    static bool IsTutorialPending();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    int gameLoadedCount() const { return _gameLoadedCount; }

private:
    void HandleGameLoaded();
    bool _visible = true;
    int _gameLoadedCount = 0;
};

}  // namespace vask
