// The diplomatic actions, the battle checks, the truce countdown, the day-end tick and the handler of
// settlement ownership changes.
#include <algorithm>
#include <climits>

#include "campaign/ConquestService.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "strategy/CampaignArmyService.h"
#include "strategy/DiplomacyRules.h"
#include "strategy/DiplomacyService.h"
#include "strategy/FactionAiService.h"
#include "strategy/AmbientSquadController.h"
#include "strategy/StrategyPresenters.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::OwnerTypeName;
using SettlementData::SettlementsData;
using SettlementData::SettlementState;
using DiplomacyRules::RelationAction;
using DiplomacyRules::RelationEvent;

namespace {

// The switch has no default, so the return after it answers for a value outside the four named
// relations.
std::string_view RelationName(DiplomacyRelationState relation) {
    switch (relation) {
        case DiplomacyRelationState::Peace: return "Peace";
        case DiplomacyRelationState::War: return "War";
        case DiplomacyRelationState::Alliance: return "Alliance";
        case DiplomacyRelationState::Truce: return "Truce";
    }
    return "Unknown";
}

// Returns a reference to the bus's own event, not a copy, so EmitRelationChange takes the handlers
// registered at that moment.
Event<const DiplomacyRelationChange&>& SpecificEvent(RelationEvent event) {
    switch (event) {
        case RelationEvent::WarDeclared: return EventBusService::OnDiplomacyWarDeclared;
        case RelationEvent::PeaceMade: return EventBusService::OnDiplomacyPeaceMade;
        case RelationEvent::AllianceChanged: return EventBusService::OnDiplomacyAllianceChanged;
        case RelationEvent::TruceExpired: return EventBusService::OnDiplomacyTruceExpired;
    }
    return EventBusService::OnDiplomacyRelationChanged;
}

// The table row's new relation, truce days and war count.
void ApplyRow(DiplomacyPairSave& pair, const DiplomacyRules::RelationTransition& row, int truceDays) {
    // Overwrites the old relation, so callers that report a change copy it before calling this.
    pair.relation = row.to;
    // Only a row that starts a truce keeps the days passed in. Any other row zeroes the countdown,
    // so no days from an earlier truce stay on the pair.
    pair.truceDaysRemaining = row.startsTruce ? truceDays : 0;
    // The count stops at INT_MAX, because adding one more would overflow a signed int.
    if (row.countsWar && pair.warsDeclared < INT_MAX) pair.warsDeclared += 1;
}

// Matches the pair in either order: a campaign by a against b and one by b against a both count as
// fighting between the two.
bool IsPairOf(OwnerType x, OwnerType y, OwnerType a, OwnerType b) { return (x == a && y == b) || (x == b && y == a); }

}  // namespace

// ---- Relation changes ----

bool DiplomacyService::DeclareWar(OwnerType attacker, OwnerType defender, const std::string& reason) {
    EnsureLoaded();
    if (!IsValidFaction(attacker) || !IsValidFaction(defender) || attacker == defender) return false;
    bool created = false;
    DiplomacyPairSave& pair = GetOrCreatePair(attacker, defender, created);
    // Copied now because ApplyRow overwrites the pair, while the event and the blocked-war warning
    // both need the old relation.
    const DiplomacyRelationState from = pair.relation;
    const auto row = DiplomacyRules::Transition(RelationAction::DeclareWar, from, AlliancesEnabled());
    if (!row.changes) {
        // A refusal can be silent or logged. The table decides which through warns, and either way
        // the pair's relation stays as it was.
        if (row.warns)
            Log::Warning("[Diplomacy] War blocked: {} vs {} are {}.", OwnerTypeName(attacker), OwnerTypeName(defender),
                         RelationName(from));
        return false;
    }
    ApplyRow(pair, row, 0);
    // The record is saved and the cache synced before the event goes out, so handlers that query
    // diplomacy find the new relation in place. The pair reference is not used after the event,
    // whose handlers may add pairs.
    Save();
    SyncVisualRelationshipCache();
    EmitRelationChange(attacker, defender, from, row.to, reason, SpecificEvent(row.event));
    Log::Info("[Diplomacy] War declared: {} vs {}. {}", OwnerTypeName(attacker), OwnerTypeName(defender), reason);
    return true;
}

bool DiplomacyService::MakePeace(OwnerType a, OwnerType b) {
    EnsureLoaded();
    if (!IsValidFaction(a) || !IsValidFaction(b) || a == b) return false;
    bool created = false;
    DiplomacyPairSave* pair = &GetOrCreatePair(a, b, created);
    const DiplomacyRelationState from = pair->relation;
    const auto row = DiplomacyRules::Transition(RelationAction::MakePeace, from, AlliancesEnabled());
    // Unlike DeclareWar, every refused peace is logged, whatever the row's warns flag says.
    if (!row.changes) {
        Log::Warning("[Diplomacy] Peace ignored: {} vs {} are {}, not War.", OwnerTypeName(a), OwnerTypeName(b),
                     RelationName(from));
        return false;
    }
    // Read once so that the stored countdown and the log line agree. The accessor clamps to zero
    // or more, and a truce stored with 0 days expires at the next TickTruces.
    const int truceDays = Balance().TruceDays();
    ApplyRow(*pair, row, truceDays);
    // Runs after the relation has changed but before Save, so one save holds both the peace and
    // the removed campaigns and sieges. The army and siege notifications therefore go out before
    // the relation event.
    CancelActiveConflictBetween(a, b, "Peace");
    Save();
    SyncVisualRelationshipCache();
    EmitRelationChange(a, b, from, row.to, "Peace", SpecificEvent(row.event));
    Log::Info("[Diplomacy] Peace made: {} vs {}. Truce {} days.", OwnerTypeName(a), OwnerTypeName(b), truceDays);
    return true;
}

bool DiplomacyService::CreateAlliance(OwnerType a, OwnerType b) {
    // Checked before anything is loaded, so with alliances switched off the call only logs and
    // leaves the record alone.
    if (!AlliancesEnabled()) {
        Log::Warning(std::string_view("[Diplomacy] Alliance creation is disabled for this release."));
        return false;
    }
    EnsureLoaded();
    if (!IsValidFaction(a) || !IsValidFaction(b) || a == b) return false;
    bool created = false;
    DiplomacyPairSave& pair = GetOrCreatePair(a, b, created);
    const DiplomacyRelationState from = pair.relation;
    // The switch was already tested at the top, so the table is simply told that alliances are
    // enabled.
    const auto row = DiplomacyRules::Transition(RelationAction::CreateAlliance, from, true);
    ApplyRow(pair, row, 0);
    Save();
    SyncVisualRelationshipCache();
    EmitRelationChange(a, b, from, row.to, "Alliance", SpecificEvent(row.event));
    Log::Info("[Diplomacy] Alliance created: {} + {}.", OwnerTypeName(a), OwnerTypeName(b));
    return true;
}

bool DiplomacyService::BreakAlliance(OwnerType a, OwnerType b) {
    EnsureLoaded();
    // A faction with itself reads as Alliance but has no pair to break.
    if (!IsValidFaction(a) || !IsValidFaction(b) || a == b) return false;
    // The table is asked with the relation from GetRelation, and the pair itself is fetched only
    // once a change is certain.
    const auto row = DiplomacyRules::Transition(RelationAction::BreakAlliance, GetRelation(a, b), AlliancesEnabled());
    if (!row.changes) return false;
    bool created = false;
    ApplyRow(GetOrCreatePair(a, b, created), row, 0);
    Save();
    SyncVisualRelationshipCache();
    EmitRelationChange(a, b, DiplomacyRelationState::Alliance, row.to, "BreakAlliance", SpecificEvent(row.event));
    Log::Info("[Diplomacy] Alliance broken: {} + {}.", OwnerTypeName(a), OwnerTypeName(b));
    return true;
}

int DiplomacyService::GetPeacePrice(OwnerType a, OwnerType b) {
    EnsureLoaded();
    bool created = false;
    const DiplomacyPairSave& pair = GetOrCreatePair(a, b, created);
    const DiplomacyBalanceSO& balance = Balance();
    // The captures of both sides are added, so it does not matter which faction is stored as A.
    // The cast comes before the addition: INT_MAX plus 1 is summed as long long instead of
    // overflowing int.
    return DiplomacyRules::PeacePrice(balance.BasePeaceCost(), balance.PeaceCaptureModifier(), balance.MaxPeaceCost(),
                                      static_cast<long long>(pair.capturesByA) + pair.capturesByB);
}

bool DiplomacyService::CanAttack(OwnerType attacker, OwnerType defender) {
    if (!IsValidFaction(attacker) || !IsValidFaction(defender) || attacker == defender) return false;
    // Stricter than CanPlayerStartBattleAgainst: Peace is not enough here, the pair must already
    // be at War.
    return GetRelation(attacker, defender) == DiplomacyRelationState::War;
}

void DiplomacyService::EmitRelationChange(OwnerType factionA, OwnerType factionB, DiplomacyRelationState oldRelation,
                                          DiplomacyRelationState newRelation, const std::string& reason,
                                          Event<const DiplomacyRelationChange&>& specificEvent) {
    DiplomacyRelationChange change;
    change.factionA = factionA;
    change.factionB = factionB;
    change.oldRelation = oldRelation;
    change.newRelation = newRelation;
    change.reason = reason;
    // The specific event's handlers are fixed before the general event's handlers run.
    const auto specific = specificEvent.Take();
    // Listeners to every relation change hear it first, then those of the specific event. Both
    // receive the same change object.
    if (EventBusService::OnDiplomacyRelationChanged.HasHandlers()) EventBusService::OnDiplomacyRelationChanged.Raise(change);
    if (specific.HasHandlers()) specific.Raise(change);
}

// ---- Garrisons and the battle checks ----

bool DiplomacyService::TryGetFactionForGarrison(const std::string& garrisonId, OwnerType& faction) {
    // Reset first, so each false return leaves None in the caller's variable.
    faction = OwnerType::None;
    if (garrisonId.empty()) return false;
    GameManager* manager = GameManager::Current();
    Garrison* garrison = manager ? manager->GetGarrison(garrisonId) : nullptr;
    if (!garrison) return false;
    // A garrison on a settlement answers with the settlement's current owner. Without a state
    // there is no owner to read, and the search goes on to the squad component.
    if (auto* settlement = garrison->GetComponent<SettlementController>(); settlement && settlement->State()) {
        faction = settlement->State()->ownerType;
        return true;
    }
    if (auto* squad = garrison->GetComponent<AmbientSquadController>()) {
        // A roaming squad belongs to its origin faction. That value is passed on unchecked, so
        // callers test for None even after a true result.
        faction = squad->OriginFaction();
        return true;
    }
    return false;
}

bool DiplomacyService::CanPlayerStartBattleAgainst(const std::string& enemyGarrisonId, std::string& blockReason) {
    blockReason.clear();
    OwnerType faction = OwnerType::None;
    // Only a known faction other than the player's can block a battle. A garrison that cannot be
    // resolved, or one owned by None, is let through with an empty reason.
    if (!TryGetFactionForGarrison(enemyGarrisonId, faction) || faction == OwnerType::Player || faction == OwnerType::None)
        return true;
    switch (GetRelation(OwnerType::Player, faction)) {
        case DiplomacyRelationState::Truce:
            blockReason = fmt::format("Cannot attack {} during truce.", OwnerTypeName(faction));
            return false;
        case DiplomacyRelationState::Alliance:
            blockReason = fmt::format("Cannot attack ally faction {}.", OwnerTypeName(faction));
            return false;
        // War and Peace both pass. From Peace, TryDeclarePlayerWarForGarrison can then turn the
        // attack into a declared war.
        default: return true;
    }
}

bool DiplomacyService::TryDeclarePlayerWarForGarrison(const std::string& enemyGarrisonId, const std::string& reason) {
    OwnerType faction = OwnerType::None;
    if (!TryGetFactionForGarrison(enemyGarrisonId, faction) || faction == OwnerType::Player || faction == OwnerType::None)
        return false;
    // War is declared only out of Peace: at War nothing is left to declare, and Truce and Alliance
    // are not broken from here. False therefore means that no war was declared, not that the
    // battle is forbidden.
    if (GetRelation(OwnerType::Player, faction) != DiplomacyRelationState::Peace) return false;
    return DeclareWar(OwnerType::Player, faction, reason);
}

// ---- Ending the fighting between two factions ----

OwnerType DiplomacyService::ResolveSettlementOwner(const std::string& settlementId) {
    SettlementsData* registry = SettlementsData::Current();
    SettlementState* state = nullptr;
    // A missing registry, an unknown id and an empty state all read as None, so callers need no
    // separate error path.
    if (!registry || !registry->TryGet(settlementId, state) || !state) return OwnerType::None;
    return state->ownerType;
}

OwnerType DiplomacyService::ResolveCampaignTargetOwner(const CampaignArmySave* campaign) {
    if (!campaign) return OwnerType::None;
    OwnerType owner = ResolveSettlementOwner(campaign->targetSettlementId);
    // The live owner wins, so a target that changed hands counts for its new owner. The owner
    // noted at launch is used only when the live lookup gives None, which keeps such a campaign
    // matchable to a pair.
    return owner == OwnerType::None ? campaign->targetOwnerAtLaunch : owner;
}

void DiplomacyService::CancelActiveConflictBetween(OwnerType a, OwnerType b, const std::string& reason) {
    if (!_save) return;
    bool campaignsRemoved = false, siegesRemoved = false;
    // Copies: the teardowns may reach the lists again.
    const std::vector<CampaignArmySave> campaigns = _save->activeCampaigns;
    for (const CampaignArmySave& campaign : campaigns) {
        if (!IsPairOf(campaign.owner, ResolveCampaignTargetOwner(&campaign), a, b)) continue;
        // A campaign that can no longer be removed is skipped, so its battle garrison is not
        // cleaned up here and it does not trigger a notification.
        if (!CampaignArmyService::RemoveCampaign(_save ? &*_save : nullptr, campaign)) continue;
        campaignsRemoved = true;
        CleanupCampaignBattleGarrison(CampaignBattleGarrisonId(campaign.campaignId), false);
        Log::Info("[Diplomacy] Campaign cancelled by {}: {}.", reason, campaign.campaignId);
    }
    // Copied only after the campaign loop, so sieges changed by those teardowns are seen in their
    // current state.
    const std::vector<SiegeSave> sieges = _save ? _save->activeSieges : std::vector<SiegeSave>{};
    for (const SiegeSave& siege : sieges) {
        // Sieges go by the live owner alone; there is no launch owner to fall back on as there is
        // for campaigns.
        if (!IsPairOf(siege.attackerOwner, ResolveSettlementOwner(siege.targetSettlementId), a, b)) continue;
        if (!SiegeService::RemoveSiege(_save ? &*_save : nullptr, siege.siegeId)) continue;
        siegesRemoved = true;
        CleanupSiegeBattleGarrison(SiegeBattleGarrisonId(siege.siegeId));
        Log::Info("[Diplomacy] Siege cancelled by {}: {}.", reason, siege.siegeId);
    }
    // Listeners are told once per kind after both loops, not once per removal, and so never see a
    // half-cleared list.
    if (campaignsRemoved) NotifyCampaignArmiesChanged();
    if (siegesRemoved) NotifySiegesChanged();
}

// ---- Day end ----

void DiplomacyService::TickTruces() {
    EnsureLoaded();
    // Index walk: the truce events' handlers may add pairs.
    for (size_t i = 0; i < _save->pairs.size(); ++i) {
        DiplomacyPairSave& pair = _save->pairs[i];
        if (pair.relation != DiplomacyRelationState::Truce) continue;
        // The countdown drops first and is tested afterwards. A truce of 4 days goes 3, 2, 1, 0
        // and expires at the fourth day end; a stored 0 or negative value becomes 0 and expires at
        // once.
        pair.truceDaysRemaining = std::max(0, pair.truceDaysRemaining - 1);
        if (pair.truceDaysRemaining != 0) continue;
        const auto row = DiplomacyRules::Transition(RelationAction::TruceExpiry, pair.relation, AlliancesEnabled());
        ApplyRow(pair, row, 0);
        // Copied before the event because a handler that adds pairs may move the list's elements
        // and leave the pair reference dangling. Nothing below may use pair again.
        const OwnerType a = pair.factionA, b = pair.factionB;
        EmitRelationChange(a, b, DiplomacyRelationState::Truce, row.to, "TruceExpired", SpecificEvent(row.event));
        Log::Info("[Diplomacy] Truce expired: {} vs {}.", OwnerTypeName(a), OwnerTypeName(b));
    }
}

void DiplomacyService::HandleDayEnd() {
    EnsureLoaded();
    // The day advances before the ticks, so sieges, campaigns and the faction AI work with the new
    // day number. It stops at INT_MAX.
    if (_save->currentDay < INT_MAX) _save->currentDay += 1;
    // Truces run first and the faction AI last, so the AI decides from relations, sieges and
    // campaigns already brought up to date for this day.
    TickTruces();
    SiegeService::TickSieges(_save ? &*_save : nullptr);
    CampaignArmyService::TickCampaigns(_save ? &*_save : nullptr);
    FactionAiService::HandleDayEnd(_save ? &*_save : nullptr);
    // TickTruces does not save by itself; this save covers the whole day and comes before the
    // notifications, so listeners react to a stored state.
    Save();
    NotifyCampaignArmiesChanged();
    NotifySiegesChanged();
}

// ---- Ownership changes ----

void DiplomacyService::OnSettlementOwnershipChanged(const SettlementOwnershipChange& change) {
    // An ownership change raised while another is being handled returns here, which stops the
    // handler from re-entering itself.
    if (_isHandlingOwnershipChange) return;
    EnsureLoaded();
    if (change.oldOwner == change.newOwner) return;
    // The destructor clears the flag on every way out, exceptions included. Without that, one
    // early exit would leave all later ownership changes ignored.
    struct FlagGuard {
        FlagGuard() { _isHandlingOwnershipChange = true; }
        ~FlagGuard() { _isHandlingOwnershipChange = false; }
    } guard;
    ReconcileActiveFactions();
    if (IsValidFaction(change.oldOwner) && IsValidFaction(change.newOwner)) {
        bool created = false;
        DiplomacyPairSave& pair = GetOrCreatePair(change.oldOwner, change.newOwner, created);
        // Only captures made in war count, and they go to the side of the new owner: if factionA
        // takes a settlement from factionB, capturesByA rises by one. GetPeacePrice later adds up
        // both counters.
        if (pair.relation == DiplomacyRelationState::War) {
            int& captures = change.newOwner == pair.factionA ? pair.capturesByA : pair.capturesByB;
            if (captures < INT_MAX) captures += 1;
        }
    }
    // Runs after the capture is counted and before Save, so the stored record holds both the new
    // count and the cancelled campaigns.
    CampaignArmyService::CancelInvalidatedCampaignsForOwnershipChange(_save ? &*_save : nullptr, change);
    Save();
    SyncVisualRelationshipCache();
}

}  // namespace vask
