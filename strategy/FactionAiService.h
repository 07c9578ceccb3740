// The computer factions' day-end decisions: at its decision day a faction sends an army against an
// enemy it is at war with, or declares war on a faction at peace owning a settlement it can beat,
// or waits. Deterministic for a world and state: the only spread comes from the stable ranges.
#pragma once

#include <vector>

#include "strategy/DiplomacyService.h"

namespace vask {

class DiplomacyService::FactionAiService {
public:
    // Evaluates every computer faction that owns a settlement, in registry order.
    static void HandleDayEnd(DiplomacySaveFile* save);
    static void EvaluateFaction(DiplomacySaveFile* save, OwnerType faction);
    // Raises an army at the faction's strongest settlement and sends it against the best-scoring
    // settlement of the target owners; true when it was launched.
    static bool TryLaunchBestCampaign(DiplomacySaveFile* save, OwnerType attacker,
                                      const std::vector<OwnerType>& targetOwners);
    // The lowest-scoring settlement the planned power beats with the required advantage; the earlier
    // in the registry wins a tie. Player settlements only while the AI may target the player.
    static bool TrySelectTarget(const SettlementController* source, OwnerType attacker,
                                const std::vector<OwnerType>& targetOwners, int plannedPower,
                                SettlementData::SettlementState*& bestTarget);
    // 1 to 6 days: the map-plane distance over 18, rounded up (25 units when either end is off the map).
    static int EstimateTravelDays(const SettlementController* source, const SettlementData::SettlementState* target);
    // The map's factions at war with this one.
    static std::vector<OwnerType> GetWarTargets(OwnerType faction);
    // The map's factions at peace with this one; the player only once the AI may target it.
    static std::vector<OwnerType> GetWarDeclarationCandidates(OwnerType faction, int currentDay);
    // The owner of the best target among the candidates' settlements.
    static bool TryFindDeclarationTarget(OwnerType faction, const std::vector<OwnerType>& candidateTargets,
                                         OwnerType& targetOwner);
    // From the balance's start day, and only while the player holds enough settlements.
    static bool CanAiTargetPlayer();
    // The faction's entry, appended (due the next day) when missing. Valid until the next append.
    static FactionRuntimeSave& GetOrCreateFactionRuntime(DiplomacySaveFile* save, OwnerType faction);
    // Never earlier than the next day.
    static void SetNextDecisionDay(DiplomacySaveFile* save, OwnerType faction, int day);

private:
    static bool PlayerTargetGate(int currentDay);
};

}  // namespace vask
