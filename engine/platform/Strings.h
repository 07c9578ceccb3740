// Blank tests and whitespace trimming for ids, keys and hand-edited save text (ASCII whitespace).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vask {

inline bool IsBlank(std::string_view s) {
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

inline std::string_view TrimView(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

inline std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

}  // namespace vask
