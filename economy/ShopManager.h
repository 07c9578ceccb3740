// The shop's restock clock; registered in the registry when created. At each daily restock it saves
// the restock time and raises OnRestockTimePassed.
#pragma once

#include "core/IService.h"
#include "engine/scene/Component.h"

namespace vask {

class ShopManager : public Component, public IService {
public:
    void Awake() override;
};

}  // namespace vask
