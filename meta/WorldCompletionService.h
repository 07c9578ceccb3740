// World completion: when the player owns a whole world, it is to be recorded and announced once.
// Not built yet: nothing is recorded, so no completion is ever pending.
#pragma once

namespace vask {

class WorldCompletionService {
public:
    // Shows a pending "World conquered!" popup; with nothing recorded it does nothing.
    static void TryShowPendingCompletion();
};

}  // namespace vask
