// How authored records write a localised text reference: {"table": "Main UI", "key": "..."}.
#pragma once

#include "engine/assets/Record.h"
#include "engine/locale/LocalizedString.h"

namespace vask {

// Reads the member when it is an object with a table and a key; anything else keeps `out` and,
// unless the member is absent or null, warns.
inline void ReadLocalizedStringMember(const Json& j, const char* member, LocalizedString& out) {
    auto it = j.find(member);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_object()) {
        Log::Warning("Record: member \"{}\" is not a {{\"table\", \"key\"}} object; default kept", member);
        return;
    }
    std::string table, key;
    record_detail::ReadMember(*it, "table", table);
    record_detail::ReadMember(*it, "key", key);
    out.SetReference(std::move(table), std::move(key));
}

inline Json LocalizedStringToJson(const LocalizedString& s) { return Json{{"table", s.table()}, {"key", s.key()}}; }

}  // namespace vask
