// Stable object ids.
#include "core/PersistentId.h"

#include "engine/platform/Strings.h"

namespace vask {

// Works out an object's id afresh at each call, trimming the custom id even on reading because the
// public field can be assigned untrimmed.
std::string PersistentId::Trim(const std::string& s) { return vask::Trim(s); }

std::string PersistentId::Id() const {
    std::string trimmed = Trim(customId);
    return trimmed.empty() ? generatedId : trimmed;
}

void PersistentId::SetRuntimeCustomId(const std::string& id) {
    std::string trimmed = Trim(id);
    if (!trimmed.empty()) customId = std::move(trimmed);
}

}  // namespace vask
