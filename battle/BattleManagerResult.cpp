// The end of a battle: casualties per origin stack, the win check, the result with its reward
// lines, and the write-back of the losses into the live garrisons.
#include <numeric>

#include "battle/BattleManager.h"
#include "battle/BattleWarrior.h"
#include "campaign/CurrencyIds.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "core/EventBusService.h"
#include "core/WorldSaveContext.h"
#include "engine/platform/Log.h"

namespace vask {

using Relationships::RelationshipType;

// Counts the dead per garrison stack during combat, decides when a side is finished, and turns the
// counts into a result and into garrison losses. Casualties are keyed by the stack index a warrior
// carries as its origin; warriors without an origin are not counted. CheckForWin leads to
// EndBattle, which builds the result, writes the losses back, resets the runtime state and then
// raises BattleEnd, in that order. Rewards and write-back both look stacks up by index in the
// garrison, so the counts must survive until both are done.
void BattleManager::RegisterWarriorCasualty(BattleWarrior* warrior) {
    BattleUnitOrigin origin;
    if (!warrior || !warrior->TryGetBattleOrigin(origin)) return;
    if (warrior->GetRelationType() == RelationshipType::Enemy) CountStackCasualty(_enemyStackCasualties, origin.StackIndex);
    else if (warrior->GetRelationType() == RelationshipType::Ally) CountStackCasualty(_allyStackCasualties, origin.StackIndex);
}

void BattleManager::CountStackCasualty(std::map<int, int>& deaths, int stack) {
    if (auto it = deaths.find(stack); it != deaths.end()) {
        ++it->second;
        return;
    }
    // A first death in a stack needs a new map node. Nodes kept from earlier battles are reused,
    // so allocation happens just when no spare is left.
    if (_spareCasualtyNodes.empty()) {
        deaths[stack] = 1;
        return;
    }
    std::map<int, int>::node_type node = std::move(_spareCasualtyNodes.back());
    _spareCasualtyNodes.pop_back();
    // The key of a map node may be changed only while the node is outside a map, so this has to
    // come before the insert.
    node.key() = stack;
    node.mapped() = 1;
    deaths.insert(std::move(node));
}

// Empties both maps by moving their nodes to the spare list, where CountStackCasualty picks them
// up again, instead of freeing them.
void BattleManager::ClearStackCasualties() {
    for (std::map<int, int>* deaths : {&_allyStackCasualties, &_enemyStackCasualties})
        while (!deaths->empty()) _spareCasualtyNodes.push_back(deaths->extract(deaths->begin()));
}

void BattleManager::CheckForWin() {
    // Before combat starts an empty side is normal, and once an end is recorded a second one must
    // not be declared.
    if (!_combatStarted || _isBattleEnd) return;
    // The enemy is tested first, so a simultaneous wipe is the player's victory.
    if (ActiveEnemyCount() + _remainingEnemiesToSpawn <= 0) {
        Log::Info("Our WIN!");
        _playerWon = true;
        _isBattleEnd = true;
        EndBattle();
    } else if (ActiveAllyCount() + _remainingAlliesToSpawn <= 0) {
        Log::Info("Sir, you Loose!");
        _playerWon = false;
        _isBattleEnd = true;
        EndBattle();
    }
}

void BattleManager::EndBattle() {
    Log::Info("Battle End");
    // The result must come first. ApplyCasualtiesToLiveGarrisons removes emptied stacks, which
    // would shift the indexes the coin reward relies on, and the reset comes after both because
    // they read the battle's ids and counts.
    BattleResult result = BuildBattleResult();
    ApplyCasualtiesToLiveGarrisons();
    ResetBattleRuntimeState();
    // Stored after the reset and before the event, so a listener that asks for the last result
    // finds this battle's.
    _lastResult = result;
    EventBusService::BattleEnd.Raise(result);
}

BattleResult BattleManager::BuildBattleResult() const {
    BattleResult result;
    result.outcome = _playerWon ? BattleOutcome::Victory : BattleOutcome::Defeat;
    result.PlayerGarrisonId = _battlePlayerGarrisonId;
    result.EnemyGarrisonId = _battleEnemyGarrisonId;
    result.WorldId = _battleWorldId;

    auto resource = [](const char* currency, int amount) {
        BattleReward r;
        r.rewardType = BattleRewardType::Resource;
        r.data = currency;
        r.amount = amount;
        r.icon = CurrencyIds::GetSprite(currency);
        r.iconColor = CurrencyIds::GetColor(currency);
        return r;
    };
    int losses = 0;
    for (const auto& [stack, deaths] : _allyStackCasualties) losses += deaths;
    if (losses >= 1) {
        BattleReward r;
        r.rewardType = BattleRewardType::Unit;
        // Losses are shown as a negative amount: 2 deaths in stack 0 and 1 in stack 3 give a
        // single line of -3.
        r.amount = -losses;
        r.icon = defaultUnitSprite;
        r.iconColor = Color(0.5f, 0.5f, 0.5f, 1);
        result.rewards.push_back(r);
    }
    // The energy line needs a victory, a running GameManager and an installed callback that says
    // this enemy garrison costs energy. An unset callback means no energy line.
    if (_playerWon && GameManager::Current() && battleAgainstEnemyRequiresEnergy &&
        battleAgainstEnemyRequiresEnergy(_battleEnemyGarrisonId))
        result.rewards.push_back(resource(CurrencyIds::Energy, -1));
    int64_t coins = CalculateEnemyCoinRewardFromCasualties();
    if (_playerWon && coins >= 1) result.rewards.push_back(resource(CurrencyIds::Coin, static_cast<int>(CalculateWinCoinReward())));
    // Experience follows the coin value of the enemy dead, a third on victory and a sixth on
    // defeat, in whole numbers. A value of 10 gives 3 or 1; on defeat a value below 6 gives 0 and
    // no line.
    int64_t xp = _playerWon ? std::max<int64_t>(0, coins) / 3 : coins / 6;
    if (xp != 0) result.rewards.push_back(resource(CurrencyIds::Xp, static_cast<int>(xp)));
    if (winGemReward >= 1) result.rewards.push_back(resource(CurrencyIds::Gem, static_cast<int>(winGemReward)));
    return result;
}

// Sums the upkeep-based value of each enemy stack times its deaths and rounds once at the end, so
// fractions add up across stacks. Three deaths worth 1.2 and two worth 0.5 make 4.6, which becomes
// 5. A stack that cannot be found, or has no unit class, is worth 0.
int64_t BattleManager::CalculateEnemyCoinRewardFromCasualties() const {
    if (_enemyStackCasualties.empty()) return 0;
    std::vector<GarrisonUnitPtr> stacks;
    if (GameManager* gm = GameManager::Current())
        if (Garrison* g = gm->GetGarrison(_battleEnemyGarrisonId)) stacks = g->GetGarrisonUnits();
    float sum = 0;
    for (const auto& [index, deaths] : _enemyStackCasualties) {
        if (deaths < 1) continue;
        float value = 0;
        if (index >= 0 && index < static_cast<int>(stacks.size()) && stacks[index] && stacks[index]->unitClass)
            value = std::max(0.0f, stacks[index]->unitClass->CoinConsumptionPerUnit(*stacks[index]) *
                                       winCoinRewardFromEnemyUpkeepMultiplier);
        sum += value * static_cast<float>(deaths);
    }
    return static_cast<int64_t>(Mathf::Round(sum));
}

int64_t BattleManager::CalculateWinCoinReward() const {
    return _playerWon ? std::max<int64_t>(0, CalculateEnemyCoinRewardFromCasualties()) : 0;
}

void BattleManager::ApplyCasualtiesToLiveGarrisons() {
    std::string active = WorldSaveContext::ActiveWorldId();
    // Garrison ids are looked up in the active world, so losses from a battle fought in another
    // world are dropped rather than charged there. A battle without a world id skips this check.
    if (!_battleWorldId.empty() && _battleWorldId != active) {
        Log::Error("Battle casualties skipped: active world '{}' does not match battle world '{}'.", active,
                   _battleWorldId);
        return;
    }
    if (!_battlePlayerGarrisonId.empty()) ApplyStackCasualties(_battlePlayerGarrisonId, _allyStackCasualties);
    if (applyEnemyCasualtiesToGarrison && !_battleEnemyGarrisonId.empty())
        ApplyStackCasualties(_battleEnemyGarrisonId, _enemyStackCasualties);
}

void BattleManager::ApplyStackCasualties(const std::string& garrisonId, const std::map<int, int>& stackDeaths) {
    if (stackDeaths.empty()) return;
    GameManager* gm = GameManager::Current();
    Garrison* garrison = gm ? gm->GetGarrison(garrisonId) : nullptr;
    if (!garrison) {
        Log::Warning("ApplyStackCasualties: no garrison for id '{}'.", garrisonId);
        return;
    }
    std::vector<GarrisonUnitPtr> stacks = garrison->GetGarrisonUnits();
    // Stacks are reduced first and the emptied ones erased afterwards, so the indexes stay valid
    // throughout. With counts 5 and 3 and deaths of 5 and 1, both are found and a single stack of
    // 2 remains; erasing at once would leave index 1 without a stack.
    for (const auto& [index, deaths] : stackDeaths)
        if (index >= 0 && index < static_cast<int>(stacks.size()) && stacks[index]) stacks[index]->unitCount -= deaths;
    std::erase_if(stacks, [](const GarrisonUnitPtr& s) { return !s || s->unitCount <= 0; });
    garrison->UpdateGarrisonUnitList(stacks);
}

}  // namespace vask
