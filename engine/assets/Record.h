// JSON mapping for records: public fields in declaration order, construction defaults kept for
// missing members, unknown members ignored, 64-bit integers exact.
//
//   struct UnitStats { int hp = 10; int64_t price = 0; };
//   VASK_RECORD(UnitStats, hp, price)
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/math/Math.h"
#include "engine/platform/Log.h"

namespace vask {

using Json = nlohmann::ordered_json;

namespace record_detail {
// Reads one member when it is present; a value of the wrong type keeps the default and warns.
template <class T>
void ReadMember(const Json& j, const char* name, T& field) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    try {
        T value = it->template get<T>();
        field = std::move(value);
    } catch (const nlohmann::json::exception& e) {
        Log::Warning("Record: member \"{}\" has the wrong type ({}); default kept", name, e.what());
    }
}
}  // namespace record_detail

// Parses text into a record; nullopt with a log line when it is not a JSON object of that shape.
template <class T>
std::optional<T> ParseRecord(std::string_view text, std::string_view what) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        Log::Error("Record: {} is not valid JSON", what);
        return std::nullopt;
    }
    if (!j.is_object()) {
        Log::Error("Record: {} is not a JSON object", what);
        return std::nullopt;
    }
    try {
        T out{};
        from_json(j, out);
        return out;
    } catch (const std::exception& e) {
        Log::Error("Record: {} could not be read: {}", what, e.what());
        return std::nullopt;
    }
}

template <class T>
std::string WriteRecord(const T& value, int indent = 2) {
    Json j;
    to_json(j, value);
    return j.dump(indent);
}

}  // namespace vask

#define VASK_RECORD_TO(field) j[#field] = v.field;
#define VASK_RECORD_FROM(field) ::vask::record_detail::ReadMember(j, #field, v.field);

#define VASK_RECORD(Type, ...)                                                                \
    inline void to_json(::vask::Json& j, const Type& v) {                                    \
        j = ::vask::Json::object();                                                           \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(VASK_RECORD_TO, __VA_ARGS__))                \
    }                                                                                         \
    inline void from_json(const ::vask::Json& j, Type& v) {                                   \
        if (!j.is_object()) return;                                                           \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(VASK_RECORD_FROM, __VA_ARGS__))              \
    }

// The engine's value types as JSON objects with the member names the data files use.
namespace vask {
inline void to_json(Json& j, const Vector2& v) { j = Json{{"x", v.x}, {"y", v.y}}; }
inline void from_json(const Json& j, Vector2& v) {
    record_detail::ReadMember(j, "x", v.x);
    record_detail::ReadMember(j, "y", v.y);
}
inline void to_json(Json& j, const Vector3& v) { j = Json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; }
inline void from_json(const Json& j, Vector3& v) {
    record_detail::ReadMember(j, "x", v.x);
    record_detail::ReadMember(j, "y", v.y);
    record_detail::ReadMember(j, "z", v.z);
}
inline void to_json(Json& j, const Vector2Int& v) { j = Json{{"x", v.x}, {"y", v.y}}; }
inline void from_json(const Json& j, Vector2Int& v) {
    record_detail::ReadMember(j, "x", v.x);
    record_detail::ReadMember(j, "y", v.y);
}
// Colours read from {"r":..,"g":..,"b":..,"a":..} or from "#RRGGBB[AA]".
inline void to_json(Json& j, const Color& c) { j = Json{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}}; }
inline void from_json(const Json& j, Color& c) {
    if (j.is_string()) {
        Color parsed;
        if (Color::TryParseHtml(j.get<std::string>().c_str(), parsed)) c = parsed;
        else Log::Warning("Record: colour \"{}\" is not #RRGGBB[AA]", j.get<std::string>());
        return;
    }
    record_detail::ReadMember(j, "r", c.r);
    record_detail::ReadMember(j, "g", c.g);
    record_detail::ReadMember(j, "b", c.b);
    record_detail::ReadMember(j, "a", c.a);
}
}  // namespace vask
