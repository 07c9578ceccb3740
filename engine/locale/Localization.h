// String tables by table name and key for each locale, the selected locale and its change notice.
//
// Data: data/locale/Locales.json lists the locales (code and display name), the default and the
// fallback locale; each table is data/locale/<code>/<table>.json, a flat object of key -> text.
// An entry missing in the selected locale is taken from the fallback locale; missing there too,
// the lookup gives nothing and callers use their own fallback text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Record.h"

namespace vask {

struct LocaleInfo {
    std::string code;  // identifier code, "en", "de"
    std::string name;  // display name in its own language, "Deutsch"
};
VASK_RECORD(LocaleInfo, code, name)

struct LocaleSettings {
    std::string defaultLocale = "en";
    std::string fallbackLocale = "en";
    std::vector<LocaleInfo> locales;
};
VASK_RECORD(LocaleSettings, defaultLocale, fallbackLocale, locales)

// The result of a lookup a routine can wait for: co_await WaitUntil([&] { return op.IsDone(); }).
struct LocaleLookup {
    bool done = false;
    bool found = false;
    std::string text;
    bool IsDone() const { return done; }
};

class Localization {
public:
    static constexpr const char* SettingsRecord = "locale/Locales";

    // Reads the locale list (once); later calls do nothing. Every other call initialises on demand.
    static void Initialize();
    static bool IsInitialized();

    static const std::vector<LocaleInfo>& AvailableLocales();
    static const LocaleInfo* FindLocale(std::string_view code);
    static const LocaleInfo& SelectedLocale();
    // Selects a listed locale and tells every listener when it changed. False (and a warning)
    // for a code that is not listed.
    static bool SelectLocale(std::string_view code);

    // Listeners run in the order added, after the change, with the new locale.
    static int AddLocaleChangedListener(std::function<void(const LocaleInfo&)> listener);
    static void RemoveLocaleChangedListener(int id);

    // The entry in the selected locale, else in the fallback locale.
    static std::optional<std::string> FindEntry(std::string_view table, std::string_view key);
    // The entry, or "" when there is none.
    static std::string GetString(std::string_view table, std::string_view key);
    static LocaleLookup GetStringAsync(std::string_view table, std::string_view key);

    // Where the locale folders are (default: the packaged data/locale); clears loaded tables.
    static void SetTableFolder(std::string folder);
    // Back to a fresh start: forgets tables, listeners and the selection (tests).
    static void Reset();
};

// Replaces {name} placeholders from lookup (which returns false for an unknown name, whose
// placeholder then stays as written); {{ and }} write single braces.
std::string FormatNamed(std::string_view text, const std::function<bool(std::string_view name, std::string& out)>& lookup);

}  // namespace vask
