// The party token, its label canvas and the map camera.
#include "map/PartyScene.h"

#include "campaign/Garrison.h"
#include "engine/math/BoundsInt.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/BoxVolume.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Physics2DRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "map/PartyLabelService.h"
#include "map/PartyMapLabel.h"
#include "map/PlayerController.h"
#include "map/ZoomScale.h"

namespace vask {

namespace {
constexpr const char* PartySprite = "Sprites/Map/Party";
constexpr const char* PlayerGarrisonId = "Player";
// The open sea is where no layer has a tile: the camera clears to it.
constexpr Color SeaColor{0.13f, 0.33f, 0.55f, 1.0f};
constexpr float MapViewSize = MapStartViewSize;
constexpr float CameraDistance = 10.0f;     // the cameras look along +z from z = -10
constexpr float FollowDampingSeconds = 0.15f;
constexpr Vector3 BattlefieldCentre{-500, 500, 0};
constexpr Vector3 BattlefieldViewBox{60, 36, 1};
constexpr int PartySortingOrder = 20;
constexpr float PartyArtScale = 1.5f;  // the token reads at a glance among settlements

// A count over a token: dark rounded backdrop with a bold number, never in the way of taps.
RectTransform* MakePartyLabel(Transform* parent) {
    RectTransform* parentRect = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    Image* backdrop = UiFactory::CreateImage("Party Label", parentRect, {84, 40}, Color{0.08f, 0.07f, 0.06f, 0.72f});
    backdrop->raycastTarget = false;
    TextLabel* text = UiFactory::CreateText("Text", backdrop->rectTransform(), "0", 30, {84, 40});
    text->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text->raycastTarget = false;
    return backdrop->rectTransform();
}

BoxVolume* MakeBox(const char* name, Vector3 centre, Vector3 size) {
    GameObject* go = GameObject::Create(name);
    auto* box = go->AddComponent<BoxVolume>();
    box->center = centre;
    box->size = size;
    return box;
}
}  // namespace

PartySceneObjects BuildPartyAndMapCameraObjects() {
    PartySceneObjects built;

    // The label canvas comes first so the token's label finds its service when it starts.
    GameObject* labelsObject = GameObject::CreateInactive("CanvasPartyLabels");
    labelsObject->AddComponent<RectTransform>();
    auto* labelCanvas = labelsObject->AddComponent<Canvas>();
    labelCanvas->referenceResolution = {1920, 1080};
    labelCanvas->sortingOrder = -10;  // under every panel
    auto* labels = labelsObject->AddComponent<PartyLabelService>();
    labels->_labelTemplate = &MakePartyLabel;
    labelsObject->SetActive(true);

    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = MapViewSize;
    camera->backgroundColor = SeaColor;
    cameraObject->transform().SetPosition({0, 0, -CameraDistance});
    // Taps on world colliders (a settlement's bump) reach their pointer-click handlers.
    cameraObject->AddComponent<Physics2DRaycaster>();

    BoxVolume* worldBox = MakeBox("World Confiner", {0, 0, 0}, {200, 200, 1});
    BoxVolume* battleBox = MakeBox("Battlefield Confiner", BattlefieldCentre, BattlefieldViewBox);

    GameObject* vcamObject = GameObject::Create("Map Follow Camera");
    vcamObject->transform().SetPosition({0, 0, -CameraDistance});
    auto* vcam = vcamObject->AddComponent<FollowCamera>();
    vcam->lensOrthographicSize = MapViewSize;
    vcam->followOffset = {0, 0, -CameraDistance};
    vcam->damping = {FollowDampingSeconds, FollowDampingSeconds, FollowDampingSeconds};
    vcam->SetOutputCamera(camera);

    // The rig carries the controller: a scripted move's return point is the rig's own place.
    GameObject* rigObject = GameObject::CreateInactive("Camera Rig");
    vcam->SetFollow(&rigObject->transform());
    auto* controller = rigObject->AddComponent<CameraController>();
    controller->vcam = vcam;
    controller->rig = rigObject;
    controller->mainCamera = camera;
    controller->worldConfiner = worldBox;
    controller->battleConfiner = battleBox;
    rigObject->SetActive(true);
    built.camera = controller;

    GameObject* partyObject = GameObject::CreateInactive("Player");
    partyObject->tag = "Player";
    auto* garrison = partyObject->AddComponent<Garrison>();
    garrison->SetRuntimeId(PlayerGarrisonId);
    // Moved by its position in fixed steps; the body makes its contacts with settlements and squads.
    partyObject->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    partyObject->AddComponent<CircleCollider2D>(0.3f);
    // The token and its label's anchor keep their size on screen as the view zooms out past its
    // start, so the army and its count stay easy to find and the count stays on the token.
    GameObject* tokenObject = GameObject::Create("Token", &partyObject->transform());
    tokenObject->AddComponent<ZoomScale>()->persistentZoom = MapStartViewSize;
    GameObject* visualObject = GameObject::Create("Visual", &tokenObject->transform());
    auto* visual = visualObject->AddComponent<SpriteRenderer>();
    visual->sprite = SpriteRegistry::Get(PartySprite);
    visual->SetSortingLayerName("Units");  // over the settlements it walks past
    visual->sortingOrder = PartySortingOrder;
    visualObject->transform().SetLocalScale({PartyArtScale, PartyArtScale, 1});
    GameObject* anchor = GameObject::Create("Label Anchor", &tokenObject->transform());
    anchor->transform().SetLocalPosition({0, 2.3f, 0});
    built.party = partyObject->AddComponent<PlayerController>();
    auto* label = partyObject->AddComponent<PartyMapLabel>();
    label->_labelPosition = anchor;
    label->_mainVisual = visual;
    partyObject->SetActive(true);
    return built;
}

bool FitMapConfinerToLoadedWorld(const MapManager& map) {
    CameraController* controller = CameraController::Instance();
    BoxVolume* box = controller ? controller->worldConfiner.get() : nullptr;
    Rect area;
    if (!box || !map.TryGetCurrentWorldArea(area)) return false;
    Vector2 centre = area.center();
    box->transform().SetPosition({0, 0, 0});
    box->center = {centre.x, centre.y, 0};
    box->size = {area.width, area.height, 1};
    return true;
}

}  // namespace vask
