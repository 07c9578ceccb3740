// The territory overlay over the campaign map, a child of the map. Does not draw territories yet:
// it only keeps its map and counts its clears.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class MapManager;

class TerritoryOverlayRenderer : public Component {
public:
    void Initialize(MapManager* map) { _map = map; }
    // Drops what the overlay shows of the world that is being torn down.
    virtual void ClearOverlay() { ++_clearCount; }

    MapManager* map() const { return _map; }
    int clearCount() const { return _clearCount; }

private:
    MapManager* _map = nullptr;
    int _clearCount = 0;
};

}  // namespace vask
