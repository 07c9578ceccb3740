// World completion. Nothing records a completion yet, so nothing is pending.
#include "meta/WorldCompletionService.h"

namespace vask {

void WorldCompletionService::TryShowPendingCompletion() {}

}  // namespace vask
