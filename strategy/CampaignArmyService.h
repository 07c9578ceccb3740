// Computer-faction armies on the march and their sieges of player settlements, kept in the active
// world's strategic record. A campaign marches for its days, then conquers a computer settlement at
// once when strong enough, or lays siege to a player settlement, which it captures when the siege
// runs out. These operations never write the file; their callers save.
//
// Every list walk works on a copy: a capture raises the ownership events, whose handler removes
// campaigns from the live list while the walk goes on.
#pragma once

#include <string>
#include <vector>

#include "campaign/ConquestService.h"
#include "strategy/DiplomacyService.h"

namespace vask {

class DiplomacyService::CampaignArmyService {
public:
    // Records a new campaign (the source garrison keeps its units), raises the campaign event, logs.
    static void LaunchCampaign(DiplomacySaveFile* save, OwnerType owner, const SettlementController* source,
                               const SettlementData::SettlementState* target,
                               const std::vector<GarrisonUnitPtr>& roster, int travelDays);
    // The record: "campaign_{owner}_{day}_{1000..9999}", the travel days never negative.
    static CampaignArmySave CreateCampaign(const DiplomacySaveFile* save, OwnerType owner,
                                           const SettlementController* source,
                                           const SettlementData::SettlementState* target,
                                           const std::vector<GarrisonUnitPtr>& roster, int travelDays);
    // One day off every campaign; those at 0 or less arrive.
    static void TickCampaigns(DiplomacySaveFile* save);
    // Resolves the first campaign with the id and removes it, whatever the arrival decided.
    static bool TryResolveCampaignArrival(DiplomacySaveFile* save, const std::string& campaignId);
    // Conquest, siege or dismissal, each logged.
    static void ResolveArrival(DiplomacySaveFile* save, const CampaignArmySave* campaign);
    // Drops the campaigns on the changed settlement that the change made pointless, each logged.
    static void CancelInvalidatedCampaignsForOwnershipChange(DiplomacySaveFile* save,
                                                             const SettlementOwnershipChange& change);

    // An intercept's outcome: a victory removes the campaign, anything else writes the survivors back.
    static void ResolveInterceptBattle(DiplomacySaveFile* save, const std::string& campaignId,
                                       const BattleResult* result, const Garrison* transientGarrison);
    // The garrison's stacks become the campaign's roster, count and power; a campaign left without
    // soldiers is removed. The campaign keeps its remaining days.
    static void SyncCampaignRosterFromTransientGarrison(DiplomacySaveFile* save, const std::string& campaignId,
                                                        const Garrison* transientGarrison);

    // Removes the live entry that `campaign` was copied from (the first that matches it); false when
    // it is no longer there.
    static bool RemoveCampaign(DiplomacySaveFile* save, const CampaignArmySave& campaign);
};

class DiplomacyService::SiegeService {
public:
    // Opens a siege of the campaign's player target; a second siege of one settlement is dismissed.
    static void StartSiege(DiplomacySaveFile* save, const CampaignArmySave* campaign);
    // One day off every siege of a settlement still the player's (capturing at 0); sieges of lost or
    // unknown targets vanish without a message.
    static void TickSieges(DiplomacySaveFile* save);
    // Hands the settlement to the attacker and ends the siege, also when the capture is refused.
    static void CaptureBySiege(DiplomacySaveFile* save, const SiegeSave& siege, ConquestReason reason);
    // The first siege with the id; null for an empty id or without a record.
    static SiegeSave* FindSiege(DiplomacySaveFile* save, const std::string& siegeId);
    // 15, 12, 9 or 5 days for the attacker-to-defender ratio.
    static int GetSiegeDuration(float ratio);

    // A relief won ends the siege; false when it is gone.
    static bool ResolveSiegeAsPlayerVictory(DiplomacySaveFile* save, const std::string& siegeId);
    // A relief lost hands the settlement to the attacker at once; false when the siege is gone.
    static bool ResolveSiegeAsPlayerDefeat(DiplomacySaveFile* save, const std::string& siegeId);

    // Removes the first siege with the id; false when there is none.
    static bool RemoveSiege(DiplomacySaveFile* save, const std::string& siegeId);
};

}  // namespace vask
