// How a spawner hands a new squad its garrison id: the spawner queues a fresh id just before it
// copies the squad template, and the copy's bootstrap takes it when the copy wakes, before the
// garrison reads its object's id.
#pragma once

#include <deque>
#include <string>

#include "engine/scene/Component.h"

namespace vask {

// First in, first out: one id per squad being created.
class AmbientSquadSpawnContext {
public:
    // Appends the id; an empty one is ignored.
    static void EnqueueNextGarrisonId(const std::string& garrisonId);
    // False with an empty id when nothing waits; otherwise hands out the oldest id.
    static bool TryDequeueNextGarrisonId(std::string& garrisonId);
    static size_t PendingCount() { return s_pendingIds.size(); }
    static void Clear() { s_pendingIds.clear(); }

private:
    static inline std::deque<std::string> s_pendingIds;
};

// On a squad object: takes the waiting id, if any, and makes it the object's custom id. It wakes
// before every other component of the object, so the garrison starts under that id.
class AmbientSquadGarrisonIdBootstrap : public Component {
    VASK_EXECUTION_ORDER(-100);

public:
    void Awake() override;
};

}  // namespace vask
