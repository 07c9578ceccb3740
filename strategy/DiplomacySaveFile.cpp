// Reading and writing "diplomacy.json".
#include "strategy/DiplomacySaveFile.h"

namespace vask {

namespace {
// Reads a list of records. A missing or null list keeps the default; a null entry is left out
// without notice; an entry that is no record, or a list that is no list, is noted as a misfit.
template <class T>
void ReadList(const Json& j, const char* name, std::vector<T>& list) {
    // A list with no member of this name and one that is null both return before anything is
    // written, so the caller's list stays as it was. Neither counts as a misfit.
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_array()) {
        record_detail::NoteMisfit();
        Log::Warning("Record: member \"{}\" should be a list, not {}; default kept", name, it->type_name());
        return;
    }
    // The entries are gathered aside and moved in only at the end, so the list is replaced whole
    // and in file order. An array whose entries are all left out still replaces the old content,
    // with an empty list.
    std::vector<T> values;
    for (const Json& entry : *it) {
        // Null has to be tested before the object check, because null is no object either and
        // would otherwise be noted as a misfit.
        if (entry.is_null()) continue;
        if (!entry.is_object()) {
            record_detail::NoteMisfit();
            Log::Warning("Record: an entry of \"{}\" is a JSON {}, not a record; left out", name, entry.type_name());
            continue;
        }
        // Each entry starts from the defaults of its struct. The unqualified call below picks the
        // from_json overload by the type of the entry, so a new kind of record needs its own
        // overload before it can be read here.
        T value{};
        from_json(entry, value);
        values.push_back(std::move(value));
    }
    list = std::move(values);
}

// Reads the list of faction numbers: null entries are left out without notice, and an entry that is
// no whole number an int holds is left out as a misfit; the other entries stay.
void ReadNumbers(const Json& j, const char* name, std::vector<int>& list) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_array()) {
        record_detail::NoteMisfit();
        Log::Warning("Record: member \"{}\" should be a list of numbers, not {}; default kept", name, it->type_name());
        return;
    }
    std::vector<int> values;
    for (const Json& entry : *it) {
        if (entry.is_null()) continue;
        int value = 0;
        // Only the entry that does not fit is dropped: [1, null, 2.5, 3] is read as 1 and 3, with
        // one misfit noted for 2.5 and nothing for the null.
        if (!record_detail::ReadNumber(entry, value)) {
            record_detail::NoteMisfit();
            Log::Warning("Record: member \"{}\" holds {}, which does not fit it; left out", name, entry.dump());
            continue;
        }
        values.push_back(value);
    }
    list = std::move(values);
}

// False tells the caller to return at once, which leaves its record untouched. Entries that come
// through ReadList were already found to be objects, so there this check passes.
bool IsRecord(const Json& j, const char* what) {
    if (j.is_object()) return true;
    record_detail::NoteMisfit();
    Log::Warning("Record: {} should be a JSON object; defaults kept", what);
    return false;
}
}  // namespace

// The names written here must match those read in from_json below, and a member added to the
// struct needs a line in both. The casts store the enumerations as plain numbers, so renumbering
// an enumeration changes the meaning of existing files.
void to_json(Json& j, const DiplomacyPairSave& v) {
    j = Json::object();
    j["factionA"] = static_cast<int>(v.factionA);
    j["factionB"] = static_cast<int>(v.factionB);
    j["relation"] = static_cast<int>(v.relation);
    j["truceDaysRemaining"] = v.truceDaysRemaining;
    j["capturesByA"] = v.capturesByA;
    j["capturesByB"] = v.capturesByB;
    j["warsDeclared"] = v.warsDeclared;
}

// Values are taken as they stand, with no check of their range or of the order of the two
// factions. RepairLoadedRecord does that once the whole file has been read.
void from_json(const Json& j, DiplomacyPairSave& v) {
    if (!IsRecord(j, "DiplomacyPairSave")) return;
    record_detail::ReadMember(j, "factionA", v.factionA);
    record_detail::ReadMember(j, "factionB", v.factionB);
    record_detail::ReadMember(j, "relation", v.relation);
    record_detail::ReadMember(j, "truceDaysRemaining", v.truceDaysRemaining);
    record_detail::ReadMember(j, "capturesByA", v.capturesByA);
    record_detail::ReadMember(j, "capturesByB", v.capturesByB);
    record_detail::ReadMember(j, "warsDeclared", v.warsDeclared);
}

void to_json(Json& j, const FactionRuntimeSave& v) {
    j = Json::object();
    j["faction"] = static_cast<int>(v.faction);
    j["nextDecisionDay"] = v.nextDecisionDay;
}

// No check here that the number names a faction. Entries of unknown owners are removed during the
// repair, and ReconcileActiveFactions adds an entry for each listed faction that has none.
void from_json(const Json& j, FactionRuntimeSave& v) {
    if (!IsRecord(j, "FactionRuntimeSave")) return;
    record_detail::ReadMember(j, "faction", v.faction);
    record_detail::ReadMember(j, "nextDecisionDay", v.nextDecisionDay);
}

void to_json(Json& j, const FactionNameSave& v) {
    j = Json::object();
    j["faction"] = static_cast<int>(v.faction);
    j["customName"] = v.customName;
}

// The name is read untrimmed and at full length. RepairLoadedRecord trims and cuts it, and drops
// blank names and second names for the same faction.
void from_json(const Json& j, FactionNameSave& v) {
    if (!IsRecord(j, "FactionNameSave")) return;
    record_detail::ReadMember(j, "faction", v.faction);
    record_detail::ReadMember(j, "customName", v.customName);
}

void to_json(Json& j, const CampaignArmySave& v) {
    j = Json::object();
    j["campaignId"] = v.campaignId;
    j["owner"] = static_cast<int>(v.owner);
    j["sourceSettlementId"] = v.sourceSettlementId;
    j["targetSettlementId"] = v.targetSettlementId;
    j["targetOwnerAtLaunch"] = static_cast<int>(v.targetOwnerAtLaunch);
    j["remainingDaysToArrival"] = v.remainingDaysToArrival;
    j["totalTravelDays"] = v.totalTravelDays;
    j["launchedDay"] = v.launchedDay;
    j["attackerPower"] = v.attackerPower;
    j["attackerUnitCount"] = v.attackerUnitCount;
    j["defenderPowerAtLaunch"] = v.defenderPowerAtLaunch;
    // The roster becomes a JSON array with one entry per stack, and an army without stacks is
    // written as an empty array, not as null.
    j["roster"] = v.roster;
}

void from_json(const Json& j, CampaignArmySave& v) {
    if (!IsRecord(j, "CampaignArmySave")) return;
    record_detail::ReadMember(j, "campaignId", v.campaignId);
    record_detail::ReadMember(j, "owner", v.owner);
    record_detail::ReadMember(j, "sourceSettlementId", v.sourceSettlementId);
    record_detail::ReadMember(j, "targetSettlementId", v.targetSettlementId);
    record_detail::ReadMember(j, "targetOwnerAtLaunch", v.targetOwnerAtLaunch);
    record_detail::ReadMember(j, "remainingDaysToArrival", v.remainingDaysToArrival);
    record_detail::ReadMember(j, "totalTravelDays", v.totalTravelDays);
    record_detail::ReadMember(j, "launchedDay", v.launchedDay);
    record_detail::ReadMember(j, "attackerPower", v.attackerPower);
    record_detail::ReadMember(j, "attackerUnitCount", v.attackerUnitCount);
    record_detail::ReadMember(j, "defenderPowerAtLaunch", v.defenderPowerAtLaunch);
    // A stack that is no record is left out and the army keeps its other stacks. The unit count is
    // a member of its own and is not recalculated here; CloneCampaign fills it from the roster
    // when it is zero or less.
    ReadList(j, "roster", v.roster);
}

void to_json(Json& j, const SiegeSave& v) {
    j = Json::object();
    j["siegeId"] = v.siegeId;
    j["attackerOwner"] = static_cast<int>(v.attackerOwner);
    j["sourceSettlementId"] = v.sourceSettlementId;
    j["targetSettlementId"] = v.targetSettlementId;
    j["remainingDays"] = v.remainingDays;
    j["totalDays"] = v.totalDays;
    j["startedDay"] = v.startedDay;
    j["attackerPower"] = v.attackerPower;
    j["attackerUnitCount"] = v.attackerUnitCount;
    j["defenderPowerAtStart"] = v.defenderPowerAtStart;
    j["attackerRoster"] = v.attackerRoster;
}

// Follows the same pattern as a campaign army, but the roster member is named "attackerRoster"
// here and "roster" there, so the two records cannot be read by each other's function.
void from_json(const Json& j, SiegeSave& v) {
    if (!IsRecord(j, "SiegeSave")) return;
    record_detail::ReadMember(j, "siegeId", v.siegeId);
    record_detail::ReadMember(j, "attackerOwner", v.attackerOwner);
    record_detail::ReadMember(j, "sourceSettlementId", v.sourceSettlementId);
    record_detail::ReadMember(j, "targetSettlementId", v.targetSettlementId);
    record_detail::ReadMember(j, "remainingDays", v.remainingDays);
    record_detail::ReadMember(j, "totalDays", v.totalDays);
    record_detail::ReadMember(j, "startedDay", v.startedDay);
    record_detail::ReadMember(j, "attackerPower", v.attackerPower);
    record_detail::ReadMember(j, "attackerUnitCount", v.attackerUnitCount);
    record_detail::ReadMember(j, "defenderPowerAtStart", v.defenderPowerAtStart);
    ReadList(j, "attackerRoster", v.attackerRoster);
}

// The lists of records are written through the to_json overloads above, one call per entry, while
// activeFactions is a plain array of numbers. The version is written as it stands;
// DiplomacyService::Save sets it to the current one beforehand.
void to_json(Json& j, const DiplomacySaveFile& v) {
    j = Json::object();
    j["version"] = v.version;
    j["worldId"] = v.worldId;
    j["currentDay"] = v.currentDay;
    j["activeFactions"] = v.activeFactions;
    j["pairs"] = v.pairs;
    j["factions"] = v.factions;
    j["factionNames"] = v.factionNames;
    j["activeCampaigns"] = v.activeCampaigns;
    j["activeSieges"] = v.activeSieges;
}

// The version is only read here and decides nothing: the lists are read the same way for every
// version. EnsureLoaded judges it afterwards and may discard the whole record.
void from_json(const Json& j, DiplomacySaveFile& v) {
    if (!IsRecord(j, "DiplomacySaveFile")) return;
    record_detail::ReadMember(j, "version", v.version);
    record_detail::ReadMember(j, "worldId", v.worldId);
    record_detail::ReadMember(j, "currentDay", v.currentDay);
    // These entries are bare numbers, which ReadList would reject as no records, hence the
    // separate reader.
    ReadNumbers(j, "activeFactions", v.activeFactions);
    ReadList(j, "pairs", v.pairs);
    ReadList(j, "factions", v.factions);
    ReadList(j, "factionNames", v.factionNames);
    ReadList(j, "activeCampaigns", v.activeCampaigns);
    ReadList(j, "activeSieges", v.activeSieges);
}

}  // namespace vask
