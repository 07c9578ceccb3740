// Campaign armies from launch to arrival, and sieges from their start to the capture.
#include "strategy/CampaignArmyService.h"

#include <algorithm>
#include <climits>

#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "engine/platform/Log.h"
#include "strategy/DiplomacyRules.h"
#include "strategy/StrategicPowerCalculator.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::OwnerTypeName;
using SettlementData::SettlementsData;
using SettlementData::SettlementState;
using CampaignArmyService = DiplomacyService::CampaignArmyService;
using SiegeService = DiplomacyService::SiegeService;

namespace {

// The fields that never change while a campaign marches: what tells a live entry from its copy.
bool SameCampaign(const CampaignArmySave& a, const CampaignArmySave& b) {
    // The remaining days are left out because ticking lowers them: a copy taken at 3 days must
    // still match the live entry at 2.
    return a.campaignId == b.campaignId && a.owner == b.owner && a.sourceSettlementId == b.sourceSettlementId &&
           a.targetSettlementId == b.targetSettlementId && a.targetOwnerAtLaunch == b.targetOwnerAtLaunch &&
           a.launchedDay == b.launchedDay && a.totalTravelDays == b.totalTravelDays;
}

// The pointer leads into the save's vector, so it is good only until a campaign is added or
// removed.
CampaignArmySave* FindLive(DiplomacySaveFile* save, const CampaignArmySave& copy) {
    for (CampaignArmySave& campaign : save->activeCampaigns)
        if (SameCampaign(campaign, copy)) return &campaign;
    return nullptr;
}

// Null when there is no registry or it does not know the id; callers treat both as a missing
// settlement.
SettlementState* FindState(const std::string& settlementId) {
    SettlementsData* registry = SettlementsData::Current();
    SettlementState* state = nullptr;
    if (!registry || !registry->TryGet(settlementId, state)) return nullptr;
    return state;
}

}  // namespace

// ---- Campaigns ----

CampaignArmySave CampaignArmyService::CreateCampaign(const DiplomacySaveFile* save, OwnerType owner,
                                                     const SettlementController* source, const SettlementState* target,
                                                     const std::vector<GarrisonUnitPtr>& roster, int travelDays) {
    // Without a save the campaign is dated day 0. A missing source or target likewise gives an
    // empty id instead of a failure.
    const int day = save ? save->currentDay : 0;
    CampaignArmySave campaign;
    campaign.owner = owner;
    campaign.sourceSettlementId = source ? source->SettlementId() : "";
    campaign.targetSettlementId = target ? target->settlementId : "";
    campaign.targetOwnerAtLaunch = target ? target->ownerType : OwnerType::None;
    // The target enters the id only through the number drawn from this key; the readable part
    // holds just the owner and the day.
    const std::string key = fmt::format("{}:{}:{}", OwnerTypeName(owner), campaign.targetSettlementId, day);
    campaign.campaignId = fmt::format("campaign_{}_{}_{}", OwnerTypeName(owner), day, StableRange(key, 1000, 9999));
    // Negative travel time becomes 0. Since a tick subtracts before it tests, 0 and 1 both arrive
    // on the first tick, and 3 arrives on the third (2, 1, 0).
    campaign.remainingDaysToArrival = campaign.totalTravelDays = std::max(0, travelDays);
    campaign.launchedDay = day;
    // Power and unit count are fixed here, at launch. The arrival compares this stored power and
    // does not work it out again from the roster.
    campaign.attackerPower = StrategicPowerCalculator::CalculateBattlePower(roster);
    campaign.attackerUnitCount = StrategicPowerCalculator::CalculateUnitCount(roster);
    campaign.defenderPowerAtLaunch = GetSettlementDefenderPower(target);
    campaign.roster = StrategicPowerCalculator::ToSave(roster);
    return campaign;
}

void CampaignArmyService::LaunchCampaign(DiplomacySaveFile* save, OwnerType owner, const SettlementController* source,
                                         const SettlementState* target, const std::vector<GarrisonUnitPtr>& roster,
                                         int travelDays) {
    if (!save) return;
    save->activeCampaigns.push_back(CreateCampaign(save, owner, source, target, roster, travelDays));
    const CampaignArmySave& campaign = save->activeCampaigns.back();
    // Copied before the notification: a listener that changes the campaign list could leave the
    // reference above dangling, and the log line still needs these values.
    const std::string sourceId = campaign.sourceSettlementId, targetId = campaign.targetSettlementId;
    const int power = campaign.attackerPower, days = campaign.remainingDaysToArrival;
    NotifyCampaignArmiesChanged();
    Log::Info("[Diplomacy] Campaign launched: {} {} -> {}, {} power, {} day(s).", OwnerTypeName(owner), sourceId,
              targetId, power, days);
}

void CampaignArmyService::TickCampaigns(DiplomacySaveFile* save) {
    if (!save || save->activeCampaigns.empty()) return;
    // The walk goes over a snapshot because an arrival erases its own entry and may cancel others,
    // which would break iteration over the live vector.
    const std::vector<CampaignArmySave> campaigns = save->activeCampaigns;
    for (const CampaignArmySave& copy : campaigns) {
        // A capture earlier in this walk may have cancelled it.
        CampaignArmySave* live = FindLive(save, copy);
        if (!live) continue;
        // The guard keeps the subtraction from overflowing at the lowest int.
        if (live->remainingDaysToArrival > INT_MIN) live->remainingDaysToArrival -= 1;
        // After this call the live pointer must not be used again, since the entry it led to has
        // been erased.
        if (live->remainingDaysToArrival <= 0) TryResolveCampaignArrival(save, copy.campaignId);
    }
}

// Does not look at the days left, so a caller can bring an arrival forward. True means the
// campaign was found and used up, whether it conquered, failed or was dismissed.
bool CampaignArmyService::TryResolveCampaignArrival(DiplomacySaveFile* save, const std::string& campaignId) {
    if (!save || campaignId.empty()) return false;
    auto found = std::find_if(save->activeCampaigns.begin(), save->activeCampaigns.end(),
                              [&](const CampaignArmySave& c) { return c.campaignId == campaignId; });
    if (found == save->activeCampaigns.end()) return false;
    // The arrival may change owners, whose handler edits the live list; resolve a copy.
    const CampaignArmySave campaign = *found;
    ResolveArrival(save, &campaign);
    // The ownership handler may already have dropped this entry; the removal then finds nothing
    // and does no harm. Listeners are told only afterwards, so they see the list without the army.
    RemoveCampaign(save, campaign);
    NotifyCampaignArmiesChanged();
    NotifySiegesChanged();
    return true;
}

// Settles what the army does at its target. Each early return also ends the campaign, because the
// caller removes it whatever happens here.
void CampaignArmyService::ResolveArrival(DiplomacySaveFile* save, const CampaignArmySave* campaign) {
    if (!campaign || !SettlementsData::Current()) return;
    SettlementState* state = FindState(campaign->targetSettlementId);
    if (!state) {
        Log::Warning("[Diplomacy] Campaign target missing: {}.", campaign->targetSettlementId);
        return;
    }
    // The owner is read now, not taken from the launch record, because the settlement may have
    // changed hands during the march.
    const OwnerType attacker = campaign->owner, owner = state->ownerType;
    if (owner == attacker) {
        Log::Info("[Diplomacy] Campaign arrived at already-owned target {}; army dismissed.", campaign->targetSettlementId);
        return;
    }
    // Asked again on arrival, since an attack that was allowed at launch may no longer be.
    if (!CanAttack(attacker, owner)) {
        Log::Info("[Diplomacy] Campaign cancelled on arrival: {} cannot attack {}.", OwnerTypeName(attacker),
                  OwnerTypeName(owner));
        return;
    }
    // A player's settlement never falls on the day the army arrives: it gets a siege that counts
    // down first. The power threshold below applies only to other owners.
    if (owner == OwnerType::Player) {
        SiegeService::StartSiege(save, campaign);
        return;
    }
    const std::string settlementId = campaign->targetSettlementId;
    // The defence as it stands today decides, not the value stored at launch, so a garrison
    // strengthened during the march counts.
    const int defender = GetSettlementDefenderPower(state);
    const int threshold = DiplomacyRules::RequiredAttackPower(Balance().RequiredAttackAdvantage(), defender);
    // Meeting the threshold is enough: with a threshold of 120, a power of 119 fails and 120 goes
    // on to the conquest.
    if (campaign->attackerPower < threshold) {
        Log::Info("[Diplomacy] NPC instant conquest failed: {} -> {} ({} vs {}).", OwnerTypeName(attacker), settlementId,
                  campaign->attackerPower, defender);
        return;
    }
    const int attackerPower = campaign->attackerPower;
    // The change may still be refused, and the army is spent either way. It can also cancel other
    // campaigns heading for the same settlement.
    const bool conquered = ConquestService::ChangeSettlementOwner(settlementId, attacker, ConquestReason::AiInstantConquest,
                                                                  attacker);
    Log::Info("[Diplomacy] NPC instant conquest {}: {} -> {} ({} vs {}).", conquered ? "succeeded" : "failed",
              OwnerTypeName(attacker), settlementId, attackerPower, defender);
}

void CampaignArmyService::CancelInvalidatedCampaignsForOwnershipChange(DiplomacySaveFile* save,
                                                                        const SettlementOwnershipChange& change) {
    if (!save || save->activeCampaigns.empty() || change.settlementId.empty()) return;
    bool removed = false;
    // A copy is walked because RemoveCampaign erases from the live list inside the loop.
    const std::vector<CampaignArmySave> campaigns = save->activeCampaigns;
    for (const CampaignArmySave& campaign : campaigns) {
        // Only the target counts: an army that set out from the settlement that changed hands
        // marches on.
        if (campaign.targetSettlementId != change.settlementId) continue;
        std::string reason;
        // A capture by the player stops armies sent against an earlier owner, even if they could
        // attack the player too. An army launched against the player's own settlement, which was
        // lost and then retaken, passes this test and is judged by the ones below.
        if (change.newOwner == OwnerType::Player && campaign.targetOwnerAtLaunch != OwnerType::Player)
            reason = "target was captured by player before arrival";
        else if (change.newOwner == campaign.owner)
            reason = "target was captured by attacker before arrival";
        else if (!CanAttack(campaign.owner, change.newOwner))
            reason = fmt::format("attacker {} can no longer attack {}", OwnerTypeName(campaign.owner),
                                 OwnerTypeName(change.newOwner));
        // No reason means the new owner is still a valid enemy, so the army keeps marching against
        // them.
        if (reason.empty() || !RemoveCampaign(save, campaign)) continue;
        removed = true;
        Log::Info("[Diplomacy] Campaign cancelled: {}, {}. Active army budget/upkeep released.", campaign.campaignId,
                  reason);
    }
    // One notification for the whole batch, and none when every campaign stayed.
    if (removed) NotifyCampaignArmiesChanged();
}

// Matches by the fixed launch fields, so a snapshot copy can be passed in. False means the entry
// was already gone.
bool CampaignArmyService::RemoveCampaign(DiplomacySaveFile* save, const CampaignArmySave& campaign) {
    if (!save) return false;
    auto& list = save->activeCampaigns;
    auto found = std::find_if(list.begin(), list.end(), [&](const CampaignArmySave& c) { return SameCampaign(c, campaign); });
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

// ---- Sieges ----

int SiegeService::GetSiegeDuration(float ratio) { return DiplomacyRules::GetSiegeDuration(ratio); }

// Turns an arrived army into a siege of a player's settlement. It checks the owner itself and
// silently does nothing for a settlement that is not the player's.
void SiegeService::StartSiege(DiplomacySaveFile* save, const CampaignArmySave* campaign) {
    if (!save || !campaign || campaign->targetSettlementId.empty()) return;
    SettlementState* state = FindState(campaign->targetSettlementId);
    if (!state || state->ownerType != OwnerType::Player) return;
    // One siege per settlement, whoever the attacker is; a second army is dismissed and adds
    // nothing to the first.
    for (const SiegeSave& siege : save->activeSieges) {
        if (siege.targetSettlementId != campaign->targetSettlementId) continue;
        Log::Info("[Diplomacy] Siege already active at {}; incoming army dismissed.", campaign->targetSettlementId);
        return;
    }
    // The floor of 1 avoids dividing by zero: 300 power against an empty garrison gives a ratio of
    // 300. The siege record stores the raised value as well.
    const int defender = std::max(1, GetSettlementDefenderPower(state));
    const float ratio = static_cast<float>(campaign->attackerPower) / static_cast<float>(defender);
    const int days = GetSiegeDuration(ratio);

    SiegeSave siege;
    // Built from the owner's number, the settlement and the day, as in siege_3_x_12. As a
    // settlement has one siege at a time, active sieges started here do not share an id.
    siege.siegeId = fmt::format("siege_{}_{}_{}", static_cast<int>(campaign->owner), state->settlementId, save->currentDay);
    siege.attackerOwner = campaign->owner;
    siege.sourceSettlementId = campaign->sourceSettlementId;
    siege.targetSettlementId = state->settlementId;
    siege.remainingDays = siege.totalDays = days;
    siege.startedDay = save->currentDay;
    siege.attackerPower = campaign->attackerPower;
    // A campaign with no positive stored count has its units counted from the saved roster
    // instead.
    siege.attackerUnitCount = campaign->attackerUnitCount > 0
                                  ? campaign->attackerUnitCount
                                  : StrategicPowerCalculator::CalculateUnitCountFromSave(campaign->roster);
    siege.defenderPowerAtStart = defender;
    siege.attackerRoster = campaign->roster;
    // Taken before the move below, which may leave the siege's strings empty, because the log line
    // still needs it.
    const std::string settlementId = siege.targetSettlementId;
    save->activeSieges.push_back(std::move(siege));
    NotifySiegesChanged();
    Log::Info("[Diplomacy] Player settlement siege started: {} -> {}, {} day(s), ratio {:.2f}.",
              OwnerTypeName(campaign->owner), settlementId, days, ratio);
}

void SiegeService::TickSieges(DiplomacySaveFile* save) {
    if (!save || save->activeSieges.empty()) return;
    // Sieges are removed during the walk, so it goes over a copy and finds each live entry again
    // by id.
    const std::vector<SiegeSave> sieges = save->activeSieges;
    for (const SiegeSave& copy : sieges) {
        SiegeSave* live = FindSiege(save, copy.siegeId);
        if (!live) continue;
        SettlementState* state = FindState(copy.targetSettlementId);
        if (!state || state->ownerType != OwnerType::Player) {
            // The settlement is no longer the player's to defend: the siege simply ends.
            RemoveSiege(save, copy.siegeId);
            NotifySiegesChanged();
            continue;
        }
        // Counts down before testing, so a siege of 3 days captures on its third tick. The guard
        // prevents overflow at the lowest int.
        if (live->remainingDays > INT_MIN) live->remainingDays -= 1;
        if (live->remainingDays <= 0) CaptureBySiege(save, *live, ConquestReason::AiSiegeExpired);
    }
}

// Tries the capture, then closes the siege. The siege is still listed while the ownership handlers
// run, and its removal by id copes with one of them having dropped it.
void SiegeService::CaptureBySiege(DiplomacySaveFile* save, const SiegeSave& siegeRef, ConquestReason reason) {
    // The capture re-enters the diplomacy handlers; keep the siege's own copy.
    const SiegeSave siege = siegeRef;
    const bool captured =
        ConquestService::ChangeSettlementOwner(siege.targetSettlementId, siege.attackerOwner, reason, siege.attackerOwner);
    // A refused capture ends the siege too, and the settlement is spared.
    RemoveSiege(save, siege.siegeId);
    NotifySiegesChanged();
    Log::Info("[Diplomacy] Player settlement captured by siege {}: {} -> {}.", captured ? "succeeded" : "blocked",
              OwnerTypeName(siege.attackerOwner), siege.targetSettlementId);
}

// An empty id finds nothing, even if a stored siege has one. The pointer is good only until the
// siege list changes.
SiegeSave* SiegeService::FindSiege(DiplomacySaveFile* save, const std::string& siegeId) {
    if (!save || siegeId.empty()) return nullptr;
    for (SiegeSave& siege : save->activeSieges)
        if (siege.siegeId == siegeId) return &siege;
    return nullptr;
}

bool SiegeService::RemoveSiege(DiplomacySaveFile* save, const std::string& siegeId) {
    if (!save) return false;
    auto& list = save->activeSieges;
    auto found = std::find_if(list.begin(), list.end(), [&](const SiegeSave& s) { return s.siegeId == siegeId; });
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

// ---- Public entry points ----

bool DiplomacyService::TryResolveCampaignArrival(const std::string& campaignId) {
    // The record has to be loaded before it is fetched below. It is written back only when a
    // campaign was really resolved, so an unknown id causes no save.
    EnsureLoaded();
    const bool resolved = CampaignArmyService::TryResolveCampaignArrival(MutableLoadedRecord(), campaignId);
    if (resolved) Save();
    return resolved;
}

// Null for an empty or unknown id, or without a record. The result points into the live list, so
// do not keep it across a launch, a tick or a cancellation.
CampaignArmySave* DiplomacyService::FindCampaign(const std::string& campaignId) {
    DiplomacySaveFile* save = MutableLoadedRecord();
    if (!save || campaignId.empty()) return nullptr;
    for (CampaignArmySave& campaign : save->activeCampaigns)
        if (campaign.campaignId == campaignId) return &campaign;
    return nullptr;
}

}  // namespace vask
