// Running the battlefield ground's generate-and-shape cycles step by step.
#include "battle/DebugTerrainGenerator.h"

#include <exception>
#include <stdexcept>

#include "battle/BattlefieldTerrainGenerator.h"
#include <fmt/format.h>
#include "map/SpriteShapeSmoother.h"
#include "map/TilemapToSpriteShapeGenerator.h"

namespace vask {

// Runs full ground generations spread over frames and collects what fails. The checks come first,
// then a flat queue of five steps per cycle is built and given to a coroutine, which runs one step
// per frame. An exception from a step becomes a line in buggedStrings and the queue carries on. A
// new run clears the old messages and, once its checks pass, replaces a queue still in progress.
void DebugTerrainGenerator::RunGenerationCycles() {
    buggedStrings.clear();
    if (generationCycles <= 0) {
        buggedStrings.push_back("Generation cycles must be at least 1.");
        return;
    }
    // Both references are checked before giving up, so one run reports both. The smoother is not
    // checked here; without it, its own step fails in each cycle.
    bool missing = false;
    if (!battlefieldTerrainGenerator) {
        buggedStrings.push_back("BattlefieldTerrainGenerator reference is missing.");
        missing = true;
    }
    if (!tilemapToSpriteShapeGenerator) {
        buggedStrings.push_back("TilemapToSpriteShapeGenerator reference is missing.");
        missing = true;
    }
    if (missing) return;

    // Each step looks its component up when it runs: one destroyed meanwhile fails that step only.
    std::vector<GenerationStep> queue;
    for (int c = 0; c < generationCycles; ++c) {
        // Wraps a member function as a queue action. The step is captured by copy, since it is
        // used long after this call has returned.
        auto terrain = [this](void (BattlefieldTerrainGenerator::*step)()) {
            return [this, step] {
                BattlefieldTerrainGenerator* g = battlefieldTerrainGenerator.get();
                if (!g) throw std::runtime_error("BattlefieldTerrainGenerator reference is missing.");
                (g->*step)();
            };
        };
        queue.push_back({c, "BattlefieldTerrainGenerator", terrain(&BattlefieldTerrainGenerator::ClearTilemap)});
        // The seed must be drawn before GenerateAndPaint, which reads it from the settings. Three
        // cycles queue 15 steps.
        queue.push_back({c, "BattlefieldTerrainGenerator", terrain(&BattlefieldTerrainGenerator::GenerateSeed)});
        queue.push_back({c, "BattlefieldTerrainGenerator", terrain(&BattlefieldTerrainGenerator::GenerateAndPaint)});
        queue.push_back({c, "TilemapToSpriteShapeGenerator", [this] {
                             TilemapToSpriteShapeGenerator* g = tilemapToSpriteShapeGenerator.get();
                             if (!g) throw std::runtime_error("TilemapToSpriteShapeGenerator reference is missing.");
                             g->Generate();
                         }});
        queue.push_back({c, "SpriteShapeSmoother", [this] {
                             SpriteShapeSmoother* s = spriteShapeSmoother.get();
                             if (!s) throw std::runtime_error("SpriteShapeSmoother reference is missing.");
                             s->ProcessChildSpriteShapes();
                         }});
    }
    // Two queues running at once would mix their steps on the same components, so the old one is
    // stopped first.
    if (_queueRoutine) StopRoutine(_queueRoutine);
    _queueRoutine = StartRoutine(ProcessGenerationQueue(std::move(queue)));
}

// The queue is taken by value so that the coroutine owns it after RunGenerationCycles returns.
Routine DebugTerrainGenerator::ProcessGenerationQueue(std::vector<GenerationStep> queue) {
    for (size_t i = 0; i < queue.size(); ++i) {
        // The wait comes before every step but the first, so 15 steps wait 14 times.
        if (i > 0) co_await NextFrame();
        TryRunGenerator(queue[i].cycleIndex, queue[i].generatorName, queue[i].action);
    }
    // Clears the handle so that the next run does not try to stop a finished routine.
    _queueRoutine = {};
}

void DebugTerrainGenerator::TryRunGenerator(int cycleIndex, const std::string& generatorName,
                                            const std::function<void()>& generationAction) {
    try {
        // An empty function would throw when called, so it is skipped and counts as no failure.
        // Steps that merely log an error and return leave no message either.
        if (generationAction) generationAction();
    } catch (const std::exception& e) {
        // Cycles are counted from 0 inside and shown from 1.
        buggedStrings.push_back(fmt::format("Cycle {0}: {1} failed - {2}", cycleIndex + 1, generatorName, e.what()));
    } catch (...) {
        buggedStrings.push_back(fmt::format("Cycle {0}: {1} failed - {2}", cycleIndex + 1, generatorName, "unknown error"));
    }
}

}  // namespace vask
