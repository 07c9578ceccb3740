// What the battle controller asks of the map's camera controller and the map runtime, which fill
// these in when they exist. The map camera and map runtime are not built yet: nothing fills them
// in the game so far (the headless battle runner installs its own battlefield camera).
#pragma once

#include <optional>

#include "engine/math/Math.h"

namespace vask {

// The terrain record of a map tile, as far as the battle reads it.
struct BattleTileData {
    Color terrainColor;
};

// A map tile as the battle tints by it: the tile and its terrain record.
struct BattleMapTile {
    const BattleTileData* data = nullptr;
};

// The camera operations a battle start, combat and reset call.
class IBattleCameraController {
public:
    virtual ~IBattleCameraController() = default;
    virtual void SetFollowPlayerWhileMoving(bool follow) = 0;
    // Confines the camera to its own battlefield box.
    virtual void ConfineToBattlefield() = 0;
    virtual void ForceChangeCameraPos(Vector2 position, float time) = 0;
    virtual void ForceChangeCameraZoom(float size, float time) = 0;
    virtual void SetPanEnabled(bool enabled) = 0;
    // The previous confiner and position, at once.
    virtual void RestorePrevCameraState() = 0;
    // Its battlefield box, used when the controller has no confiner of its own.
    virtual std::optional<Bounds> BattleConfinerBounds() const { return std::nullopt; }

    static IBattleCameraController*& Current() {
        static IBattleCameraController* current = nullptr;
        return current;
    }
};

// The map runtime's tile lookup under a world point.
class IBattleMapTileSource {
public:
    virtual ~IBattleMapTileSource() = default;
    virtual const BattleMapTile* DetectMapTile(Vector3 worldPosition) const = 0;

    static IBattleMapTileSource*& Current() {
        static IBattleMapTileSource* current = nullptr;
        return current;
    }
};

}  // namespace vask
