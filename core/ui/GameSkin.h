// The game's UI skin: the sliced sprites of the UI atlas and the colours that tint them, installed
// for every control UiFactory builds.
#pragma once

namespace vask {

// Fills UiSkin from the sprite registry ("Sprites/UI/Panel", ...). A missing sprite is warned about
// by the registry and drawn as a flat tinted square.
void InstallGameSkin();

}  // namespace vask
