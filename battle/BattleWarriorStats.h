// A soldier's combat profile, resolved at each spawn from its stack's stats and its class's row.
#pragma once

#include "battle/BattleNPCData.h"
#include "campaign/CampaignManagerLink.h"
#include "campaign/GarrisonUnit.h"

namespace vask {

class BattleWarriorStats {
public:
    struct Resolved {
        int MaxHitPoints = 0;
        int BaseAttack = 0;                   // damage of one hit before dispersion
        int AttackDispersion = 0;             // a hit adds a uniform integer in [-value, +value]
        float MoveSpeed = 0;                  // world units per second
        float NextAttackPeriod = 0;           // seconds between hits
        float NextAttackPeriodDispersion = 0; // a uniform extra delay in [0, value] after each hit
    };

    // The class falls back to the campaign manager's record of the unit's class (Warrior without a
    // unit). The stat keys are the class's own; the jitter comes from the shared random source.
    static Resolved Resolve(const NPCData::BattleNPCDataStructure& npc, const UnitClassSO* unitClass,
                            const GarrisonUnit* unit, const ICampaignManagerLink* gm);
    // The class's base value of the stat; 0 when either is missing or the class has none.
    static float GetBase(const UnitClassSO* unitClass, const UnitStatSO* stat);
};

}  // namespace vask
