// The party labels: registration, the pool and the placement after every frame.
#include "map/PartyLabelService.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/RelationShipData.h"
#include "core/SingletonService.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "map/CameraController.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::RelationShipData;
using Relationships::RelationshipType;

namespace {
// Keeps one pooled UI label for each registered id and moves it over its world anchor after every
// frame. Awake prepares the canvas, the stretched pool root and the pool; until _poolReady is set,
// registrations do nothing. Registering takes a label from the pool into _active, LateUpdate
// places it and refreshes its text, and Unregister gives it back. Labels are either manual,
// showing a stored text, or counts read from the garrison with the same id.
bool Usable(Camera* camera) { return camera && camera->isActiveAndEnabled(); }
}  // namespace

// ---- Lifecycle ----

void PartyLabelService::Awake() {
    // Comes before the canvas check, so a service that switches itself off can already have been
    // registered; its pool is not ready, and registrations on it return at once.
    SingletonService::TryRegister<PartyLabelService>(this);
    _canvas = GetComponent<Canvas>();
    _canvasRect = _canvas ? _canvas->rectTransform() : nullptr;
    if (!_canvas || !_canvasRect) {
        Log::Error("PartyLabelService needs a Canvas on its own object; labels are switched off.");
        SetEnabled(false);
        return;
    }
    // Stays null for an overlay canvas, and LateUpdate passes it on as it is when converting
    // screen points.
    if (_canvas->renderMode != RenderMode::ScreenSpaceOverlay) _uiCamera = _canvas->worldCamera();

    GameObject* rootObject = GameObject::Create(PoolRootName);
    rootObject->layer = gameObject()->layer;
    auto* root = RectTransform::Ensure(rootObject);
    rootObject->transform().SetParent(&_canvasRect->transform(), false);
    // Anchors at opposite corners with zero offsets stretch the root over the whole canvas, so the
    // labels' local points are measured in a rectangle of the canvas's size.
    root->SetAnchors({0, 0}, {1, 1});
    root->SetOffsetMin({0, 0});
    root->SetOffsetMax({0, 0});
    _poolRoot = root;

    // Returning here leaves _poolReady false, which turns later registrations into no-ops.
    if (!_labelTemplate) {
        Log::Warning("PartyLabelService: assign a label template with a text component; no labels are shown.");
        return;
    }
    ObjectPool<RectTransform>::Settings settings;
    settings.create = [this] { return CreatePooled(); };
    settings.defaultCapacity = PoolDefaultCapacity;
    settings.maxSize = PoolMaxKept;
    _pool = std::make_unique<ObjectPool<RectTransform>>(std::move(settings));
    _poolReady = true;
}

void PartyLabelService::OnDestroy() {
    // Lowered first, so an Unregister that arrives after this no longer touches the pool.
    _poolReady = false;
    _active.clear();
    _pool.reset();
    // The registry slot is emptied only if it holds this instance; another service registered
    // there stays.
    if (SingletonService::TryGet<PartyLabelService>() == this)
        SingletonService::Current()->SetManager<PartyLabelService>(nullptr);
}

RectTransform* PartyLabelService::CreatePooled() {
    RectTransform* root = _poolRoot.get();
    if (!root) return nullptr;
    return _labelTemplate(&root->transform());
}

// ---- Registration ----

TextLabel* PartyLabelService::BeginRegistration(const std::string& id, Transform* anchor, Color color, bool manual,
                                                const char* text) {
    if (!_poolReady || id.empty() || !anchor) return nullptr;
    // An id has at most one label. Registering it again first returns the old label to the pool;
    // overwriting the entry alone would lose track of that label.
    Unregister(id);
    RectTransform* label = _pool->Get();
    if (!label) return nullptr;
    TextLabel* textComponent = label->GetComponent<TextLabel>();
    if (!textComponent) textComponent = label->GetComponentInChildren<TextLabel>(true);
    if (!textComponent) {
        Log::Error("PartyLabelService: the label template needs a text component; no label for {}.", id);
        // The label has already been taken from the pool, so it must go back before this early
        // return.
        _pool->Release(label);
        return nullptr;
    }
    textComponent->color = color;
    Entry entry;
    entry.Rect = label;
    entry.TextComponent = textComponent;
    entry.LabelAnchor = anchor->gameObject();
    entry.UsesManualText = manual;
    if (manual) {
        entry.ManualText = text ? text : "";
        textComponent->SetText(entry.ManualText);
    }
    _active[id] = std::move(entry);
    // Applies the current setting to the canvas again, so a label registered while labels are
    // hidden does not bring them back.
    SetLabelsVisible(_labelsVisible);
    return textComponent;
}

void PartyLabelService::Register(const std::string& garrisonId, Transform* labelWorldTransform,
                                 PartyLabelFaction faction) {
    BeginRegistration(garrisonId, labelWorldTransform, ResolveFactionColor(faction), false, nullptr);
}

void PartyLabelService::Register(const std::string& garrisonId, Transform* labelWorldTransform, OwnerType ownerType,
                                 RelationshipType relationshipType) {
    BeginRegistration(garrisonId, labelWorldTransform, ResolveOwnerRelationshipColor(ownerType, relationshipType),
                      false, nullptr);
}

void PartyLabelService::RegisterManual(const std::string& labelId, Transform* labelWorldTransform, Color color,
                                       const char* text) {
    BeginRegistration(labelId, labelWorldTransform, color, true, text);
}

void PartyLabelService::SetManualText(const std::string& labelId, const char* text) {
    if (labelId.empty()) return;
    auto it = _active.find(labelId);
    if (it == _active.end() || !it->second.UsesManualText) return;
    // The stored text must change too: LateUpdate compares the label with ManualText and would put
    // the old text back. Null counts as empty.
    it->second.ManualText = text ? text : "";
    if (TextLabel* t = it->second.TextComponent.get()) t->SetText(it->second.ManualText);
}

void PartyLabelService::SetManualColor(const std::string& labelId, Color color) {
    auto it = _active.find(labelId);
    if (it == _active.end() || !it->second.UsesManualText) return;
    if (TextLabel* t = it->second.TextComponent.get()) t->color = color;
}

bool PartyLabelService::HasLabel(const std::string& labelId) const {
    return !labelId.empty() && _active.count(labelId) > 0;
}

RectTransform* PartyLabelService::LabelOf(const std::string& labelId) const {
    auto it = _active.find(labelId);
    return it == _active.end() ? nullptr : it->second.Rect.get();
}

void PartyLabelService::Unregister(const std::string& garrisonId) {
    if (garrisonId.empty()) return;
    auto it = _active.find(garrisonId);
    if (it == _active.end()) return;
    // Read before the erase, which destroys the entry that holds it.
    RectTransform* label = it->second.Rect.get();
    _active.erase(it);
    if (_poolReady && label) _pool->Release(label);
}

void PartyLabelService::ClearNonPlayerLabels() {
    GameManager* gm = GameManager::Current();
    // Without a game manager, the id "Player" stands for the party.
    std::string playerId = gm ? gm->PlayerGarrisonId() : "Player";
    // The ids are gathered first because Unregister erases from _active, which would invalidate
    // the iterator of a loop running over it.
    std::vector<std::string> ids;
    for (const auto& [id, entry] : _active)
        if (id != playerId) ids.push_back(id);
    for (const std::string& id : ids) Unregister(id);
}

void PartyLabelService::ClearAllLabels() {
    std::vector<std::string> ids;
    for (const auto& [id, entry] : _active) ids.push_back(id);
    for (const std::string& id : ids) Unregister(id);
}

void PartyLabelService::SetLabelsVisible(bool visible) {
    _labelsVisible = visible;
    // Hiding switches off the canvas only. Entries stay registered and LateUpdate does not test
    // the flag, so placement can go on while labels are hidden.
    if (Canvas* canvas = _canvas.get()) canvas->SetEnabled(visible);
}

// ---- Colours ----

RelationshipType PartyLabelService::MapFactionToRelationship(PartyLabelFaction faction) {
    int f = static_cast<int>(faction);
    // The two enums run in opposite directions: Player 0 becomes 3, Ally 1 becomes 2 and Enemy 2
    // becomes 1. A value outside 0 to 3 becomes Neutral.
    return f >= 0 && f <= 3 ? static_cast<RelationshipType>(3 - f) : RelationshipType::Neutral;
}

Color PartyLabelService::ResolveFactionColor(PartyLabelFaction faction) const {
    // A loaded palette wins; the colours set on this component are only the fallback.
    if (const RelationShipData* palette = RelationShipData::Current())
        return palette->GetRelationshipColor(MapFactionToRelationship(faction));
    if (faction == PartyLabelFaction::Enemy) return _enemyColor;
    if (faction == PartyLabelFaction::Ally) return _allyColor;
    return _playerColor;
}

Color PartyLabelService::ResolveOwnerRelationshipColor(OwnerType owner, RelationshipType relationship) const {
    if (const RelationShipData* palette = RelationShipData::Current()) return palette->GetColor(owner, relationship);
    switch (relationship) {
        case RelationshipType::Neutral: return {0.5f, 0.5f, 0.5f, 1};
        case RelationshipType::Enemy: return _enemyColor;
        case RelationshipType::Ally: return _allyColor;
        default: return _playerColor;
    }
}

// ---- Placement ----

Camera* PartyLabelService::ResolveWorldCamera() const {
    // Tried in order: the assigned camera, the map controller's, the main camera, then the first
    // usable one. A camera that is switched off is passed over, so the choice can change from
    // frame to frame.
    if (Usable(_worldCamera.get())) return _worldCamera.get();
    if (CameraController* controller = SingletonService::TryGet<CameraController>())
        if (Usable(controller->mainCamera.get())) return controller->mainCamera.get();
    if (Usable(Camera::main())) return Camera::main();
    for (Camera* camera : Camera::allCameras())
        if (Usable(camera)) return camera;
    return nullptr;
}

void PartyLabelService::LateUpdate() {
    if (!_poolReady || !_canvasRect) return;
    Camera* camera = ResolveWorldCamera();
    if (!camera) return;
    GameManager* gm = GameManager::Current();
    float width = static_cast<float>(Screen::width()), height = static_cast<float>(Screen::height());
    for (auto& [id, entry] : _active) {
        RectTransform* rect = entry.Rect.get();
        TextLabel* text = entry.TextComponent.get();
        GameObject* anchor = entry.LabelAnchor.get();
        // An entry with a missing piece is passed over, not erased; removal is left to Unregister.
        if (!rect || !text || !anchor || anchor->isDestroying()) continue;

        Vector3 screen = camera->WorldToScreenPoint(anchor->transform().position());
        // Depth is tested first, since a point behind the camera can still have x and y inside the
        // screen.
        bool shows = screen.z > 0.01f;
        // With culling off, depth alone decides. With it on, the edges count as inside: at width
        // 1920, x = 1920 shows and 1921 does not.
        if (shows && _cullWhenOffScreen)
            shows = screen.x >= 0 && screen.x <= width && screen.y >= 0 && screen.y <= height;
        if (rect->gameObject()->activeSelf() != shows) rect->gameObject()->SetActive(shows);
        if (!shows) continue;

        Vector2 local;
        // A failed conversion leaves the label at its last position.
        if (_poolRoot && _poolRoot->ScreenPointToLocalPoint({screen.x, screen.y}, _uiCamera.get(), local))
            rect->SetAnchoredPosition(local);

        // Written again every frame, but only a changed text is copied in (no allocation per frame).
        if (entry.UsesManualText) {
            if (text->text() != entry.ManualText) text->SetText(entry.ManualText);
        } else {
            Garrison* garrison = gm ? gm->GetGarrison(id) : nullptr;
            // Large enough for any 64-bit integer, which needs at most 20 characters. to_chars
            // adds no terminator, so the length comes from the returned end: 42 gives a view of
            // two characters. An id without a garrison shows 0.
            char digits[24];
            auto end = std::to_chars(digits, digits + sizeof digits, garrison ? garrison->GetTotalUnitCount() : 0).ptr;
            std::string_view count(digits, static_cast<size_t>(end - digits));
            if (text->text() != count) text->SetText(std::string(count));
        }
    }
}

}  // namespace vask
