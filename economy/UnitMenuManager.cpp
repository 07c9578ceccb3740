// The unit upgrade menu.
#include "economy/UnitMenuManager.h"

#include "core/SingletonService.h"

namespace vask {

void UnitMenuManager::OnEnable() { SingletonService::TryRegister<UnitMenuManager>(this); }

}  // namespace vask
