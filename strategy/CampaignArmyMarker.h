// The map object of one campaign army or one siege: a circle, a flag in the owner's colour and a
// soldier-count label. When the party touches it, it starts the engagement through the callback
// its manager supplies, and it stays quiet after a declined battle until the party leaves it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class CircleCollider2D;
class Collider2D;
class GameObject;
class SpriteRenderer;
struct BattleResult;

enum class CampaignArmyMarkerMode : int { Campaign = 0, Siege = 1 };
constexpr std::string_view CampaignArmyMarkerModeName(CampaignArmyMarkerMode mode) {
    return mode == CampaignArmyMarkerMode::Siege ? "Siege" : "Campaign";
}

class CampaignArmyMarker : public Component {
public:
    using ClickCallback = std::function<bool(const std::string& id)>;
    static constexpr Color CircleColor{0.17f, 0.36f, 0.37f, 1};

    // --- Template parts ---
    Ref<SpriteRenderer> circleRenderer;
    Ref<SpriteRenderer> flagRenderer;
    Ref<GameObject> labelPosition;  // the label's world anchor
    Ref<CircleCollider2D> inputCollider;

    const std::string& Id() const { return _id; }
    CampaignArmyMarkerMode Mode() const { return _mode; }
    // Active and enabled, input on and an id set.
    bool CanPlayerInteract() const;

    // Sets everything and refreshes the sprites and the label; ignored for an invalid template. A new
    // id or mode drops the armed handlers and the suppression.
    void Configure(const std::string& id, CampaignArmyMarkerMode mode, Color markerColor, const std::string& count,
                   int sortingOrder, bool inputEnabled, ClickCallback siegeClicked);
    // Places the object at (x, y, 0).
    void SetMarkerPosition(Vector3 position);
    void SetCount(const std::string& value);
    // Activates or deactivates the object when its state differs.
    void SetVisible(bool visible);
    // The template check, run once: false (with one error, the component disabled) when a part is
    // missing.
    bool EnsurePrefabValid();

    const std::string& Count() const { return _count; }
    const std::string& LabelId() const { return _labelId; }
    Color MarkerColor() const { return _markerColor; }
    bool InputEnabled() const { return _inputEnabled; }
    bool BattleFlowArmed() const { return _battleFlowArmed; }
    bool SuppressedUntilPlayerExits() const { return _suppressEngageUntilPlayerExitsTrigger; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(Collider2D& other) override { TryEngageOverlappingPlayer(&other); }
    void OnTriggerStay2D(Collider2D& other) override { TryEngageOverlappingPlayer(&other); }
    void OnTriggerExit2D(Collider2D& other) override;

    // The contact gate, then the engagement (public for the map's contact callbacks and tests).
    void TryEngageOverlappingPlayer(Collider2D* other);

private:
    void RegisterOrUpdateLabel();
    void UnregisterLabel();
    void ArmBattleFlow();
    void DisarmBattleFlow();
    void OnBattleFlowFinished(const BattleResult& result);
    void OnRetreatFromBattleUi();

    CampaignArmyMarkerMode _mode = CampaignArmyMarkerMode::Campaign;
    std::string _id;
    ClickCallback _siegeClicked;
    Color _markerColor{1, 1, 1, 1};
    int _sortingOrder = 0;
    std::string _count;
    std::string _labelId;
    bool _inputEnabled = false;
    bool _labelRegistered = false;
    bool _prefabValidated = false;
    bool _prefabValid = false;
    bool _battleFlowArmed = false;
    bool _suppressEngageUntilPlayerExitsTrigger = false;
};

}  // namespace vask
