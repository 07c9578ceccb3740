// An inspector tool for the battlefield ground: runs many generate-and-shape cycles, one step per
// frame, and records every step that fails instead of stopping.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class BattlefieldTerrainGenerator;
class TilemapToSpriteShapeGenerator;
class SpriteShapeSmoother;

class DebugTerrainGenerator : public Component {
public:
    struct GenerationStep {
        int cycleIndex = 0;
        std::string generatorName;
        std::function<void()> action;
    };

    Ref<BattlefieldTerrainGenerator> battlefieldTerrainGenerator;
    Ref<TilemapToSpriteShapeGenerator> tilemapToSpriteShapeGenerator;
    Ref<SpriteShapeSmoother> spriteShapeSmoother;
    int generationCycles = 1;

    const std::vector<std::string>& BuggedStrings() const { return buggedStrings; }
    bool IsRunning() const { return _queueRoutine.IsRunning(); }

    // Five steps a cycle (clear, seed, generate and paint, shapes, smoothing), the first at once and
    // each further one a frame after the one before.
    void RunGenerationCycles();
    // Runs one step; a failure is recorded as "Cycle {n}: {name} failed - {message}".
    void TryRunGenerator(int cycleIndex, const std::string& generatorName, const std::function<void()>& generationAction);

private:
    Routine ProcessGenerationQueue(std::vector<GenerationStep> queue);

    std::vector<std::string> buggedStrings;
    RoutineHandle _queueRoutine;
};

}  // namespace vask
