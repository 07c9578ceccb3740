// The diplomacy panel's map view: the camera zooms out and pans to the selected faction's capital, a
// ring marks the capital and the territory overlay shows its diplomacy view; closing puts the camera's
// position, zoom and following back, the following only once the camera has travelled back.
#include <cmath>

#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/SingletonService.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "map/TerritoryOverlayRenderer.h"
#include "strategy/DiplomacyPanelController.h"
#include "strategy/DiplomacyService.h"

namespace vask {

using Relationships::OwnerType;
using SettlementData::SettlementState;

namespace {
// The registered map camera behind the panel's camera interface.
class RegisteredMapCamera final : public IDiplomacyMapCamera {
public:
    explicit RegisteredMapCamera(CameraController& camera) : _camera(camera) {}
    bool FollowPlayerWhileMoving() const override { return _camera.FollowPlayerWhileMoving(); }
    void SetFollowPlayerWhileMoving(bool follow) override { _camera.SetFollowPlayerWhileMoving(follow); }
    std::optional<Vector2> RigPosition() const override {
        // Without a rig there is no position to report. The empty result tells the panel not to
        // remember one, so closing does not move the camera to a made-up point.
        if (!_camera.rig) return std::nullopt;
        Vector3 p = _camera.rig->transform().position();
        return Vector2{p.x, p.y};
    }
    std::optional<float> Zoom() const override {
        if (!_camera.vcam) return std::nullopt;
        return _camera.vcam->lensOrthographicSize;
    }
    void ForceChangeCameraPos(Vector2 position, float actionTime) override { _camera.ForceChangeCameraPos(position, actionTime); }
    void ForceChangeCameraZoom(float size, float actionTime) override { _camera.ForceChangeCameraZoom(size, actionTime); }

private:
    // A reference cannot be pointed at another camera, which is why Camera() builds the adapter
    // anew on each call.
    CameraController& _camera;
};
}  // namespace

IDiplomacyMapCamera* DiplomacyPanelController::Camera() {
    // A supplied findCamera replaces the registered camera entirely, even when it returns null.
    if (findCamera) return findCamera();
    static std::optional<RegisteredMapCamera> adapter;
    CameraController* camera = CameraController::Instance();
    if (!camera) return nullptr;
    // Rebuilt in the same static storage each time, so the adapter wraps the camera registered
    // now. Callers fetch it again for each operation instead of keeping the pointer.
    adapter.emplace(*camera);
    return &*adapter;
}

void DiplomacyPanelController::SetOverlayDiplomacyMode(bool enabled) {
    if (MapManager* map = SingletonService::TryGet<MapManager>())
        if (TerritoryOverlayRenderer* overlay = map->TerritoryOverlay()) overlay->SetDiplomacyPresentationMode(enabled);
}

void DiplomacyPanelController::EnableDiplomacyMapPresentation() {
    // A restore still waiting from an earlier close would otherwise fire while the panel is open
    // and change the follow setting under it.
    _followRestoreTween.Kill();
    _hasPendingFollowRestore = false;
    if (IDiplomacyMapCamera* camera = Camera()) {
        _previousFollowPlayerWhileMoving = camera->FollowPlayerWhileMoving();
        _hasPreviousFollowState = true;
        // Position and zoom each have their own flag, because a camera may report one and not the
        // other; closing puts back only what was recorded.
        if (std::optional<Vector2> rig = camera->RigPosition()) {
            _previousCameraPosition = *rig;
            _hasPreviousCameraPosition = true;
        }
        if (std::optional<float> zoom = camera->Zoom()) {
            _previousCameraZoom = *zoom;
            _hasPreviousCameraZoom = true;
        }
        // Switched off so that the player's movement does not pull the camera away from the
        // capital being shown.
        camera->SetFollowPlayerWhileMoving(false);
        camera->ForceChangeCameraZoom(diplomacyZoom, CameraFocusDuration);
    }
    SetOverlayDiplomacyMode(true);
}

void DiplomacyPanelController::RestoreMapPresentation(bool instant) {
    SetOverlayDiplomacyMode(false);
    if (IDiplomacyMapCamera* camera = Camera()) {
        // Zero makes the moves immediate and also selects the branch that restores following
        // without a delay.
        float t = instant ? 0 : CameraFocusDuration;
        if (_hasPreviousCameraPosition) camera->ForceChangeCameraPos(_previousCameraPosition, t);
        if (restoreZoomOnClose && _hasPreviousCameraZoom) camera->ForceChangeCameraZoom(_previousCameraZoom, t);
        if (_hasPreviousFollowState) {
            _pendingFollowRestoreValue = _previousFollowPlayerWhileMoving;
            RestoreFollowStateAfterCameraReturn(camera, t);
        }
    }
    // Cleared so that a second close without an opening in between does not send the camera back
    // to an old view.
    _hasPreviousFollowState = _hasPreviousCameraZoom = _hasPreviousCameraPosition = false;
}

void DiplomacyPanelController::RestoreFollowStateAfterCameraReturn(IDiplomacyMapCamera* camera, float actionTime) {
    _followRestoreTween.Kill();
    _hasPendingFollowRestore = false;
    if (!camera) return;
    bool follow = _previousFollowPlayerWhileMoving;
    // With no travel time there is nothing to wait for, so following is set at once and no tween
    // is created.
    if (actionTime <= 0) {
        camera->SetFollowPlayerWhileMoving(follow);
        return;
    }
    _hasPendingFollowRestore = true;
    _pendingFollowRestoreValue = follow;
    // The delay equals the camera's travel time, so following does not interfere with the move.
    // Unscaled time lets it finish while the game's time scale is zero, and the link ties the
    // tween to this object, whose pointer the callback captures.
    _followRestoreTween = Tweens::DelayedCall(actionTime, [this] { CompletePendingFollowRestore(); })
                              .SetUnscaledTime()
                              .SetLink(gameObject());
}

void DiplomacyPanelController::CompletePendingFollowRestore() {
    _followRestoreTween.Kill();
    // The flag makes the restore happen at most once, whether the tween or a direct call gets here
    // first.
    if (!_hasPendingFollowRestore) return;
    _hasPendingFollowRestore = false;
    if (IDiplomacyMapCamera* camera = Camera()) camera->SetFollowPlayerWhileMoving(_pendingFollowRestoreValue);
}

void DiplomacyPanelController::FocusSelectedFaction() {
    if (_selectedFaction == OwnerType::None) {
        HideCapitalMarker();
        return;
    }
    SettlementState* state = nullptr;
    SettlementController* controller = nullptr;
    // TryFindCapital can succeed with a null controller when the settlement has no registered
    // object on the map, so both results are tested.
    if (!TryFindCapital(_selectedFaction, state, controller) || !controller) {
        HideCapitalMarker();
        return;
    }
    Vector3 at = controller->transform().position();
    // The marker below is still shown when there is no camera to move.
    if (IDiplomacyMapCamera* camera = Camera()) camera->ForceChangeCameraPos({at.x, at.y}, CameraFocusDuration);
    ShowCapitalMarker(at, GetFactionColor(_selectedFaction));
}

bool DiplomacyPanelController::TryFindCapital(OwnerType faction, SettlementState*& state, SettlementController*& controller) {
    state = nullptr;
    controller = nullptr;
    SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current();
    if (!registry) return false;
    SettlementState* picked = nullptr;
    for (const std::shared_ptr<SettlementState>& s : registry->DebugGetRuntimeSettlements()) {
        if (!s || s->ownerType != faction) continue;
        bool capital = s->settlementType == SettlementData::SettlementType::Capital;
        bool pickedCapital = picked && picked->settlementType == SettlementData::SettlementType::Capital;
        // A Capital beats any other type, and the first one found stays. Until one turns up, the
        // highest baseIncome leads and ties keep the earlier entry. Towns of 50 and 80, a Capital
        // of 30 and a town of 200 pick 50, 80, then the Capital, which the 200 no longer
        // displaces.
        if (!picked || (capital && !pickedCapital) || (!pickedCapital && s->baseIncome > picked->baseIncome)) picked = s.get();
    }
    if (!picked) return false;
    state = picked;
    // May be null; the result is still true because the settlement itself was found.
    controller = FindSettlementController(picked->settlementId);
    return true;
}

SettlementController* DiplomacyPanelController::FindSettlementController(const std::string& settlementId) {
    MapManager* map = SingletonService::TryGet<MapManager>();
    if (!map) return nullptr;
    // A linear search that skips empty references; the first controller with the id wins.
    for (const Ref<SettlementController>& c : map->RegisteredSettlements())
        if (c && c->SettlementId() == settlementId) return c.get();
    return nullptr;
}

void DiplomacyPanelController::EnsureCapitalMarker() {
    if (_capitalMarker) return;
    // Created inactive so the ring stays unseen until ShowCapitalMarker has placed and coloured
    // it.
    GameObject* go = GameObject::CreateInactive(CapitalMarkerName);
    auto* line = go->AddComponent<LineRenderer>();
    // Points are relative to the object, so moving its transform moves the whole ring without
    // redrawing it.
    line->useWorldSpace = false;
    line->loop = true;
    line->SetPositionCount(CapitalMarkerPoints);
    line->SetWidth(0.18f);
    line->sortingOrder = 70;
    line->numCornerVertices = 4;
    line->numCapVertices = 4;
    if (const std::shared_ptr<Material>& sprite = Material::DefaultSprite(); sprite && sprite->shader()) {
        // A material of its own, built from the default sprite's shader, so tinting the ring does
        // not recolour whatever else uses the shared default.
        _capitalMarkerMaterial = std::make_shared<Material>(sprite->shader(), "Diplomacy Capital Marker Material");
        line->SetMaterial(_capitalMarkerMaterial);
    }
    // Must be set before the two calls below, as both return early while it is empty.
    _capitalMarker = line;
    SetMarkerColor({1.0f, 0.8f, 0.24f, 1});
    DrawMarkerCircle(CapitalMarkerRadius);
}

void DiplomacyPanelController::SetMarkerColor(Color color) {
    if (!_capitalMarker) return;
    // The caller's alpha is dropped for the fixed one, so the ring is equally transparent for
    // every faction colour.
    Color c(color.r, color.g, color.b, CapitalMarkerAlpha);
    _capitalMarker->SetColor(c);
    if (_capitalMarkerMaterial) _capitalMarkerMaterial->SetColor(Material::ColorId(), c);
}

void DiplomacyPanelController::DrawMarkerCircle(float radius) {
    if (!_capitalMarker) return;
    int n = _capitalMarker->positionCount();
    for (int i = 0; i < n; ++i) {
        // Divides by n, not n - 1: four points would lie at 0, 90, 180 and 270 degrees, and the
        // line's loop setting draws the closing segment.
        float angle = static_cast<float>(i) / static_cast<float>(n) * 2.0f * 3.14159265358979f;
        _capitalMarker->SetPosition(i, {std::cos(angle) * radius, std::sin(angle) * radius, 0});
    }
}

void DiplomacyPanelController::ShowCapitalMarker(Vector3 worldPosition, Color color) {
    EnsureCapitalMarker();
    if (!_capitalMarker) return;
    // Only x and y come from the settlement; the ring keeps its own fixed depth.
    _capitalMarker->transform().SetPosition({worldPosition.x, worldPosition.y, -0.2f});
    SetMarkerColor(color);
    _capitalMarker->gameObject()->SetActive(true);
}

void DiplomacyPanelController::HideCapitalMarker() {
    // Deactivated rather than destroyed, so the next ShowCapitalMarker reuses the same object and
    // material.
    if (_capitalMarker) _capitalMarker->gameObject()->SetActive(false);
}

}  // namespace vask
