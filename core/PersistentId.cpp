// Stable object ids.
#include "core/PersistentId.h"

#include <cctype>

namespace vask {

std::string PersistentId::Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string PersistentId::Id() const {
    std::string trimmed = Trim(customId);
    return trimmed.empty() ? generatedId : trimmed;
}

void PersistentId::SetRuntimeCustomId(const std::string& id) {
    std::string trimmed = Trim(id);
    if (!trimmed.empty()) customId = std::move(trimmed);
}

}  // namespace vask
