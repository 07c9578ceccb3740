// The cloud sign-in: registered in the registry when started.
// Not built yet: it never signs in.
#pragma once

#include "core/IService.h"
#include "engine/scene/Component.h"

namespace vask {

class CloudServicesManager : public Component, public IService {
public:
    void Start() override;
};

}  // namespace vask
