// The party and the map camera in the game scene: the party token with its art, contact collider,
// garrison, movement and label; the label canvas with its service; the rendering camera, the follow
// camera, the camera rig with the map camera controller, and the map's and the battlefield's boxes.
#pragma once

namespace vask {

class CameraController;
class MapManager;
class PlayerController;

struct PartySceneObjects {
    PlayerController* party = nullptr;
    CameraController* camera = nullptr;
};

// Makes the objects with the values the scene sets.
PartySceneObjects BuildPartyAndMapCameraObjects();

// Fits the map camera's box over the loaded world's cells; false (box unchanged) without a world.
bool FitMapConfinerToLoadedWorld(const MapManager& map);

}  // namespace vask
