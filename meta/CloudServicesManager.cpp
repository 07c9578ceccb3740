// The cloud sign-in.
#include "meta/CloudServicesManager.h"

#include "core/SingletonService.h"

namespace vask {

void CloudServicesManager::Start() { SingletonService::TryRegister<CloudServicesManager>(this); }

}  // namespace vask
