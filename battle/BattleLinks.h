// What the battle controller asks of the map's camera controller and the map runtime. The game's
// assembly installs the camera (the headless battle runner its own battlefield camera) and the
// map's tile lookup; without a lookup the battlefield takes its fallback tint.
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
    // A screen point on the battlefield plane (z = 0); the main camera's projection unless the
    // controller knows better. False without a camera.
    virtual bool TryScreenToGameplayPlane(Vector2 screenPosition, Vector3& world) const;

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
