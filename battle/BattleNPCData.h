// The soldiers' per-class behaviour constants: one row per unit class, installed once at start-up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/UnitClass.h"
#include "engine/assets/Record.h"

namespace vask::NPCData {

struct BattleNPCDataStructure {
    UnitClass npcType = UnitClass::None;
    bool IS_AUTO_FINDING_NEW_ENEMIES = false;        // a soldier without a valid target looks for one itself
    int CONST_ATTACK_DISPERSION = 0;                 // spread of one hit's damage
    float CONST_NEXT_TIME_TO_ATTACK_DISPERSION = 0;  // largest random extra delay after an attack, seconds
    float CONST_TRY_FIND_NEW_ENEMY_IN_SEC = 0;       // seconds between two random target searches
    float CONST_SPEED_OF_MOVE_DISPERSION = 0;        // +- random offset added to the move speed at spawn
    float CONST_DISTANCE_TO_START_ATTACKING = 0;     // attack range, world units
    float CONST_DISTANCE_TO_STOP_MOVING_TOWARDS_ENEMY = 0;  // archers stop walking this close
    float CONST_SPAWN_GHOST_TIME = 0;                // seconds the body stays kinematic after spawning
};

void to_json(Json& j, const BattleNPCDataStructure& v);
void from_json(const Json& j, BattleNPCDataStructure& v);

class BattleNPCData {
public:
    static constexpr const char* RecordName = "Battle/BattleNPCData";

    std::vector<BattleNPCDataStructure> _npcs;

    // The installed record itself (no copy), or null before start-up installs it.
    static const std::shared_ptr<BattleNPCData>& Current() { return _current; }
    static void SetCurrent(std::shared_ptr<BattleNPCData> record) { _current = std::move(record); }

    // The first row of the class; an all-zero row and an error when there is none.
    BattleNPCDataStructure GetDataFor(UnitClass npcType) const;

    // The packaged record, or an empty one with a warning when it is missing or unreadable.
    static std::shared_ptr<BattleNPCData> LoadPackaged();

private:
    static inline std::shared_ptr<BattleNPCData> _current;
};

void to_json(Json& j, const BattleNPCData& v);
void from_json(const Json& j, BattleNPCData& v);

}  // namespace vask::NPCData
