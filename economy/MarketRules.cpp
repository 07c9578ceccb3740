// The market's and the army menu's rules.
#include "economy/MarketRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "campaign/Garrison.h"
#include "engine/math/Math.h"
#include "engine/platform/Strings.h"

namespace vask::MarketRules {

namespace {
// Both factors must be positive before anything is charged. Count is widened before the
// multiplication, so 2,000,000 soldiers at 2,000 each give 4,000,000,000 rather than an int
// overflow.
int64_t CostFor(int perSoldier, int count) {
    if (count <= 0 || perSoldier <= 0) return 0;
    return static_cast<int64_t>(count) * perSoldier;
}
}  // namespace

int SliderCount(float value) {
    // A slider over a saved stack near the top of an int reaches 2^31 as a float, past what an int
    // holds; NaN counts as nothing.
    if (!(value > -1.0f)) return 0;
    // 2147483648 is exact as a float and the next float below it is 2147483520, which fits an int,
    // so every value that passes this line can be rounded safely into one.
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
    // Values just above -1 still get here: -0.7 rounds to -1, and the next line turns that into 0.
    int count = Mathf::RoundToInt(value);
    return count < 0 ? 0 : count;
}

// The size of the number picks the decimals and the sign stays: 3.14159 gives "3.14", -42.25 gives
// "-42.3" and 150.5 gives "151".
std::string FormatTo3Signs(float value) {
    float magnitude = std::fabs(value);
    int decimals = magnitude < 10 ? 2 : magnitude < 100 ? 1 : 0;
    // Midpoints round away from zero, as a custom "0.00" format does.
    double scale = decimals == 2 ? 100.0 : decimals == 1 ? 10.0 : 1.0;
    // Rounded before printing because snprintf breaks exact ties its own way: 0.125 becomes
    // round(12.5) / 100 = 0.13 here, where "%.2f" alone would commonly print 0.12.
    double rounded = std::round(static_cast<double>(value) * scale) / scale;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    return buffer;
}

std::string FormatGeneral(float value) {
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built from the buffer's start and the
    // returned end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

int64_t PurchaseTotal(int count, int unitPrice) { return static_cast<int64_t>(count) * unitPrice; }

// Only the fields listed here are carried over; a field added to GarrisonUnit keeps its default in
// a bought stack until it is copied here too. CheckForErrors runs last, on the filled stack.
GarrisonUnitPtr CloneForPurchase(const GarrisonUnit& source, int count) {
    auto copy = std::make_shared<GarrisonUnit>();
    copy->unitCount = count;
    copy->unitClass = source.unitClass;
    copy->unitClassEnum = source.unitClassEnum;
    copy->unitUpgrades = source.unitUpgrades;  // none when the source has none
    copy->unitExp = 0;
    copy->CheckForErrors();
    return copy;
}

// Looks at the class enum but not at the class asset, which makes it looser than IsSameUnitStack.
bool AreSameStack(const GarrisonUnit* a, const GarrisonUnit* b) {
    return a && b && a->unitClassEnum == b->unitClassEnum &&
           GarrisonUnit::UpgradesEqualForStacking(a->unitUpgrades, b->unitUpgrades);
}

// With 20 equal soldiers in the army and an amount of 5, that stack becomes 25 and the list keeps
// its length. Empty entries are skipped, and the source itself is never changed.
ArmyJoin JoinArmy(std::vector<GarrisonUnitPtr>& army, const GarrisonUnit* source, int amount) {
    if (!source || amount <= 0) return {};
    for (const GarrisonUnitPtr& stack : army)
        if (stack && AreSameStack(stack.get(), source)) {
            // Held at the top of an int: a wrapped count would make the garrison drop the stack.
            stack->unitCount = static_cast<int>(
                std::min<int64_t>(static_cast<int64_t>(stack->unitCount) + amount, std::numeric_limits<int>::max()));
            return {stack, true};
        }
    GarrisonUnitPtr added = Garrison::CloneUnit(*source);
    // Set after cloning, so the size of the source stack has no effect on how many soldiers join.
    added->unitCount = amount;
    army.push_back(added);
    return {added, false};
}

// Two passes, so that the very object asked for wins even when an equal stack stands earlier in
// the list.
GarrisonUnitPtr FindMercStack(const std::vector<GarrisonUnitPtr>& mercenaries, const GarrisonUnit* unit) {
    if (!unit) return nullptr;
    for (const GarrisonUnitPtr& s : mercenaries)
        if (s.get() == unit) return s;
    for (const GarrisonUnitPtr& s : mercenaries)
        if (AreSameStack(s.get(), unit)) return s;
    return nullptr;
}

bool LeaveMercenaries(std::vector<GarrisonUnitPtr>& mercenaries, const GarrisonUnit* unit, int amount) {
    if (!unit || amount <= 0) return false;
    GarrisonUnitPtr stack = FindMercStack(mercenaries, unit);
    if (!stack) return false;
    stack->unitCount -= amount;
    // The stack came out of this same list, so the search finds it. Taking 8 or more from a stack
    // of 8 removes it, while taking 5 leaves 3 in place.
    if (stack->unitCount <= 0) mercenaries.erase(std::find(mercenaries.begin(), mercenaries.end(), stack));
    return true;
}

bool IsSameUnitStack(const GarrisonUnit* left, const GarrisonUnit* right) {
    if (!left || !right) return false;
    if (left == right) return true;
    return left->unitClassEnum == right->unitClassEnum && left->unitClass == right->unitClass &&
           GarrisonUnit::UpgradesEqualForStacking(left->unitUpgrades, right->unitUpgrades);
}

// With three levels, index 1 has a next level (2 < 3) and index 2 has none.
bool HasUpgradeAvailable(const GarrisonUnit* unit) {
    if (!unit || !unit->unitClass) return false;
    int next = unit->UnitLevelIndex() + 1;
    return next >= 0 && next < unit->unitClass->LevelCount();
}

int64_t UpgradeXpCost(const GarrisonUnit* unit, int count) {
    if (!unit || !unit->unitClass) return 0;
    return CostFor(unit->unitClass->XpToNextLevel(unit->UnitLevelIndex()), count);
}

int64_t UpgradeCoinCost(const GarrisonUnit* unit, int count) {
    if (!unit || !unit->unitClass) return 0;
    return CostFor(unit->unitClass->CoinsToNextLevel(unit->UnitLevelIndex()), count);
}

// Neither checks that a next level exists nor charges for it; that is up to the caller, as is
// keeping the count within the selected stack. Splitting 5 off 12 leaves 7 and appends a stack of
// 5.
GarrisonUnitPtr SplitUpgradedStack(std::vector<GarrisonUnitPtr>& army, const GarrisonUnitPtr& selected, int count) {
    if (!selected || count < 1) return nullptr;
    auto upgraded = std::make_shared<GarrisonUnit>();
    upgraded->unitClass = selected->unitClass;
    upgraded->unitClassEnum = selected->unitClassEnum;
    upgraded->unitExp = selected->unitExp;
    upgraded->unitUpgrades = selected->unitUpgrades;
    upgraded->unitCount = count;
    // The level is raised on the new object only, so soldiers that stay behind keep theirs.
    upgraded->UpgradeUnitLevel(0);
    if (count >= selected->unitCount)
        army.erase(std::remove(army.begin(), army.end(), selected), army.end());
    else
        selected->unitCount -= count;
    // Appended even when the army already holds an equal stack; nothing is merged here.
    army.push_back(upgraded);
    return upgraded;
}

// For example "w1", "s2", "supply_0" and "o3" give "w1:s2:supply_0:o3". Changing the order or the
// separator would make running countdowns unfindable under their id.
std::string SupplyTimerId(const std::string& worldFolder, const std::string& settlementId,
                          const std::string& persistentId, const std::string& offerId) {
    return worldFolder + ":" + settlementId + ":" + persistentId + ":" + offerId;
}

// The first id is always present. With a blank shop id, garrison "g1" and an offer "o3" named
// "Grain", the result is "s2:supply_0:o3", then "g1:supply_0:Grain".
std::vector<std::string> LegacySupplyTimerIds(const std::string& settlementId, const std::string& persistentId,
                                              const std::string& offerId, const std::string& legacyShopId,
                                              const std::string& legacyGarrisonId, const std::string& offerName) {
    std::vector<std::string> ids{settlementId + ":" + persistentId + ":" + offerId};
    if (!IsBlank(legacyShopId)) ids.push_back(legacyShopId + ":" + persistentId + ":" + offerName);
    if (!IsBlank(legacyGarrisonId)) ids.push_back(legacyGarrisonId + ":" + persistentId + ":" + offerName);
    return ids;
}

}  // namespace vask::MarketRules
