// The campaign map's objects in the game scene: the map with its grid and world loader, the
// terrain shape builder and its parent, the corner smoother and the settlement templates (the
// party and the map camera come from PartyScene).
#pragma once

namespace vask {

class MapManager;

// Makes the map's objects with the values the scene sets; returns the map.
MapManager* BuildMapGameSceneObjects();

}  // namespace vask
