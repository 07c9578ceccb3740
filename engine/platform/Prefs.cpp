// Preference store on a JSON file. A corrupt file is kept aside, never silently overwritten.
#include "engine/platform/Prefs.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/SaveJson.h"
#include "engine/platform/Strings.h"

namespace vask {

namespace {
struct Store {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    bool loaded = false;
    bool fileUnreadable = false;  // exists but could not be read: never written over
};

Store& TheStore() {
    static Store store;
    return store;
}

std::string PrefsPath() { return Files::Join(Files::DataFolder(), Prefs::FileName); }

nlohmann::ordered_json& Values() {
    Store& s = TheStore();
    if (s.loaded) return s.values;
    s.loaded = true;
    s.fileUnreadable = false;
    s.values = nlohmann::ordered_json::object();
    std::string path = PrefsPath();
    auto text = Files::ReadText(path);
    if (!text) {
        if (Files::Exists(path)) {
            // Present but unreadable (permissions, I/O): keep the player's file rather than replace it.
            s.fileUnreadable = true;
            Log::Error("Prefs: {} cannot be read; using defaults and leaving the file as it is", path);
        }
        return s.values;
    }
    if (IsBlank(*text)) return s.values;  // as a missing file: nothing to keep
    std::string error;
    std::optional<nlohmann::ordered_json> parsed = ParseSaveJson(*text, error);
    if (!parsed || !parsed->is_object()) {
        if (!parsed) Log::Error("Prefs: {} is unreadable ({})", path, error);
        else Log::Error("Prefs: {} is a JSON {}, not an object", path, parsed->type_name());
        if (auto aside = Files::MoveAside(path)) Log::Error("Prefs: kept {} as {}; starting with defaults", path, *aside);
        return s.values;
    }
    // A preference is a whole number, a number or a text; anything else was never written by the
    // game, and would only grow the file, so it is left out (the file as it was is kept aside).
    nlohmann::ordered_json kept = nlohmann::ordered_json::object();
    int refused = 0;
    for (auto it = parsed->begin(); it != parsed->end(); ++it) {
        if (it.value().is_number() || it.value().is_string()) {
            kept[it.key()] = std::move(it.value());
            continue;
        }
        ++refused;
        Log::Warning("Prefs: \"{}\" holds a JSON {}, not a number or a text; left out", it.key(),
                     it.value().type_name());
    }
    if (refused > 0) {
        if (auto aside = Files::CopyAside(path)) Log::Warning("Prefs: {} as it was is kept as {}", path, *aside);
    }
    parsed = std::move(kept);
    s.values = std::move(*parsed);
    return s.values;
}
}  // namespace

int Prefs::GetInt(const std::string& key, int defaultValue) {
    auto& v = Values();
    auto it = v.find(key);
    if (it == v.end() || !it->is_number_integer()) return defaultValue;
    // A hand-edited number an int cannot hold reads as the default, not as a wrapped value.
    if (it->is_number_unsigned()) {
        auto u = it->get<uint64_t>();
        return u <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(u) : defaultValue;
    }
    auto i = it->get<int64_t>();
    return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max() ? static_cast<int>(i)
                                                                                       : defaultValue;
}

float Prefs::GetFloat(const std::string& key, float defaultValue) {
    auto& v = Values();
    auto it = v.find(key);
    if (it == v.end() || !it->is_number()) return defaultValue;
    return it->get<float>();
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    auto& v = Values();
    auto it = v.find(key);
    if (it == v.end() || !it->is_string()) return defaultValue;
    return it->get<std::string>();
}

void Prefs::SetInt(const std::string& key, int value) { Values()[key] = value; }
// Floats are stored as floats even when whole, so GetInt never reads them.
// Written as the shortest decimal that reads back as the same float, so a volume of 0.37 stands in
// the file as 0.37 rather than as the float's full binary expansion.
void Prefs::SetFloat(const std::string& key, float value) {
    double stored = static_cast<double>(value);
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof(text), value);
    if (ec == std::errc() && std::isfinite(value)) std::from_chars(text, end, stored);
    Values()[key] = stored;
}
void Prefs::SetString(const std::string& key, const std::string& value) { Values()[key] = value; }
bool Prefs::HasKey(const std::string& key) { return Values().contains(key); }
void Prefs::DeleteKey(const std::string& key) { Values().erase(key); }
void Prefs::DeleteAll() { Values() = nlohmann::ordered_json::object(); }

// Text that is not UTF-8 (a name cut mid-character) is written with replacement characters
// rather than failing the whole save.
bool Prefs::Save() {
    const nlohmann::ordered_json& values = Values();
    if (TheStore().fileUnreadable) {
        Log::Error("Prefs: not saved, {} could not be read at start and is kept as it is", PrefsPath());
        return false;
    }
    return Files::WriteText(PrefsPath(), values.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void Prefs::Reload() { TheStore().loaded = false; }

}  // namespace vask
