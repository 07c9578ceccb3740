// The faction AI's decisions, its choice of source and target, and the size of the army it raises.
#include "strategy/FactionAiService.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/SingletonService.h"
#include "engine/scene/Transform.h"
#include "map/MapManager.h"
#include "strategy/ActiveFactionSource.h"
#include "strategy/AmbientRosterBuilder.h"
#include "strategy/CampaignArmyService.h"
#include "strategy/DiplomacyRules.h"
#include "strategy/FactionEconomyService.h"
#include "strategy/StrategicPowerCalculator.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::OwnerTypeName;
using SettlementData::SettlementsData;
using SettlementData::SettlementState;
using FactionAiService = DiplomacyService::FactionAiService;

namespace {

// The sum is made in 64 bits, so a very late day plus an interval cannot overflow int before
// Saturate narrows it.
int DaysAhead(int currentDay, int days) {
    return StrategicPowerCalculator::Saturate(static_cast<long long>(currentDay) + days);
}

// The map-plane distance between two settlements' objects, in single precision.
float MapDistance(const SettlementController* a, const SettlementController* b) {
    const Vector3 pa = a->transform().position(), pb = b->transform().position();
    const float dx = pa.x - pb.x, dy = pa.y - pb.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool Contains(const std::vector<OwnerType>& owners, OwnerType owner) {
    return std::find(owners.begin(), owners.end(), owner) != owners.end();
}

// The map's live settlements by id, the first registered one for an id (as the service's lookup
// finds it): one walk of the map per target choice instead of one per candidate.
std::unordered_map<std::string, SettlementController*> IndexLiveSettlements() {
    // Holds plain pointers, so the index is for use within one target choice and not for keeping.
    // An id already present is left alone by emplace, which is what makes the first registered
    // settlement win.
    std::unordered_map<std::string, SettlementController*> index;
    if (MapManager* map = SingletonService::TryGet<MapManager>())
        for (const Ref<SettlementController>& ref : map->RegisteredSettlements())
            if (SettlementController* controller = ref.get()) index.emplace(controller->SettlementId(), controller);
    return index;
}

}  // namespace

// ---- Decisions ----

void FactionAiService::HandleDayEnd(DiplomacySaveFile* save) {
    if (!save) return;
    // Factions decide one after another, so a war declared by an earlier one already shows in
    // GetRelation when a later one chooses.
    for (OwnerType faction : ActiveFactionSource::GetNpcFactions()) EvaluateFaction(save, faction);
}

// Works down a fixed order: wait for the decision day, respect the army cap, attack an existing
// enemy, declare a new war, and otherwise idle. Existing wars come first, so a faction looks for a
// new enemy only when it could launch nothing against its present ones.
void FactionAiService::EvaluateFaction(DiplomacySaveFile* save, OwnerType faction) {
    if (!save) return;
    const int day = save->currentDay;
    // A decision day that has passed still counts as due. A faction without an entry gets one for
    // tomorrow here, so on day 10 it is given day 11 and sits this day out.
    if (day < GetOrCreateFactionRuntime(save, faction).nextDecisionDay) return;
    // At the cap the faction looks again the next day instead of taking the longer idle pause, so
    // a freed army slot is noticed quickly.
    if (GetActiveStrategicArmyCount(faction) >= Balance().MaxActiveStrategicArmiesPerNpcFaction()) {
        SetNextDecisionDay(save, faction, DaysAhead(day, 1));
        return;
    }
    // A successful launch sets the next decision day itself, so returning is enough. A failed one
    // leaves the day untouched and falls through to the search for a new war.
    const std::vector<OwnerType> enemies = GetWarTargets(faction);
    if (!enemies.empty() && TryLaunchBestCampaign(save, faction, enemies)) return;

    const std::vector<OwnerType> candidates = GetWarDeclarationCandidates(faction, day);
    OwnerType defender = OwnerType::None;
    // The target is sought before war is declared, so a faction does not start a war for which it
    // has no settlement it is strong enough to attack.
    if (!candidates.empty() && TryFindDeclarationTarget(faction, candidates, defender)) {
        // Without a launch the decision day stays, so the faction tries again at the next day end.
        if (DeclareWar(faction, defender, "AI selected campaign target")) TryLaunchBestCampaign(save, faction, {defender});
        return;
    }
    // The key holds the faction and the day, so the same world gives the same pause after a
    // reload. An idle decision on day 10 leads to a next one on day 12 to 15.
    const std::string key = fmt::format("{}:idle:{}", OwnerTypeName(faction), day);
    SetNextDecisionDay(save, faction, DaysAhead(day, StableRange(key, 2, 5)));
}

// The order of the result does not affect the choice of target, since TrySelectTarget only tests
// whether an owner is in the list.
std::vector<OwnerType> FactionAiService::GetWarTargets(OwnerType faction) {
    std::vector<OwnerType> targets;
    for (OwnerType other : ActiveFactionSource::GetActiveFactions())
        if (other != faction && other != OwnerType::None && GetRelation(faction, other) == DiplomacyRelationState::War)
            targets.push_back(other);
    return targets;
}

std::vector<OwnerType> FactionAiService::GetWarDeclarationCandidates(OwnerType faction, int currentDay) {
    std::vector<OwnerType> candidates;
    for (OwnerType other : ActiveFactionSource::GetActiveFactions()) {
        if (other == faction || other == OwnerType::None) continue;
        // Only Peace qualifies, because DeclareWar refuses a pair in Alliance or Truce, and pairs
        // at War are handled through GetWarTargets.
        if (GetRelation(faction, other) != DiplomacyRelationState::Peace) continue;
        if (other == OwnerType::Player && !PlayerTargetGate(currentDay)) continue;
        candidates.push_back(other);
    }
    return candidates;
}

// Both conditions must hold, and both limits are inclusive: with a start day of 20, day 19 fails
// and day 20 passes if the player owns enough settlements. Without a registry the player is not a
// target.
bool FactionAiService::PlayerTargetGate(int currentDay) {
    const DiplomacyBalanceSO& balance = Balance();
    SettlementsData* registry = SettlementsData::Current();
    return currentDay >= balance.PlayerAiWarStartDay() && registry &&
           registry->CountSettlementsOwnedBy(OwnerType::Player) >= balance.PlayerAiMinimumSettlements();
}

// Takes the day from the loaded record, not from a record passed in, and answers false while none
// is loaded.
bool FactionAiService::CanAiTargetPlayer() {
    const DiplomacySaveFile* save = LoadedRecord();
    return save && PlayerTargetGate(save->currentDay);
}

// A trial run of TryLaunchBestCampaign: the same source, roster and target selection, but no
// campaign is created and no decision day is set. Only the owner of the best target is handed
// back.
bool FactionAiService::TryFindDeclarationTarget(OwnerType faction, const std::vector<OwnerType>& candidateTargets,
                                                OwnerType& targetOwner) {
    targetOwner = OwnerType::None;
    SettlementController* source = nullptr;
    if (!TrySelectSourceSettlement(faction, source)) return false;
    const int plannedPower =
        StrategicPowerCalculator::CalculateBattlePower(BuildStrategicArmyRoster(faction, source->CityGarrison()));
    if (plannedPower <= 0) return false;
    SettlementState* best = nullptr;
    // A true result guarantees that best is set, which the next line relies on.
    if (!TrySelectTarget(source, faction, candidateTargets, plannedPower, best)) return false;
    targetOwner = best->ownerType;
    return targetOwner != OwnerType::None && targetOwner != faction;
}

// Does not check relations, so the caller must pass only owners the attacker is at war with. On
// false, no campaign was launched and the decision day is unchanged.
bool FactionAiService::TryLaunchBestCampaign(DiplomacySaveFile* save, OwnerType attacker,
                                             const std::vector<OwnerType>& targetOwners) {
    if (!save) return false;
    if (GetActiveStrategicArmyCount(attacker) >= Balance().MaxActiveStrategicArmiesPerNpcFaction()) return false;
    SettlementController* source = nullptr;
    if (!TrySelectSourceSettlement(attacker, source)) return false;
    const std::vector<GarrisonUnitPtr> roster = BuildStrategicArmyRoster(attacker, source->CityGarrison());
    if (roster.empty()) return false;
    const int plannedPower = StrategicPowerCalculator::CalculateBattlePower(roster);
    SettlementState* target = nullptr;
    if (!TrySelectTarget(source, attacker, targetOwners, plannedPower, target)) return false;
    const int travelDays = EstimateTravelDays(source, target);
    CampaignArmyService::LaunchCampaign(save, attacker, source, target, roster, travelDays);
    const int day = save->currentDay;
    // The key differs from the idle one, so the two pauses are drawn separately. A launch on day
    // 10 sets the next decision for day 13 to 16.
    const std::string key = fmt::format("{}:after_launch:{}", OwnerTypeName(attacker), day);
    SetNextDecisionDay(save, attacker, DaysAhead(day, StableRange(key, 3, 6)));
    return true;
}

// Filters the registry's settlements by owner, player gate and required power, then keeps the one
// with the lowest score.
bool FactionAiService::TrySelectTarget(const SettlementController* source, OwnerType attacker,
                                       const std::vector<OwnerType>& targetOwners, int plannedPower,
                                       SettlementState*& bestTarget) {
    bestTarget = nullptr;
    SettlementsData* registry = SettlementsData::Current();
    if (!source || !registry || targetOwners.empty()) return false;
    const float advantage = Balance().RequiredAttackAdvantage();
    const auto live = IndexLiveSettlements();
    float bestScore = 0.0f;
    for (const auto& state : registry->DebugGetRuntimeSettlements()) {
        if (!state || state->ownerType == attacker || !Contains(targetOwners, state->ownerType)) continue;
        // The gate applies here too, so even a faction already at war with the player leaves the
        // player's settlements alone until it opens.
        if (state->ownerType == OwnerType::Player && !CanAiTargetPlayer()) continue;
        // An empty id skips the lookup, so it cannot match a live settlement that also has an
        // empty id.
        const auto found = state->settlementId.empty() ? live.end() : live.find(state->settlementId);
        const SettlementController* controller = found == live.end() ? nullptr : found->second;
        // The defence power as GetSettlementDefenderPower gives it, without a second lookup.
        const int defender = controller ? StrategicPowerCalculator::CalculateBattlePower(controller->CityGarrison())
                                        : GetSettlementDefenderPower(state.get());
        if (plannedPower < DiplomacyRules::RequiredAttackPower(advantage, defender)) continue;
        const float distance = controller ? MapDistance(source, controller) : DiplomacyRules::UnknownDistance;
        const float score = DiplomacyRules::TargetScore(defender, distance, state->baseIncome);
        // The first candidate is accepted whatever its score, so the initial 0 is never compared.
        // After that only a strictly lower score wins: with 8, 5 and 5, the second is kept.
        if (bestTarget && !(score < bestScore)) continue;
        bestTarget = state.get();
        bestScore = score;
    }
    return bestTarget != nullptr;
}

// When either end has no live settlement, the trip is timed with UnknownDistance, the same
// fallback TrySelectTarget uses for scoring.
int FactionAiService::EstimateTravelDays(const SettlementController* source, const SettlementState* target) {
    const SettlementController* controller = target ? FindSettlementController(target->settlementId) : nullptr;
    const float distance = source && controller ? MapDistance(source, controller) : DiplomacyRules::UnknownDistance;
    return DiplomacyRules::TravelDaysForDistance(distance);
}

// ---- Decision days ----

FactionRuntimeSave& FactionAiService::GetOrCreateFactionRuntime(DiplomacySaveFile* save, OwnerType faction) {
    for (FactionRuntimeSave& entry : save->factions)
        if (entry.faction == faction) return entry;
    // Appending can move the list's entries, so a reference returned earlier must not be used
    // after another faction is added.
    save->factions.push_back(FactionRuntimeSave{faction, DaysAhead(save->currentDay, 1)});
    return save->factions.back();
}

void FactionAiService::SetNextDecisionDay(DiplomacySaveFile* save, OwnerType faction, int day) {
    if (!save) return;
    // The day is raised to at least tomorrow: on day 10, a request for day 10 or earlier is stored
    // as 11.
    GetOrCreateFactionRuntime(save, faction).nextDecisionDay = std::max(day, DaysAhead(save->currentDay, 1));
}

// ---- Source and roster ----

bool DiplomacyService::TrySelectSourceSettlement(OwnerType faction, SettlementController*& source) {
    source = nullptr;
    MapManager* map = SingletonService::TryGet<MapManager>();
    if (!map) return false;
    int bestPower = 0;
    for (const Ref<SettlementController>& ref : map->RegisteredSettlements()) {
        SettlementController* settlement = ref.get();
        if (!settlement || !settlement->State() || settlement->State()->ownerType != faction) continue;
        const int power = StrategicPowerCalculator::CalculateBattlePower(settlement->CityGarrison());
        // The test on source lets the first owned settlement in even at power 0, so a faction with
        // only empty garrisons still gets a source.
        if (source && power <= bestPower) continue;
        source = settlement;
        bestPower = power;
    }
    return source != nullptr;
}

std::vector<GarrisonUnitPtr> DiplomacyService::BuildStrategicArmyRoster(OwnerType faction,
                                                                       const Garrison* sourceGarrison) {
    const int net = FactionEconomyService::CalculateSnapshot(faction).dailyNetIncome;
    // Without a positive net income there is no army at all; the minimum size below does not
    // override this.
    if (net <= 0) return {};
    const std::vector<GarrisonUnitPtr> stacks = sourceGarrison ? sourceGarrison->GetGarrisonUnits()
                                                               : std::vector<GarrisonUnitPtr>{};
    const DiplomacyBalanceSO& balance = Balance();
    const int budget = DiplomacyRules::ArmyBudget(net, balance.ArmyBudgetWindowDays(),
                                                  StrategicPowerCalculator::CalculateBattlePower(stacks),
                                                  StrategicPowerCalculator::CalculateUnitCount(stacks));
    if (budget <= 0) return {};
    std::vector<GarrisonUnitPtr> roster =
        AmbientRosterBuilder::BuildFromCityGarrison(sourceGarrison, std::min(budget, balance.MaxArmyUnits()));
    // The top-up depends on the budget, not on the roster's size. With a minimum of 20, a budget
    // of 12 and 12 units built, 8 Warriors are added; if none could be built, all 20 are Warriors.
    if (budget < balance.MinArmyUnits())
        AddLevelOneWarriorFiller(roster, balance.MinArmyUnits() - StrategicPowerCalculator::CalculateUnitCount(roster));
    return roster;
}

void DiplomacyService::AddLevelOneWarriorFiller(std::vector<GarrisonUnitPtr>& roster, int count) {
    if (count <= 0) return;
    for (const GarrisonUnitPtr& stack : roster) {
        // A level index of 0 or more means the stack has upgrades, so it is passed over and the
        // added units stay at level one.
        if (!stack || stack->unitClassEnum != UnitClass::Warrior || stack->UnitLevelIndex() >= 0) continue;
        stack->unitCount = StrategicPowerCalculator::Saturate(static_cast<long long>(stack->unitCount) + count);
        return;
    }
    auto filler = std::make_shared<GarrisonUnit>();
    filler->unitCount = count;
    GameManager* manager = GameManager::Current();
    // Without a game manager the class asset stays null, and the enum set next is what still marks
    // the stack as Warriors, as the search above tests it.
    filler->unitClass = manager ? manager->GetUnitClassSO(UnitClass::Warrior) : nullptr;
    filler->unitClassEnum = UnitClass::Warrior;
    filler->unitUpgrades = GarrisonUnit::NewUpgradeSlots();
    roster.push_back(std::move(filler));
}

}  // namespace vask
