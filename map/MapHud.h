// The campaign map's screen interface for a landscape phone: the five currency counters along the
// top, the day counter at the top right, the army button at the bottom left and the settlement
// panel that slides in from the right. Built into the game scene after the campaign manager.
#pragma once

#include "engine/math/Math.h"

namespace vask {

class Canvas;
class InteractionPanel;
class PopupImage;

struct MapHud {
    Canvas* canvas = nullptr;
    InteractionPanel* settlementPanel = nullptr;
    PopupImage* fixedPanels = nullptr;  // counters, day counter and army button, one map panel group
    Vector2 besideCounters;              // top-left corner of the free place right of the counters, in fixedPanels
};

MapHud BuildMapHudObjects();

}  // namespace vask
