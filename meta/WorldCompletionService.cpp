// World completion. No completion service exists in the scenes yet, so nothing is pending.
#include "meta/WorldCompletionService.h"

namespace vask {

void WorldCompletionService::TryShowPendingCompletion() {}

}  // namespace vask
