// The game's scenes, registered with the scene manager at start: the bootstrap scene the app starts
// in, then the content scenes it loads.
#pragma once

namespace vask {

inline constexpr const char* BootstrapSceneName = "Bootstrap";

void RegisterGameScenes();

}  // namespace vask
