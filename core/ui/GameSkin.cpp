// The game's UI skin.
#include "core/ui/GameSkin.h"

#include "engine/render/SpriteRegistry.h"
#include "engine/ui/UiSkin.h"

namespace vask {

// Fills a local UiSkin with sprites looked up by path and the tints that go with them, then
// installs it with a single UiSkin::Set call, so a half-filled skin is not put in place. The
// lookups happen during this call, so the sprites need to be registered beforehand.
void InstallGameSkin() {
    UiSkin skin;
    skin.panel = SpriteRegistry::Get("Sprites/UI/Panel");
    skin.popupFrame = SpriteRegistry::Get("Sprites/UI/PopupFrame");
    skin.button = SpriteRegistry::Get("Sprites/UI/Button");
    skin.sliderTrack = SpriteRegistry::Get("Sprites/UI/SliderTrack");
    skin.sliderFill = SpriteRegistry::Get("Sprites/UI/SliderFill");
    skin.sliderHandle = SpriteRegistry::Get("Sprites/UI/SliderHandle");
    skin.toggleBox = SpriteRegistry::Get("Sprites/UI/ToggleBox");
    skin.toggleCheck = SpriteRegistry::Get("Sprites/UI/ToggleCheck");
    skin.inputField = SpriteRegistry::Get("Sprites/UI/InputField");
    skin.badge = SpriteRegistry::Get("Sprites/UI/Badge");
    // The sprites are light and neutral; these tints give the game its colours.
    skin.panelColor = {0.25f, 0.30f, 0.42f, 1};
    skin.popupColor = {0.30f, 0.35f, 0.48f, 1};
    skin.buttonColor = {0.30f, 0.60f, 0.95f, 1};
    skin.buttonTextColor = Color::White();
    skin.trackColor = {0.34f, 0.38f, 0.50f, 1};
    skin.accentColor = {1.0f, 0.78f, 0.28f, 1};
    // A white tint leaves the handle sprite in its own colours.
    skin.handleColor = Color::White();
    skin.fieldColor = {0.98f, 0.96f, 0.92f, 1};
    skin.badgeColor = {0.93f, 0.32f, 0.28f, 1};
    // The local skin is moved from here, so later changes to it would not be a way to adjust the
    // installed one.
    UiSkin::Set(std::move(skin));
}

}  // namespace vask
