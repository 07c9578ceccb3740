// Faction income and upkeep.
#include "strategy/FactionEconomyService.h"

#include <algorithm>

#include "campaign/GameManager.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/SingletonService.h"
#include "map/MapManager.h"
#include "strategy/DiplomacyService.h"
#include "strategy/StrategicPowerCalculator.h"

namespace vask {

using Relationships::OwnerType;

namespace {
// Stands in for the campaign manager's multiplier only while there is no current GameManager.
constexpr float FallbackStationedUpkeepMultiplier = 0.4f;
}

FactionEconomySnapshot FactionEconomyService::CalculateSnapshot(OwnerType faction) {
    FactionEconomySnapshot snapshot;
    // Without this return, settlements whose owner is None would match the filter below and be
    // summed as if they belonged to a faction.
    if (faction == OwnerType::None) return snapshot;
    snapshot.faction = faction;
    if (SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current()) {
        // Summed in 64 bits and narrowed once at the end, so many large incomes cannot overflow on
        // the way.
        long long gross = 0;
        for (const auto& state : registry->DebugGetRuntimeSettlements()) {
            if (!state || state->ownerType != faction) continue;
            ++snapshot.ownedSettlements;
            // A settlement with a negative base income still counts as owned but takes nothing off
            // the gross.
            if (state->baseIncome >= 0) gross += state->baseIncome;
        }
        snapshot.grossIncome = StrategicPowerCalculator::Saturate(gross);
    }
    snapshot.cityUpkeep = CalculateCityUpkeep(faction);
    snapshot.activeArmyUpkeep = std::max(0, DiplomacyService::CalculateActiveArmyUpkeep(faction));
    // Widening the first operand makes both subtractions run in 64 bits. With income 100, city
    // upkeep 30 and army upkeep 90 the net is -20, which stays negative here.
    snapshot.dailyNetIncome = StrategicPowerCalculator::Saturate(static_cast<long long>(snapshot.grossIncome) -
                                                                 snapshot.cityUpkeep - snapshot.activeArmyUpkeep);
    return snapshot;
}

int FactionEconomyService::CalculateCityUpkeep(OwnerType faction) {
    MapManager* map = SingletonService::TryGet<MapManager>();
    if (!map) return 0;
    GameManager* manager = GameManager::Current();
    float multiplier = manager ? manager->StationedGarrisonUpkeepMultiplier() : FallbackStationedUpkeepMultiplier;
    float total = 0.0f;
    // Upkeep is read from the map's controllers while income comes from the settlement registry,
    // so without a map a faction still has income but pays no city upkeep.
    for (const Ref<SettlementController>& settlement : map->RegisteredSettlements()) {
        SettlementController* controller = settlement.get();
        if (!controller || !controller->State() || controller->State()->ownerType != faction) continue;
        total += multiplier * SettlementController::CalculateGarrisonUpkeep(controller->CityGarrison());
    }
    // Rounded once over the whole sum, not per city: two garrisons with an upkeep of 1 at 0.4 give
    // 0.8 and cost 1 coin, where rounding each would give 0.
    return std::max(0, StrategicPowerCalculator::RoundCoins(total));
}

int FactionEconomyService::GetFactionStrength(OwnerType faction) {
    // A faction losing 20 coins a day has strength 0, the same as one that breaks even.
    return std::max(0, CalculateSnapshot(faction).dailyNetIncome);
}

}  // namespace vask
