// The campaign manager's day clock and daily economy: the day counts down only while the party
// walks, and each roll-over settles coin income minus upkeep, food upkeep and the army losses of a
// shortage, saves, lets the map refill its garrisons and raises OnDayEnd.
#include <cmath>

#include "campaign/GameManager.h"

#include "campaign/Garrison.h"
#include "campaign/ResourceCounter.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "campaign/UnitClassSO.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
// A single-precision amount as a whole number, half to even.
int64_t RoundToWhole(float value) { return static_cast<int64_t>(std::nearbyint(static_cast<double>(value))); }
}  // namespace

// Energy refill runs on real time, so it is called whether or not the party walks, while the day
// clock below checks for movement itself. The badges come last, so they show the net change after
// a roll-over of the same frame.
void GameManager::Update() {
    // A remainder above one day length would give an overlong day and is cut to it. One at or
    // below 0 becomes 0, which rolls over on the next frame with movement.
    _inGameDayRemainingMovementSeconds = Mathf::Clamp(_inGameDayRemainingMovementSeconds, 0.0f, InGameDayLengthSeconds());
    ApplyPassiveEnergyRegenFromElapsedRealTime();
    TickInGameDayMovement(Time::deltaTime());
    RefreshDayTempUi();
}

void GameManager::TickInGameDayMovement(float deltaTime) {
    // A frame without elapsed time cannot end a day, even when the remainder already stands at 0.
    if (deltaTime <= 0.0f || !playerController) return;
    const CampaignLinks& links = CampaignLinks::Current();
    // An unset hook counts as standing still, so the clock waits until movement can be reported.
    if (!links.isPartyMoving || !links.isPartyMoving()) return;
    _inGameDayRemainingMovementSeconds -= deltaTime;
    // A long frame settles every day it spans; the surplus carries into the next day.
    while (_inGameDayRemainingMovementSeconds <= 0.0f) {
        // With a 60 second day, 0.5 seconds left and a frame of 2 seconds, the remainder falls to
        // -1.5, one day is settled and 58.5 seconds are left. The loop relies on a positive day
        // length to end.
        ApplyInGameDayRollover();
        _inGameDayRemainingMovementSeconds += InGameDayLengthSeconds();
    }
}

void GameManager::ApplyInGameDayRollover() {
    // Both nets and both balances are read before anything is written, so the whole day is charged
    // for the army as it stood before losses. With 30 coin and a net of -50, the penalty receives
    // -20 and sees the shortage from that sign.
    const int64_t netCoin = GetLiveDailyNetCoin();
    const int64_t netFood = GetLiveDailyNetFood();
    const int64_t coin = GetResourceBalance(CurrencyIds::Coin, 0);
    const int64_t food = GetResourceBalance(CurrencyIds::Food, 0);
    if (netCoin != 0) SetResourceBalance(CurrencyIds::Coin, coin + netCoin, true);
    if (netFood != 0) SetResourceBalance(CurrencyIds::Food, food + netFood, true);
    ApplyShortageArmyPenalty(food + netFood, coin + netCoin);
    // The save follows the penalty so that balances and army losses are stored together, and
    // listeners are told only after that.
    ResourceSave(false);
    if (CampaignLinks::Current().notifyInGameDayRollover) CampaignLinks::Current().notifyInGameDayRollover();
    EventBusService::OnDayEnd.Raise();
}

int64_t GameManager::GetLiveDailyNetCoin() const {
    float income = 0.0f;
    if (SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current())
        income = static_cast<float>(registry->GetTotalPlayerIncome());
    const float armyUpkeep = SettlementController::CalculateGarrisonUpkeep(GetGarrison(ResolvePlayerGarrisonId()));
    return DailyNetCoin(income, armyUpkeep, CalculateOwnedSettlementCityUpkeep(), _stationedGarrisonUpkeepMultiplier);
}

// The multiplier, held to 0..1, scales city upkeep only; the marching army pays in full. Income
// 100, army 30, city 40 and multiplier 0.5 give 100 - (30 + 20) = 50. Rounding happens once, on
// the final difference.
int64_t GameManager::DailyNetCoin(float income, float armyUpkeep, float cityUpkeep, float multiplier) {
    const float upkeep = armyUpkeep + cityUpkeep * Mathf::Clamp(multiplier, 0.0f, 1.0f);
    return RoundToWhole(income - upkeep);
}

// The divisor must not be 0, which the caller checks. 47 units by 10 gives 4.7, so 5 are lost; 3
// units by 10 rounds to 0 and is raised to 1, so a shortage costs at least one unit.
int GameManager::ShortageLoss(int units, int divisor) {
    return std::max(1, static_cast<int>(Mathf::Round(static_cast<float>(units) / static_cast<float>(divisor))));
}

// Food has no income side here: the army's consumption is simply negated.
int64_t GameManager::GetLiveDailyNetFood() const {
    return RoundToWhole(-CalculatePlayerArmyFoodUpkeep(GetGarrison(ResolvePlayerGarrisonId())));
}

int GameManager::GetPlayerArmyCount() const {
    Garrison* army = GetGarrison(ResolvePlayerGarrisonId());
    return army ? army->GetTotalUnitCount() : 0;
}

int64_t GameManager::GetDayDelta(const std::string& resId) const {
    if (resId == CurrencyIds::Coin) return GetLiveDailyNetCoin();
    if (resId == CurrencyIds::Food) return GetLiveDailyNetFood();
    return 0;
}

// Returns the unscaled sum, since DailyNetCoin applies the multiplier; scaling here as well would
// discount it twice.
float GameManager::CalculateOwnedSettlementCityUpkeep() const {
    const CampaignLinks& links = CampaignLinks::Current();
    const std::vector<Ref<SettlementController>>* settlements = links.mapSettlements ? links.mapSettlements() : nullptr;
    if (!settlements) return 0.0f;
    float total = 0.0f;
    for (const Ref<SettlementController>& settlement : *settlements) {
        if (!settlement || !settlement->State()) continue;
        if (settlement->State()->ownerType != Relationships::OwnerType::Player) continue;
        total += SettlementController::CalculateGarrisonUpkeep(settlement->CityGarrison());
    }
    return total;
}

float GameManager::CalculatePlayerArmyFoodUpkeep(const Garrison* garrison) {
    if (!garrison) return 0.0f;
    float total = 0.0f;
    for (const GarrisonUnitPtr& stack : garrison->garrisonUnits.Items()) {
        if (!stack || !stack->unitClass) continue;
        total += stack->unitClass->FoodConsumptionPerUnit(*stack) * static_cast<float>(stack->unitCount);
    }
    return total;
}

// A divisor of 0 or less switches the penalty off, which also keeps ShortageLoss from dividing by
// zero. A balance of exactly 0 is no shortage.
void GameManager::ApplyShortageArmyPenalty(int64_t foodUnclamped, int64_t coinUnclamped) {
    if (_armyLossDivisorPerShortage <= 0) return;
    if (foodUnclamped >= 0 && coinUnclamped >= 0) return;
    Garrison* army = GetGarrison(ResolvePlayerGarrisonId());
    if (!army) return;
    const int units = army->GetTotalUnitCount();
    if (units <= 0) return;
    // Worked out once, before any removal, so a double shortage takes the same number twice: 40
    // units by 10 loses 4 for food and 4 for coin.
    const int loss = ShortageLoss(units, _armyLossDivisorPerShortage);
    if (foodUnclamped < 0) army->RemoveUnitsFromArmy(loss);
    if (coinUnclamped < 0) army->RemoveUnitsFromArmy(loss);
}

void GameManager::RefreshDayTempUi() {
    for (IResourceCounter* entry : resCounters) {
        auto* counter = dynamic_cast<ResourceCounter*>(entry);
        if (!counter) continue;
        const int64_t delta = GetDayDelta(counter->resId);
        // Asked every frame; the badge text is rebuilt only when the change moved.
        if (counter->shownDayDelta == delta) continue;
        counter->shownDayDelta = delta;
        if (delta > 0) counter->SetDayDelta(std::to_string(delta), counter->positiveColor);
        else if (delta < 0) counter->SetDayDelta(std::to_string(delta), counter->negativeColor);
        else counter->SetDayDelta("", counter->normalFieldColor);
    }
}

void GameManager::OpenTestSuite() {
    if (CampaignLinks::Current().openAdTestSuite) CampaignLinks::Current().openAdTestSuite();
}

}  // namespace vask
