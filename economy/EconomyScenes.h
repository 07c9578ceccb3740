// The economy's objects in the campaign game scene.
#pragma once

namespace vask {

void BuildEconomyGameSceneObjects();

}  // namespace vask
