// Blank tests and whitespace trimming for ids, keys and hand-edited save text (ASCII whitespace),
// and the length cut of player-named texts.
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

// Keeps at most `units` UTF-16 code units of UTF-8 text, never splitting a character: a character
// beyond the basic plane takes two units (a surrogate pair) and is dropped whole when only one is
// left, so the cut text is always valid UTF-8.
inline std::string KeepUtf16Units(std::string_view s, size_t units) {
    size_t i = 0, used = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        size_t cost = len == 4 ? 2 : 1;
        if (used + cost > units) break;
        used += cost;
        i += len;
    }
    return std::string(s.substr(0, i < s.size() ? i : s.size()));
}

}  // namespace vask
