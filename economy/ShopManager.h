// The shop's restock clock; registered in the registry when created.
// Not built yet: it keeps no clock, saves no restock time and never raises OnRestockTimePassed.
#pragma once

#include "core/IService.h"
#include "engine/scene/Component.h"

namespace vask {

class ShopManager : public Component, public IService {
public:
    void Awake() override;
};

}  // namespace vask
