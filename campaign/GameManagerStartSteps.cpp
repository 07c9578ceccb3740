// The start and save steps of the campaign manager's energy refill and map-position state.
// Not built yet: no energy is refilled, no timer kept, and no map position read or written.
#include "campaign/GameManager.h"

namespace vask {

void GameManager::ApplyPassiveEnergyRegenFromElapsedRealTime() {}
void GameManager::SyncEnergyRegenTimer() {}
void GameManager::SavePlayerMapPosition() {}
void GameManager::CaptureDefaultPlayerMapPosition() {}
void GameManager::ApplySavedPlayerMapPosition() {}

}  // namespace vask
