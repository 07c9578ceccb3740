// The campaign map's objects in the game scene: the map with its grid and world loader, the
// terrain shape builder and its parent, the corner smoother, the settlement templates, and a plain
// orthographic camera over the map (the map camera replaces it).
#pragma once

namespace vask {

class MapManager;

// Makes the map's objects with the values the scene sets; returns the map.
MapManager* BuildMapGameSceneObjects();

}  // namespace vask
