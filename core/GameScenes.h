// The game's scenes, built by code: the bootstrap scene the app starts in, and the three content
// scenes that start-up loads on top of it (main menu, campaign game, battlefield). Each subsystem
// contributes the objects it owns; the game assembly (meta/GameAssembly.cpp) registers the scenes
// with every contribution in order.
#pragma once

#include <memory>
#include <string>

namespace vask {

class GameInitiator;
class IStartupRecord;

inline constexpr const char* BootstrapSceneName = "Bootstrap";
inline constexpr const char* MainMenuSceneName = "MainMenu";
inline constexpr const char* GameSceneName = "Game";
inline constexpr const char* BattlefieldSceneName = "Battlefield";

// Registers the bootstrap and content scenes with the scene manager (defined by the game assembly).
void RegisterGameScenes();

// The record name of the world the game goes into once every scene is up: "worlds/default" unless
// a runner picks another world before start-up (defined by the game assembly).
std::string& StartWorldRecordName();

// What the bootstrap scene is given: the three records start-up installs and the scenes it loads.
struct BootstrapSetup {
    std::shared_ptr<IStartupRecord> relationShipData;
    std::shared_ptr<IStartupRecord> battleNPCData;
    std::shared_ptr<IStartupRecord> settlementsData;
    std::string mainMenuScene = MainMenuSceneName;
    std::string gameScene = GameSceneName;
    std::string battleScene = BattlefieldSceneName;
};

// The bootstrap scene's objects: GameInitiator, the loading overlay, the update loop, the input
// owner, the device settings and the audio hub. GameInitiator is activated first, so its creation
// step completes before any other component of the scene wakes.
GameInitiator* BuildBootstrapScene(const BootstrapSetup& setup);

// Core's objects in the campaign game scene (the timer store).
void BuildCoreGameSceneObjects();

}  // namespace vask
