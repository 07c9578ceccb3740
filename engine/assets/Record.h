// JSON mapping for records: public fields in declaration order, construction defaults kept for
// missing members, unknown members ignored, 64-bit integers exact.
//
//   struct UnitStats { int hp = 10; int64_t price = 0; };
//   VASK_RECORD(UnitStats, hp, price)
#pragma once

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math/Math.h"
#include "engine/platform/Log.h"

namespace vask {

using Json = nlohmann::ordered_json;

namespace record_detail {
// How many values the reads on this thread have had to drop or replace since it started. A loader
// compares the count before and after a read to learn whether the file loaded whole.
inline int& MisfitCount() {
    thread_local int count = 0;
    return count;
}
inline void NoteMisfit() { ++MisfitCount(); }

// Counts the misfits of the reads made while it lives.
class MisfitScope {
public:
    MisfitScope() : _start(MisfitCount()) {}
    int Count() const { return MisfitCount() - _start; }

private:
    int _start;
};

// True when the JSON number is a whole number that the integer type T holds exactly: a fraction,
// or a number beyond T's range, does not fit.
template <class T>
bool FitsInteger(const Json& v) {
    using Limits = std::numeric_limits<T>;
    if (v.is_number_unsigned()) return v.template get<uint64_t>() <= static_cast<uint64_t>(Limits::max());
    if (v.is_number_integer()) {
        auto i = v.template get<int64_t>();
        if (i < 0) return Limits::is_signed && i >= static_cast<int64_t>(Limits::min());
        return static_cast<uint64_t>(i) <= static_cast<uint64_t>(Limits::max());
    }
    if (!v.is_number_float()) return false;
    double d = v.template get<double>();
    if (!(d >= static_cast<double>(Limits::min()) && d < static_cast<double>(Limits::max()) + 1.0)) return false;
    return std::trunc(d) == d;
}

// Reads a JSON number into T when it fits (whole and in range for an integer; finite and not
// rounding to infinity for a floating type: 1e39 is no float); false otherwise, and the target is left alone.
template <class T>
bool ReadNumber(const Json& v, T& out) {
    if (!v.is_number()) return false;
    if constexpr (std::is_integral_v<T>) {
        if (!FitsInteger<T>(v)) return false;
        if (v.is_number_float()) out = static_cast<T>(v.template get<double>());
        else if (v.is_number_unsigned()) out = static_cast<T>(v.template get<uint64_t>());
        else out = static_cast<T>(v.template get<int64_t>());
        return true;
    } else {
        const long double value = v.template get<long double>();
        // From half a step above the largest T, the nearest T is infinity.
        const long double largest = std::numeric_limits<T>::max();
        const long double top = largest + (largest - std::nextafter(std::numeric_limits<T>::max(), T(0))) / 2;
        if (!std::isfinite(value) || !(std::fabs(value) < top)) return false;
        out = static_cast<T>(value);
        return true;
    }
}

// A list of numbers, or a text-keyed table of numbers (not of flags): each value is checked.
template <class T> constexpr bool IsNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;
template <class T> struct IsNumberList : std::false_type {};
template <class T, class A> struct IsNumberList<std::vector<T, A>> : std::bool_constant<IsNumber<T>> {};
template <class T> struct IsNumberTable : std::false_type {};
template <class V, class C, class A>
struct IsNumberTable<std::map<std::string, V, C, A>> : std::bool_constant<IsNumber<V>> {};

// Reads one member when it is present; a value of the wrong type (or a number the member cannot
// hold) keeps the default, warns and counts as a misfit. Reading starts from the member's current
// value, so a nested record keeps the defaults its outer record gave it for whatever the data
// leaves out.
template <class T>
void ReadMember(const Json& j, const char* name, T& field) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) {
            NoteMisfit();
            Log::Warning("Record: member \"{}\" should be true or false, not {}; default kept", name, it->dump());
            return;
        }
        field = it->template get<bool>();
        return;
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        using Number = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
        Number value{};
        if (!it->is_number()) {
            NoteMisfit();
            Log::Warning("Record: member \"{}\" should be a number, not {}; default kept", name, it->type_name());
            return;
        }
        if (!ReadNumber(*it, value)) {
            NoteMisfit();
            Log::Warning("Record: member \"{}\" holds {}, which does not fit it; default kept", name, it->dump());
            return;
        }
        field = static_cast<T>(value);
        return;
    } else if constexpr (IsNumberList<T>::value) {
        if (!it->is_array()) {
            NoteMisfit();
            Log::Warning("Record: member \"{}\" should be a list of numbers, not {}; default kept", name,
                         it->type_name());
            return;
        }
        T values;
        for (const Json& v : *it) {
            typename T::value_type value{};
            if (!ReadNumber(v, value)) {
                NoteMisfit();
                Log::Warning("Record: member \"{}\" holds {}, which does not fit it; default kept", name, v.dump());
                return;
            }
            values.push_back(value);
        }
        field = std::move(values);
        return;
    } else if constexpr (IsNumberTable<T>::value) {
        if (!it->is_object()) {
            NoteMisfit();
            Log::Warning("Record: member \"{}\" should be a table of numbers, not {}; default kept", name,
                         it->type_name());
            return;
        }
        T values;
        for (auto entry = it->begin(); entry != it->end(); ++entry) {
            typename T::mapped_type value{};
            if (!ReadNumber(entry.value(), value)) {
                NoteMisfit();
                Log::Warning("Record: member \"{}\" holds {} under \"{}\", which does not fit it; default kept", name,
                             entry.value().dump(), entry.key());
                return;
            }
            values.emplace(entry.key(), value);
        }
        field = std::move(values);
        return;
    } else {
        try {
            T value = field;
            it->get_to(value);
            field = std::move(value);
        } catch (const nlohmann::json::exception& e) {
            NoteMisfit();
            Log::Warning("Record: member \"{}\" has the wrong type ({}); default kept", name, e.what());
        }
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
    // Text that is not UTF-8 is written with replacement characters rather than throwing.
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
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
        if (!j.is_object()) {                                                                 \
            ::vask::record_detail::NoteMisfit();                                              \
            ::vask::Log::Warning("Record: " #Type " should be a JSON object; defaults kept");      \
            return;                                                                           \
        }                                                                                     \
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
        else record_detail::NoteMisfit(), Log::Warning("Record: colour \"{}\" is not #RRGGBB[AA]", j.get<std::string>());
        return;
    }
    record_detail::ReadMember(j, "r", c.r);
    record_detail::ReadMember(j, "g", c.g);
    record_detail::ReadMember(j, "b", c.b);
    record_detail::ReadMember(j, "a", c.a);
}
}  // namespace vask
