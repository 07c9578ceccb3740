// The settlement market's and the army menu's rules as plain functions over stack lists, so that
// the screens stay thin and the rules are tested directly: slider counts, price totals, the upkeep
// number format, moving bought soldiers, splitting upgraded soldiers off a stack, and the supply
// timer ids with their legacy forms.
//
// A "list" is a garrison's stack list as Garrison::GetGarrisonUnits returns it (the live stacks);
// the functions change the stacks and the list, and the caller writes the list back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/GarrisonUnit.h"

namespace vask::MarketRules {

// A count picked on a whole-number slider: the value rounded half to even, 0 when negative.
int SliderCount(float value);

// The upkeep number of a card, invariant culture: two decimals below 10, one below 100, none above.
std::string FormatTo3Signs(float value);
// A number in its shortest round-trip form ("0.5", "12"), as a row's consumption shows it.
std::string FormatGeneral(float value);

// count x price in 64 bits, so a large saved stack never wraps to a negative (free) total.
int64_t PurchaseTotal(int count, int unitPrice);

// The soldiers a purchase takes along: the source's class and upgrades, `count` soldiers, XP 0.
GarrisonUnitPtr CloneForPurchase(const GarrisonUnit& source, int count);

// Same class and upgrades equal for stacking; false when either is missing.
bool AreSameStack(const GarrisonUnit* a, const GarrisonUnit* b);

// Bought soldiers join the army: the first stack with the same class and equal upgrades grows by
// `amount` and keeps its XP (returned with merged = true); otherwise a clone of `source` with
// `amount` soldiers is appended to the list. Nothing for a missing source or amount <= 0.
struct ArmyJoin {
    GarrisonUnitPtr stack;
    bool merged = false;
};
ArmyJoin JoinArmy(std::vector<GarrisonUnitPtr>& army, const GarrisonUnit* source, int amount);

// The mercenaries' stack that a purchase from `unit` takes from: that object when the list holds it,
// else the first equal stack; null when there is none.
GarrisonUnitPtr FindMercStack(const std::vector<GarrisonUnitPtr>& mercenaries, const GarrisonUnit* unit);

// Takes `amount` soldiers from the mercenaries' stack `unit` (or, when that object is not in the
// list, the first equal stack); a stack left with none is removed. False when nothing was found.
bool LeaveMercenaries(std::vector<GarrisonUnitPtr>& mercenaries, const GarrisonUnit* unit, int amount);

// The army menu's test of one stack against another: the same object, or same class enum, same
// class asset and upgrades equal for stacking.
bool IsSameUnitStack(const GarrisonUnit* left, const GarrisonUnit* right);

// Whether the stack's class has a level after the stack's own.
bool HasUpgradeAvailable(const GarrisonUnit* unit);
// The XP and coins for upgrading `count` soldiers: 0 without a unit or class, for count <= 0, or
// when the per-soldier amount is 0 or less. In 64 bits, like the balances, so a huge saved stack
// neither wraps to a cost the player can pay nor is sold below its price.
int64_t UpgradeXpCost(const GarrisonUnit* unit, int count);
int64_t UpgradeCoinCost(const GarrisonUnit* unit, int count);

// Splits `count` soldiers of `selected` into a new stack one level higher (the next level's first
// branch, the same XP): the selected stack leaves the list when all go, else keeps the rest; the
// new stack is appended and returned.
GarrisonUnitPtr SplitUpgradedStack(std::vector<GarrisonUnitPtr>& army, const GarrisonUnitPtr& selected, int count);

// A supply card's countdown id: world folder + ":" + settlement id + ":" + persistent id + ":" +
// offer id.
std::string SupplyTimerId(const std::string& worldFolder, const std::string& settlementId,
                          const std::string& persistentId, const std::string& offerId);
// The older ids a supply countdown may still live under, in the order they are tried: the
// settlement-id form, then the legacy shop id's and the legacy city garrison's (by offer name);
// blank legacy ids give no entry.
std::vector<std::string> LegacySupplyTimerIds(const std::string& settlementId, const std::string& persistentId,
                                              const std::string& offerId, const std::string& legacyShopId,
                                              const std::string& legacyGarrisonId, const std::string& offerName);

}  // namespace vask::MarketRules
