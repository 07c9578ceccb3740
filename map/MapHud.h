// The campaign map's screen interface for a landscape phone: the five currency counters along the
// top, the day counter at the top right, the army button at the bottom left and the settlement
// panel that slides in from the right. Built into the game scene after the campaign manager.
#pragma once

namespace vask {

class Canvas;
class InteractionPanel;

struct MapHud {
    Canvas* canvas = nullptr;
    InteractionPanel* settlementPanel = nullptr;
};

MapHud BuildMapHudObjects();

}  // namespace vask
