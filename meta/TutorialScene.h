// The tutorial's objects in the game scene: its canvas above the battle's, the dimming overlay, the
// panel with the main text, the hint and the Skip button ("Tutorial/Skip"), the reward panel that
// is its own button ("Tutorial/Reward"), and the controller wired to the HUD it points at.
#pragma once

namespace vask {

struct MapHud;
class TutorialController;

// Above the battle HUD (20), so the hole can sit on its buttons; below the settings popup.
inline constexpr int TutorialCanvasSortingOrder = 30;

TutorialController* BuildTutorialObjects(const MapHud& hud);
// Fills the tutorial's links to the market, the roaming squads and the battle screens.
void LinkTutorialToGame();

}  // namespace vask
