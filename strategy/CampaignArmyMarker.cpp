// One campaign army or siege on the map: its template check, looks, label and the contact gate.
#include "strategy/CampaignArmyMarker.h"

#include <vector>

#include "battle/BattleFlow.h"
#include "campaign/BattleResult.h"
#include "campaign/GameManager.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "engine/physics/Colliders.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "map/PartyLabelService.h"
#include "map/PlayerController.h"

namespace vask {

namespace {
// Looked up afresh on each call and null when no SingletonService is current, so callers must test
// the result.
PartyLabelService* LabelService() {
    return SingletonService::Current() ? SingletonService::Current()->Get<PartyLabelService>() : nullptr;
}

// The separator goes in only once something is written: two names give "circleRenderer,
// flagRenderer", and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}
}  // namespace

// The id is set only by Configure, after the template check has passed, so a marker with missing
// parts can never engage.
bool CampaignArmyMarker::CanPlayerInteract() const { return isActiveAndEnabled() && _inputEnabled && !_id.empty(); }

// The flag goes up before the checks, so the first answer stands for the object's life: parts
// assigned after that first call are not looked at again.
bool CampaignArmyMarker::EnsurePrefabValid() {
    if (_prefabValidated) return _prefabValid;
    _prefabValidated = true;
    std::vector<std::string> missing;
    if (!circleRenderer) missing.push_back("circleRenderer");
    if (!flagRenderer) missing.push_back("flagRenderer");
    if (!labelPosition) missing.push_back("labelPosition");
    if (!inputCollider) missing.push_back("inputCollider");
    // A sprite is tested only when its renderer exists, so a missing renderer is listed once, not
    // twice.
    if (circleRenderer && !circleRenderer->sprite) missing.push_back("circleRenderer.sprite");
    if (flagRenderer && !flagRenderer->sprite) missing.push_back("flagRenderer.sprite");
    _prefabValid = missing.empty();
    if (!_prefabValid) {
        Log::Error("CampaignArmyMarker: '{}' is missing {}. Fix the marker template; no replacement is built at run time.",
                   gameObject()->name, Join(missing));
        SetEnabled(false);
    }
    return _prefabValid;
}

// ---- Lifecycle ----

void CampaignArmyMarker::Awake() { EnsurePrefabValid(); }

// Brings back the label that OnDisable took away, with the last count and colour. Before the first
// Configure the label id is empty and nothing is registered.
void CampaignArmyMarker::OnEnable() {
    if (_prefabValidated && _prefabValid) RegisterOrUpdateLabel();
}

// A disabled marker hears no battle events and shows no label. The quiet spell after a retreat is
// not cleared here.
void CampaignArmyMarker::OnDisable() {
    DisarmBattleFlow();
    UnregisterLabel();
}

void CampaignArmyMarker::OnDestroy() {
    DisarmBattleFlow();
    UnregisterLabel();
}

// ---- Configuration ----

void CampaignArmyMarker::Configure(const std::string& id, CampaignArmyMarkerMode mode, Color markerColor,
                                   const std::string& count, int sortingOrder, bool inputEnabled,
                                   ClickCallback siegeClicked) {
    if (!EnsurePrefabValid()) return;
    // A refresh with the same id and mode leaves a running engagement and the quiet spell alone,
    // so Configure may be called again in the middle of a battle.
    if (id != _id || mode != _mode) {
        DisarmBattleFlow();
        _suppressEngageUntilPlayerExitsTrigger = false;
    }
    _id = id;
    _mode = mode;
    _markerColor = markerColor;
    _sortingOrder = sortingOrder;
    _inputEnabled = inputEnabled;
    _siegeClicked = std::move(siegeClicked);
    // The mode is part of the key, so an army and a siege that share an id still get separate
    // labels, such as campaign-army:Campaign:x and campaign-army:Siege:x.
    _labelId = "campaign-army:" + std::string(CampaignArmyMarkerModeName(mode)) + ":" + _id;
    if (SpriteRenderer* circle = circleRenderer.get()) {
        circle->sortingOrder = sortingOrder;
        circle->color = CircleColor;
    }
    if (SpriteRenderer* flag = flagRenderer.get()) {
        flag->sortingOrder = sortingOrder + 1;
        flag->color = markerColor;
    }
    // Comes before SetCount because that returns early when the count is unchanged; a new colour
    // alone would then never reach the label.
    RegisterOrUpdateLabel();
    SetCount(count);
    if (CircleCollider2D* collider = inputCollider.get()) collider->SetEnabled(inputEnabled);
}

void CampaignArmyMarker::SetMarkerPosition(Vector3 position) { transform().SetPosition({position.x, position.y, 0}); }

void CampaignArmyMarker::SetCount(const std::string& value) {
    if (!EnsurePrefabValid()) return;
    // An unchanged count is skipped only while the service still holds the label. If the service
    // has lost it, the code goes on and registers it again.
    if (_labelRegistered && value == _count) {
        PartyLabelService* service = LabelService();
        if (service && service->HasLabel(_labelId)) return;
    }
    _count = value;
    RegisterOrUpdateLabel();
}

void CampaignArmyMarker::SetVisible(bool visible) {
    if (gameObject()->activeSelf() != visible) gameObject()->SetActive(visible);
}

// ---- Label ----

void CampaignArmyMarker::RegisterOrUpdateLabel() {
    if (_labelId.empty() || !labelPosition) return;
    PartyLabelService* service = LabelService();
    if (!service) return;
    // Both the marker's own flag and the service must agree. A flag left over from a label the
    // service no longer knows leads to a new registration instead of an update that finds nothing.
    if (_labelRegistered && service->HasLabel(_labelId)) {
        service->SetManualText(_labelId, _count.c_str());
        service->SetManualColor(_labelId, _markerColor);
        return;
    }
    service->RegisterManual(_labelId, &labelPosition->transform(), _markerColor, _count.c_str());
    _labelRegistered = true;
}

void CampaignArmyMarker::UnregisterLabel() {
    if (!_labelRegistered) return;
    if (!_labelId.empty())
        if (PartyLabelService* service = LabelService()) service->Unregister(_labelId);
    // Cleared even when no service was there to ask, so the next enable registers from scratch.
    _labelRegistered = false;
}

// ---- Contact ----

void CampaignArmyMarker::TryEngageOverlappingPlayer(Collider2D* other) {
    // Runs on entering and again while the party stays inside, so the armed flag is what keeps one
    // contact from starting the engagement twice.
    if (!CanPlayerInteract() || _battleFlowArmed) return;
    if (!other || !other->gameObject()->CompareTag("Player")) return;
    GameManager* manager = GameManager::Current();
    if (!manager) return;
    if (BattleFlow* flow = BattleFlow::Current())
        if (flow->IsBattleFlowBusy() || flow->IsBattleResultPanelOpen()) return;
    // Outside the tutorial an open settlement panel is closed first, and the contact goes on only
    // if that brings the menu count to zero. In the tutorial open menus do not block it.
    if (manager->openMenuCount > 0 && !manager->isTutorial) {
        manager->PopdownSettlementPanel();
        if (manager->openMenuCount > 0) return;
    }
    auto* party = dynamic_cast<PlayerController*>(manager->playerController.get());
    if (!party) return;
    if (_suppressEngageUntilPlayerExitsTrigger) {
        // Tapping the marker again (a chase of it) lifts the quiet spell.
        if (party->FollowEngagementTarget() != &transform()) return;
        _suppressEngageUntilPlayerExitsTrigger = false;
    }
    if (!manager->PlayerArmyHasUnitsForBattle()) {
        Log::Warning("{}: Cannot engage {} '{}' - player army has no units.", "CampaignArmyMarker",
                     CampaignArmyMarkerModeName(_mode), _id);
        return;
    }
    // Armed before the callback runs, so a battle end or retreat raised inside it is still heard.
    // Without a callback, or when it returns false, the handlers come off again at once.
    ArmBattleFlow();
    party->ClearFollowEngagementTarget();
    if (!_siegeClicked || !_siegeClicked(_id)) DisarmBattleFlow();
}

void CampaignArmyMarker::OnTriggerExit2D(Collider2D& other) {
    if (other.gameObject()->CompareTag("Player")) _suppressEngageUntilPlayerExitsTrigger = false;
}

// ---- Battle-flow handlers ----

void CampaignArmyMarker::ArmBattleFlow() {
    if (_battleFlowArmed) return;
    EventBusService::BattleEnd.Add(this, &CampaignArmyMarker::OnBattleFlowFinished);
    EventBusService::PlayerChooseToRetreatFromBattle.Add(this, &CampaignArmyMarker::OnRetreatFromBattleUi);
    _battleFlowArmed = true;
}

// The flag makes repeated calls harmless, which matters because disabling, destruction,
// reconfiguring and both event handlers all end here.
void CampaignArmyMarker::DisarmBattleFlow() {
    if (!_battleFlowArmed) return;
    EventBusService::BattleEnd.Remove(this, &CampaignArmyMarker::OnBattleFlowFinished);
    EventBusService::PlayerChooseToRetreatFromBattle.Remove(this, &CampaignArmyMarker::OnRetreatFromBattleUi);
    _battleFlowArmed = false;
}

void CampaignArmyMarker::OnBattleFlowFinished(const BattleResult&) { DisarmBattleFlow(); }

// The party still stands inside the trigger after a retreat, so without the suppression the next
// stay contact would open the same battle again.
void CampaignArmyMarker::OnRetreatFromBattleUi() {
    _suppressEngageUntilPlayerExitsTrigger = true;
    DisarmBattleFlow();
}

}  // namespace vask
