// The guarded registry lookup of the worlds and menus layer: a manager of the registry, or null
// while there is no registry or the lookup itself fails (a type the registry does not know). A
// missing manager skips the step that needs it; nothing fails.
#pragma once

#include <exception>

#include "core/SingletonService.h"

namespace vask {

template <class T>
T* GetService() {
    try {
        return SingletonService::TryGet<T>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace vask
