// The unit upgrade menu; it registers itself every time it is enabled (the same instance again).
// Not built yet: it shows no menu and changes no stack.
#pragma once

#include "core/IService.h"
#include "engine/scene/Component.h"

namespace vask {

class UnitMenuManager : public Component, public IService {
public:
    void OnEnable() override;
};

}  // namespace vask
