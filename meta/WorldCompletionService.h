// World completion: records when the player owns a world and announces it once.
#pragma once

namespace vask {

class WorldCompletionService {
public:
    // Shows a pending "World conquered!" popup when a completion service exists and nothing blocks it.
    static void TryShowPendingCompletion();
};

}  // namespace vask
