// The campaign manager's balances and the start and save steps of its currency, energy and
// map-position state. Balances live in memory for the run; the currency cache files, the energy
// refill and the party's saved position are read and written by their own code, which replaces
// these steps.
#include "campaign/GameManager.h"

namespace vask {

int64_t GameManager::GetResourceBalance(const std::string& currencyId, int64_t fallback) const {
    auto it = _balances.find(currencyId);
    return it == _balances.end() ? fallback : it->second;
}

void GameManager::SetResourceBalance(const std::string& currencyId, int64_t value, bool skipSave) {
    _balances[currencyId] = value;
    if (!skipSave) ResourceSave(false);
}

void GameManager::ApplyProfileStartConfigSettings() {}
void GameManager::CacheRestore(bool /*clearFirst*/) {}
void GameManager::ApplyInspectorBalancesAfterCacheRestore() {
    for (const auto& [id, value] : _inspectorCurrencyDefaults)
        if (!_balances.count(id)) _balances[id] = value;
}
void GameManager::ApplyPassiveEnergyRegenFromElapsedRealTime() {}
void GameManager::SeedEnergyToMaxOnFirstRun() {}
bool GameManager::ResourceSave(bool /*skipProfile*/) { return true; }
void GameManager::SavePlayerMapPosition() {}
void GameManager::CaptureDefaultPlayerMapPosition() {}
void GameManager::ApplySavedPlayerMapPosition() {}

}  // namespace vask
