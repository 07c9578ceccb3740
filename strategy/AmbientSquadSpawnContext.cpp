// The id queue between spawners and the squads they create.
#include "strategy/AmbientSquadSpawnContext.h"

#include "core/PersistentId.h"

namespace vask {

void AmbientSquadSpawnContext::EnqueueNextGarrisonId(const std::string& garrisonId) {
    if (garrisonId.empty()) return;
    s_pendingIds.push_back(garrisonId);
}

bool AmbientSquadSpawnContext::TryDequeueNextGarrisonId(std::string& garrisonId) {
    garrisonId.clear();
    if (s_pendingIds.empty()) return false;
    garrisonId = std::move(s_pendingIds.front());
    s_pendingIds.pop_front();
    return true;
}

void AmbientSquadGarrisonIdBootstrap::Awake() {
    std::string id;
    if (!AmbientSquadSpawnContext::TryDequeueNextGarrisonId(id)) return;
    // An object without a persistent id cannot carry it: the id is spent all the same, so the
    // next squad does not start under this one's id.
    if (auto* persistent = GetComponent<PersistentId>()) persistent->SetRuntimeCustomId(id);
}

}  // namespace vask
