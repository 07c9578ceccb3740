// The soldiers' per-class constants.
#include "battle/BattleNPCData.h"

#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"

namespace vask::NPCData {

// Converts the per-class soldier constants to and from JSON, looks a class up and loads the
// packaged record. LoadPackaged goes through the record loader, whose JSON is a list of rows under
// "_npcs"; GetDataFor then searches those rows in order. Member names in the JSON must be the same
// in the writing and reading functions, or a value is lost on the way.
void to_json(Json& j, const BattleNPCDataStructure& v) {
    j = Json::object();
    // The class is stored as its number, so renumbering UnitClass would change the meaning of
    // records already written.
    j["npcType"] = static_cast<int>(v.npcType);
    j["IS_AUTO_FINDING_NEW_ENEMIES"] = v.IS_AUTO_FINDING_NEW_ENEMIES;
    j["CONST_ATTACK_DISPERSION"] = v.CONST_ATTACK_DISPERSION;
    j["CONST_NEXT_TIME_TO_ATTACK_DISPERSION"] = v.CONST_NEXT_TIME_TO_ATTACK_DISPERSION;
    j["CONST_TRY_FIND_NEW_ENEMY_IN_SEC"] = v.CONST_TRY_FIND_NEW_ENEMY_IN_SEC;
    j["CONST_SPEED_OF_MOVE_DISPERSION"] = v.CONST_SPEED_OF_MOVE_DISPERSION;
    j["CONST_DISTANCE_TO_START_ATTACKING"] = v.CONST_DISTANCE_TO_START_ATTACKING;
    j["CONST_DISTANCE_TO_STOP_MOVING_TOWARDS_ENEMY"] = v.CONST_DISTANCE_TO_STOP_MOVING_TOWARDS_ENEMY;
    j["CONST_SPAWN_GHOST_TIME"] = v.CONST_SPAWN_GHOST_TIME;
}

void from_json(const Json& j, BattleNPCDataStructure& v) {
    if (!j.is_object()) return;
    int type = static_cast<int>(v.npcType);
    record_detail::ReadMember(j, "npcType", type);
    // A number that is no defined class becomes None, so the row stays in the list but is not
    // found under a real class.
    v.npcType = IsDefinedUnitClass(type) ? static_cast<UnitClass>(type) : UnitClass::None;
    record_detail::ReadMember(j, "IS_AUTO_FINDING_NEW_ENEMIES", v.IS_AUTO_FINDING_NEW_ENEMIES);
    record_detail::ReadMember(j, "CONST_ATTACK_DISPERSION", v.CONST_ATTACK_DISPERSION);
    record_detail::ReadMember(j, "CONST_NEXT_TIME_TO_ATTACK_DISPERSION", v.CONST_NEXT_TIME_TO_ATTACK_DISPERSION);
    record_detail::ReadMember(j, "CONST_TRY_FIND_NEW_ENEMY_IN_SEC", v.CONST_TRY_FIND_NEW_ENEMY_IN_SEC);
    record_detail::ReadMember(j, "CONST_SPEED_OF_MOVE_DISPERSION", v.CONST_SPEED_OF_MOVE_DISPERSION);
    record_detail::ReadMember(j, "CONST_DISTANCE_TO_START_ATTACKING", v.CONST_DISTANCE_TO_START_ATTACKING);
    record_detail::ReadMember(j, "CONST_DISTANCE_TO_STOP_MOVING_TOWARDS_ENEMY",
                              v.CONST_DISTANCE_TO_STOP_MOVING_TOWARDS_ENEMY);
    record_detail::ReadMember(j, "CONST_SPAWN_GHOST_TIME", v.CONST_SPAWN_GHOST_TIME);
}

void to_json(Json& j, const BattleNPCData& v) { j = Json{{"_npcs", v._npcs}}; }

void from_json(const Json& j, BattleNPCData& v) {
    if (!j.is_object()) return;
    auto it = j.find("_npcs");
    if (it == j.end() || !it->is_array()) return;
    // The old rows are cleared only once a proper array has been found; malformed input leaves the
    // record as it was. An empty array does clear it.
    v._npcs.clear();
    for (const Json& row : *it) {
        if (!row.is_object()) continue;
        // A fresh row per element keeps values of the previous row from leaking into one that
        // lacks some members.
        BattleNPCDataStructure s;
        from_json(row, s);
        v._npcs.push_back(s);
    }
}

BattleNPCDataStructure BattleNPCData::GetDataFor(UnitClass npcType) const {
    // The first match wins, so a second row for the same class has no effect. The row is returned
    // by value, and changing it does not alter the record.
    for (const auto& row : _npcs)
        if (row.npcType == npcType) return row;
    Log::Error("No NPC of this type({}) in BattleNPCData", UnitClassName(npcType));
    return BattleNPCDataStructure{};
}

// Returns a record without installing it; SetCurrent does that. The result is not null, but with
// the empty fallback each GetDataFor call ends in its error path and yields default constants.
std::shared_ptr<BattleNPCData> BattleNPCData::LoadPackaged() {
    if (Assets::Exists(RecordName))
        if (auto record = Assets::LoadRecord<BattleNPCData>(RecordName))
            return std::make_shared<BattleNPCData>(std::move(*record));
    Log::Warning("BattleNPCData: packaged record \"{}\" is missing; no soldier constants installed", RecordName);
    return std::make_shared<BattleNPCData>();
}

}  // namespace vask::NPCData
