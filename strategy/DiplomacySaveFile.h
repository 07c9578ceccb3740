// "diplomacy.json", one per world: the relations of every pair of factions, the faction AI's
// decision days, the player's custom faction names, and the campaign armies and sieges under way.
// Members are written in declaration order; factions and relations as their numbers.
//
// A list that is null in a file reads as empty, and a null entry of a list holds nothing, so it is
// left out when the file is read: every search, count and tick sees only real entries.
#pragma once

#include <string>
#include <vector>

#include "campaign/GarrisonUnit.h"
#include "campaign/OwnerType.h"
#include "engine/assets/Record.h"
#include "strategy/DiplomacyRelationChange.h"

namespace vask {

// The relation of one unordered pair: factionA is the lower of the two numbers.
struct DiplomacyPairSave {
    Relationships::OwnerType factionA = Relationships::OwnerType::None;
    Relationships::OwnerType factionB = Relationships::OwnerType::None;
    DiplomacyRelationState relation = DiplomacyRelationState::Peace;
    int truceDaysRemaining = 0;  // set when peace is made, 0 after every other change
    int capturesByA = 0;         // settlements A took from B at war; only ever grows
    int capturesByB = 0;
    int warsDeclared = 0;        // Peace to War transitions; only counted
};

// The day from which the faction AI weighs this faction again.
struct FactionRuntimeSave {
    Relationships::OwnerType faction = Relationships::OwnerType::None;
    int nextDecisionDay = 0;
};

// Trimmed, 1 to 32 UTF-16 code units; at most one per faction.
struct FactionNameSave {
    Relationships::OwnerType faction = Relationships::OwnerType::None;
    std::string customName;
};

// A campaign army on its way: "campaign_{owner name}_{launch day}_{1000..9999}".
struct CampaignArmySave {
    std::string campaignId;
    Relationships::OwnerType owner = Relationships::OwnerType::None;
    std::string sourceSettlementId;  // "" when the source was missing
    std::string targetSettlementId;
    Relationships::OwnerType targetOwnerAtLaunch = Relationships::OwnerType::None;
    int remainingDaysToArrival = 0;
    int totalTravelDays = 0;
    int launchedDay = 0;
    int attackerPower = 0;
    int attackerUnitCount = 0;
    int defenderPowerAtLaunch = 0;
    std::vector<GarrisonUnitSave> roster;
};

// A siege of a player settlement: "siege_{attacker number}_{target id}_{start day}".
struct SiegeSave {
    std::string siegeId;
    Relationships::OwnerType attackerOwner = Relationships::OwnerType::None;
    std::string sourceSettlementId;
    std::string targetSettlementId;
    int remainingDays = 0;
    int totalDays = 0;
    int startedDay = 0;
    int attackerPower = 0;
    int attackerUnitCount = 0;
    int defenderPowerAtStart = 0;
    std::vector<GarrisonUnitSave> attackerRoster;
};

struct DiplomacySaveFile {
    static constexpr int CurrentVersion = 1;

    int version = CurrentVersion;
    std::string worldId;
    int currentDay = 0;  // +1 at every day end
    // Every faction ever seen owning a settlement here, plus the player: distinct, ascending, no None.
    std::vector<int> activeFactions;
    std::vector<DiplomacyPairSave> pairs;
    std::vector<FactionRuntimeSave> factions;
    std::vector<FactionNameSave> factionNames;
    std::vector<CampaignArmySave> activeCampaigns;
    std::vector<SiegeSave> activeSieges;
};

void to_json(Json& j, const DiplomacyPairSave& v);
void from_json(const Json& j, DiplomacyPairSave& v);
void to_json(Json& j, const FactionRuntimeSave& v);
void from_json(const Json& j, FactionRuntimeSave& v);
void to_json(Json& j, const FactionNameSave& v);
void from_json(const Json& j, FactionNameSave& v);
void to_json(Json& j, const CampaignArmySave& v);
void from_json(const Json& j, CampaignArmySave& v);
void to_json(Json& j, const SiegeSave& v);
void from_json(const Json& j, SiegeSave& v);
void to_json(Json& j, const DiplomacySaveFile& v);
void from_json(const Json& j, DiplomacySaveFile& v);

}  // namespace vask
