// Scene builders of the game.
#include "core/GameScenes.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace vask {

void RegisterGameScenes() {
    SceneManager::Register(BootstrapSceneName, [](Scene&) { GameObject::Create("Bootstrap"); });
}

}  // namespace vask
