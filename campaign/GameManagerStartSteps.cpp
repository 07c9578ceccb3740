// The start and save steps of the campaign manager's energy refill and map-position state. The
// balances stay in memory for the run; the energy refill and the party's saved position are read
// and written by their own code, which replaces these steps.
#include "campaign/GameManager.h"

namespace vask {

void GameManager::ApplyPassiveEnergyRegenFromElapsedRealTime() {}
void GameManager::SyncEnergyRegenTimer() {}
void GameManager::SavePlayerMapPosition() {}
void GameManager::CaptureDefaultPlayerMapPosition() {}
void GameManager::ApplySavedPlayerMapPosition() {}

}  // namespace vask
