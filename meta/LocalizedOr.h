// The texts of the worlds and menus layer: a localised text counts as missing when its reference
// is unset or yields an empty text, and the English fallback is shown then.
#pragma once

#include <string>

#include "engine/locale/LocalizedString.h"

namespace vask {

inline std::string LocalizedOr(const LocalizedString& text, const std::string& fallback) {
    std::string localized = text.GetLocalizedString();
    return localized.empty() ? fallback : localized;
}

}  // namespace vask
