// The party label service's registration.
#include "map/PartyLabelService.h"

#include "core/SingletonService.h"

namespace vask {

void PartyLabelService::Awake() { SingletonService::TryRegister<PartyLabelService>(this); }

void PartyLabelService::OnDestroy() {
    if (SingletonService::Current() && SingletonService::Current()->Get<PartyLabelService>() == this)
        SingletonService::Current()->SetManager<PartyLabelService>(nullptr);
}

}  // namespace vask
