// The shop's restock clock.
#include "economy/ShopManager.h"

#include "core/SingletonService.h"

namespace vask {

void ShopManager::Awake() { SingletonService::TryRegister<ShopManager>(this); }

}  // namespace vask
