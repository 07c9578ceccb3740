// The map tree's one-time turn and its colours.
#include "map/MapTree.h"

#include "engine/math/Random.h"
#include "engine/platform/Log.h"
#include "engine/scene/Transform.h"

namespace vask {

// Turns the tree once by a random angle, with the rotated flag blocking a second turn, and on
// request copies the listed colours to renderers that still exist.
void MapTree::Start() {
    Log::Info("MapTree OnAwake called");
    if (rotated) return;
    Log::Info("Rotating tree");
    rotated = true;
    transform().SetLocalRotation(Random::SharedRange(0.0f, 360.0f));
}

void MapTree::ApplyTreeColors() {
    for (auto& [renderer, color] : treeColors)
        if (SpriteRenderer* r = renderer.get()) r->color = color;
}

}  // namespace vask
