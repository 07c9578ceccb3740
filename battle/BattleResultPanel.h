// The battle's result panel: victory or defeat, rewards and casualties. Not built yet: it shows nothing.
#pragma once

#include "engine/scene/Component.h"

namespace vask {

class BattleResultPanel : public Component {};

}  // namespace vask
