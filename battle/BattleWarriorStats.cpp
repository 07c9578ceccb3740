// Profile resolution.
#include "battle/BattleWarriorStats.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "engine/platform/Log.h"

namespace vask {

// Turns a class, an optional roster unit and a battle row into the numbers a soldier fights with.
// Resolve reads four stats from the unit, or from the class through GetBase, then scales the row's
// dispersions by how far the stats stand from those base values. Nothing is kept between calls,
// but each resolve draws a speed jitter, so equal units differ.
float BattleWarriorStats::GetBase(const UnitClassSO* unitClass, const UnitStatSO* stat) {
    float value = 0;
    if (!unitClass || !stat || !unitClass->TryGetBaseStat(stat, value)) return 0;
    return value;
}

BattleWarriorStats::Resolved BattleWarriorStats::Resolve(const NPCData::BattleNPCDataStructure& npc,
                                                         const UnitClassSO* unitClass, const GarrisonUnit* unit,
                                                         const ICampaignManagerLink* gm) {
    if (!unitClass && gm) unitClass = gm->GetUnitClassSO(unit ? unit->unitClassEnum : UnitClass::Warrior);
    if (!unitClass) {
        Log::Error("BattleWarriorStats.Resolve: missing UnitClassSO; returning empty profile.");
        // The empty profile has no hit points, so a soldier given it is not a valid target.
        return {};
    }
    const UnitClassSO& c = *unitClass;
    float health = 0, damage = 0, attackSpeed = 0, moveSpeed = 0;
    bool keysSet = c.statHealth && c.statDamage && c.statAttackSpeed && c.statMoveSpeed;
    // The unit's stats are used only when all four keys exist; otherwise all four come from the
    // class, never a mixture.
    if (unit && gm && keysSet && unit->unitClass) {
        health = unit->UnitStat(c.statHealth);
        damage = unit->UnitStat(c.statDamage);
        attackSpeed = unit->UnitStat(c.statAttackSpeed);
        moveSpeed = unit->UnitStat(c.statMoveSpeed);
    } else {
        health = GetBase(unitClass, c.statHealth);
        damage = GetBase(unitClass, c.statDamage);
        attackSpeed = GetBase(unitClass, c.statAttackSpeed);
        moveSpeed = GetBase(unitClass, c.statMoveSpeed);
    }
    // The attack-speed stat is the number of seconds between hits.
    float period = std::max(0.05f, attackSpeed);
    float d = npc.CONST_SPEED_OF_MOVE_DISPERSION;
    float jitter = Random::SharedRange(-d, d);
    float damageRatio = 1, periodRatio = 1;
    if (gm) {
        // Damage of 15 over a base of 10 gives 1.5, so a row dispersion of 4 becomes 6. The floor
        // avoids dividing by a missing base.
        damageRatio = damage / std::max(0.01f, GetBase(unitClass, c.statDamage));
        periodRatio = period / std::max(0.01f, GetBase(unitClass, c.statAttackSpeed));
    }
    Resolved r;
    // At least one hit point, since a soldier with none counts as dead.
    r.MaxHitPoints = std::max(1, Mathf::RoundToInt(health));
    r.BaseAttack = std::max(0, Mathf::RoundToInt(damage));
    r.AttackDispersion = std::max(0, Mathf::RoundToInt(damageRatio * static_cast<float>(npc.CONST_ATTACK_DISPERSION)));
    r.MoveSpeed = moveSpeed + jitter;
    r.NextAttackPeriod = period;
    r.NextAttackPeriodDispersion = std::max(0.0f, periodRatio * npc.CONST_NEXT_TIME_TO_ATTACK_DISPERSION);
    return r;
}

}  // namespace vask
