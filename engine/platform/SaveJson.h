// Reading a player's save text as JSON, nested no deeper than any save of the game holds. Deeper
// text is refused at the parse: copying or writing such a value would recurse off the stack.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vask {

// The deepest save nests about six levels (settlements file, runtime record, template, stack).
inline constexpr int MaxSaveNestingDepth = 32;

// The parsed text; nothing, with the reason, when it is not JSON or nests deeper than the limit.
inline std::optional<nlohmann::ordered_json> ParseSaveJson(std::string_view text, std::string& error) {
    using Json = nlohmann::ordered_json;
    bool tooDeep = false;
    Json::parser_callback_t limit = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= MaxSaveNestingDepth) {
            tooDeep = true;
            return false;  // the deep part is never built
        }
        return true;
    };
    try {
        Json json = Json::parse(text.begin(), text.end(), limit, true);
        if (tooDeep) {
            error = "the text nests deeper than " + std::to_string(MaxSaveNestingDepth) + " levels";
            return std::nullopt;
        }
        return json;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

}  // namespace vask
