// Builds the diplomacy panel's objects for a landscape phone: the entry button inside the map HUD's
// panel group (so it slides away with the other map panels in battles) and the panel over the map.
#pragma once

namespace vask {

class DiplomacyPanelController;
class RectTransform;

// `hudRoot` is the map HUD canvas's rectangle, `mapPanels` its group of fixed map panels.
DiplomacyPanelController* BuildDiplomacyPanelObjects(RectTransform* hudRoot, RectTransform* mapPanels);

}  // namespace vask
