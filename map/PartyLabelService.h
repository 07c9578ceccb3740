// The small text labels that float over parties on the map: the party's own unit count, the unit
// counts of roaming squads and the fixed texts of campaign army markers. Labels are screen-space
// UI taken from a pool, placed over their world anchor after every frame and hidden off screen.
// It lives on a canvas and is registered in the service registry.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "campaign/OwnerType.h"
#include "core/IService.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/ObjectPool.h"
#include "engine/ui/RectTransform.h"

namespace vask {

class Camera;
class Canvas;
class TextLabel;
class Transform;

enum class PartyLabelFaction { Player = 0, Ally = 1, Enemy = 2 };

class PartyLabelService : public Component, public IService {
    VASK_EXECUTION_ORDER(200);

public:
    static constexpr int PoolDefaultCapacity = 8;
    static constexpr int PoolMaxKept = 256;
    static constexpr const char* PoolRootName = "PartyLabelPool";

    struct Entry {
        Ref<RectTransform> Rect;
        Ref<TextLabel> TextComponent;
        Ref<GameObject> LabelAnchor;
        bool UsesManualText = false;
        std::string ManualText;
    };

    // --- Scene settings ---
    // Makes one label under the parent: a rectangle with a text on it or on a child.
    std::function<RectTransform*(Transform* parent)> _labelTemplate;
    Ref<Camera> _worldCamera;
    bool _cullWhenOffScreen = true;
    Color _playerColor{0.2f, 0.85f, 0.35f, 1};
    Color _allyColor{0.35f, 0.65f, 1, 1};
    Color _enemyColor{0.95f, 0.3f, 0.25f, 1};

    void Register(const std::string& garrisonId, Transform* labelWorldTransform, PartyLabelFaction faction);
    void Register(const std::string& garrisonId, Transform* labelWorldTransform, Relationships::OwnerType ownerType,
                  Relationships::RelationshipType relationshipType);
    void RegisterManual(const std::string& labelId, Transform* labelWorldTransform, Color color, const char* text);
    void SetManualText(const std::string& labelId, const char* text);
    void SetManualColor(const std::string& labelId, Color color);
    bool HasLabel(const std::string& labelId) const;
    void Unregister(const std::string& garrisonId);
    // Removes every label but the party's (the map's world teardown).
    virtual void ClearNonPlayerLabels();
    void ClearAllLabels();
    virtual void SetLabelsVisible(bool visible);
    bool labelsVisible() const { return _labelsVisible; }

    bool poolReady() const { return _poolReady; }
    RectTransform* poolRoot() const { return _poolRoot.get(); }
    const ObjectPool<RectTransform>* pool() const { return _pool.get(); }
    const std::map<std::string, Entry>& entries() const { return _active; }
    // The label object of an id, or null.
    RectTransform* LabelOf(const std::string& labelId) const;

    Camera* ResolveWorldCamera() const;
    Color ResolveFactionColor(PartyLabelFaction faction) const;
    Color ResolveOwnerRelationshipColor(Relationships::OwnerType owner, Relationships::RelationshipType relationship) const;
    static Relationships::RelationshipType MapFactionToRelationship(PartyLabelFaction faction);

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // Steps shared by the registrations; returns the new entry's text, or null when nothing was registered.
    TextLabel* BeginRegistration(const std::string& id, Transform* anchor, Color color, bool manual, const char* text);
    RectTransform* CreatePooled();

    Ref<Canvas> _canvas;
    Ref<RectTransform> _canvasRect;
    Ref<Camera> _uiCamera;
    Ref<RectTransform> _poolRoot;
    std::unique_ptr<ObjectPool<RectTransform>> _pool;
    bool _poolReady = false;
    bool _labelsVisible = true;
    std::map<std::string, Entry> _active;
};

}  // namespace vask
