// Locale list, table loading and caching, selection and its listeners.
#include "engine/locale/Localization.h"

#include <map>
#include <memory>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"

namespace vask {

namespace {

using Table = std::map<std::string, std::string, std::less<>>;

// An empty call marks a listener as removed while a notification is running; the entry itself is
// erased once none is.
struct Listener {
    int id;
    std::function<void(const LocaleInfo&)> call;
};

// Table names and locale codes become folder and file names, so they are kept to plain names.
bool IsSafeName(std::string_view name) {
    // The empty test comes first because front() needs at least one character. Refusing a leading
    // dot rules out "." and "..".
    if (name.empty() || name.size() > 64 || name.front() == '.' || name.front() == ' ') return false;
    for (char ch : name) {
        // Slashes, backslashes and colons are not on the list, so a name stays a single path part:
        // "Main UI" passes, "a/b" does not.
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' ||
                  ch == '_' || ch == '-' || ch == '.';
        if (!ok) return false;
    }
    // Single dots inside a name are fine, so "a.b" passes and "a..b" fails.
    return name.find("..") == std::string_view::npos;
}

// Lets the engine's reset reach the state below, which owns the one instance.
class ResetHook final : public EngineSystem {
public:
    void OnEngineReset() override;
};

// Shared by every function of Localization. Once Initialize has run, settings.locales holds at
// least one entry and selected is a valid index into it, which is why readers index without a
// check.
struct State {
    bool initialized = false;
    LocaleSettings settings;
    size_t selected = 0;
    std::string folder;
    std::map<std::string, Table, std::less<>> tables;  // "<code>/<table>"
    std::vector<Listener> listeners;
    // Grows for the whole run and is not restarted by Reset, so an old id cannot match a newer
    // listener.
    int nextId = 0;
    // Depth of SelectLocale notifications in progress, above 1 when a listener selects a locale
    // itself. Listeners are erased one by one only at 0, so the indexes of a running loop do not
    // shift.
    int notifying = 0;
    ResetHook hook;
    // Stays set through Reset and SetTableFolder, so a repeated Initialize does not register the
    // hook twice.
    bool hooked = false;
};

// A function static is built on first use, so the state is ready even for calls made while other
// globals are still being constructed.
State& S() {
    static State state;
    return state;
}

std::string Folder() {
    auto& s = S();
    return s.folder.empty() ? Files::Join(Assets::Root(), "locale") : s.folder;
}

// Returns the cached table or reads it on first use. Code and table name contain no slash by then,
// so an id such as "en/Main UI" is unambiguous. A std::map does not move its nodes, so the
// returned reference survives the loading of further tables, until SetTableFolder or Reset clears
// the cache.
const Table& LoadTable(const std::string& code, std::string_view table) {
    auto& s = S();
    std::string id = code + "/" + std::string(table);
    if (auto it = s.tables.find(id); it != s.tables.end()) return it->second;
    Table& out = s.tables[id];  // cached even when missing, so a gap logs once
    std::string path = Files::Join(Folder(), code, std::string(table) + ".json");
    auto text = Files::ReadText(path);
    if (!text) {
        Log::Warning("Localization: no table \"{}\" for locale \"{}\"", std::string(table), code);
        return out;
    }
    // The last argument turns exceptions off: malformed text yields a discarded value, tested
    // next, and the table stays cached as empty.
    Json j = Json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Localization: table \"{}\" of locale \"{}\" is not a JSON object; ignored", std::string(table), code);
        return out;
    }
    int skipped = 0;
    for (auto& [key, value] : j.items()) {
        if (value.is_string()) out.emplace(key, value.get<std::string>());
        else ++skipped;
    }
    if (skipped > 0)
        Log::Warning("Localization: {} entries of table \"{}\" ({}) are not text; skipped", skipped, std::string(table),
                     code);
    return out;
}

// Falls back to the first locale when the default is not listed. With "de" as default and the list
// en, de, fr the index becomes 1. There is no break, so the last of several equal codes wins.
void SelectDefault() {
    auto& s = S();
    s.selected = 0;
    for (size_t i = 0; i < s.settings.locales.size(); ++i)
        if (s.settings.locales[i].code == s.settings.defaultLocale) s.selected = i;
}

// The listeners go first and SelectDefault calls none, so the return to the default locale happens
// silently. The locale list and cached tables are kept.
void ResetHook::OnEngineReset() {
    auto& s = S();
    s.listeners.clear();
    SelectDefault();
}

}  // namespace

void Localization::Initialize() {
    auto& s = S();
    if (s.initialized) return;
    // Set before the loading, and kept when it fails, so a missing list is reported once and not
    // at every lookup.
    s.initialized = true;
    if (!s.hooked) {
        // The engine receives a pointer into the static state, which lives until the program ends.
        Engine::AddSystem(&s.hook, 900);
        s.hooked = true;
    }
    std::string path = Files::Join(Folder(), "Locales.json");
    std::optional<LocaleSettings> loaded;
    if (auto text = Files::ReadText(path)) loaded = ParseRecord<LocaleSettings>(*text, SettingsRecord);
    else Log::Error("Localization: the locale list \"{}\" is missing", path);
    s.settings = loaded.value_or(LocaleSettings{});
    // Codes are checked once here, because LoadTable builds folder paths from them without looking
    // again.
    std::erase_if(s.settings.locales, [](const LocaleInfo& l) {
        if (IsSafeName(l.code)) return false;
        Log::Warning("Localization: locale code \"{}\" is not a plain name; ignored", l.code);
        return true;
    });
    // Keeps the list from being empty, so index 0 exists for SelectedLocale and FindEntry.
    if (s.settings.locales.empty()) {
        Log::Error("Localization: no locales listed; using English only");
        s.settings.locales.push_back({"en", "English"});
    }
    // Has to follow the filtering, since erasing entries shifts the indexes.
    SelectDefault();
}

// Only reports the flag and does not trigger the loading itself.
bool Localization::IsInitialized() { return S().initialized; }

const std::vector<LocaleInfo>& Localization::AvailableLocales() {
    Initialize();
    return S().settings.locales;
}

// The comparison is exact, so "EN" does not find "en". The pointer leads into the locale list and
// must not be kept across SetTableFolder or Reset, after which the next Initialize replaces that
// list.
const LocaleInfo* Localization::FindLocale(std::string_view code) {
    for (const LocaleInfo& l : AvailableLocales())
        if (l.code == code) return &l;
    return nullptr;
}

const LocaleInfo& Localization::SelectedLocale() {
    Initialize();
    return S().settings.locales[S().selected];
}

bool Localization::SelectLocale(std::string_view code) {
    Initialize();
    auto& s = S();
    const LocaleInfo* found = FindLocale(code);
    if (!found) {
        Log::Warning("Localization: locale \"{}\" is not available", std::string(code));
        return false;
    }
    // The pointer leads into the vector's contiguous storage, so the difference is the index: the
    // third locale gives 2.
    size_t index = static_cast<size_t>(found - s.settings.locales.data());
    // Choosing the current locale again succeeds without calling any listener.
    if (index == s.selected) return true;
    s.selected = index;
    Log::Info("Localization: locale is now {}", found->code);
    // Listeners may add or remove listeners; removed ones are skipped, added ones wait.
    ++s.notifying;
    size_t n = s.listeners.size();
    // The second bound matters when a listener empties the list, for example through Reset.
    for (size_t i = 0; i < n && i < s.listeners.size(); ++i) {
        if (s.listeners[i].call) {
            auto call = s.listeners[i].call;  // the listener may remove itself while running
            // The selection is read anew for each call. If a listener picks another locale, the
            // nested call informs everyone and the remaining listeners here also receive that
            // newer one.
            call(s.settings.locales[s.selected]);
        }
    }
    // Only the outermost notification erases the marked entries, as an enclosing loop still counts
    // by index.
    if (--s.notifying == 0) std::erase_if(s.listeners, [](const Listener& l) { return !l.call; });
    return true;
}

int Localization::AddLocaleChangedListener(std::function<void(const LocaleInfo&)> listener) {
    Initialize();
    auto& s = S();
    s.listeners.push_back({++s.nextId, std::move(listener)});
    return s.nextId;
}

// Marks first and erases only outside a notification; erasing in mid-loop would move the next
// listener into a slot already passed. An unknown id changes nothing.
void Localization::RemoveLocaleChangedListener(int id) {
    auto& s = S();
    for (Listener& l : s.listeners)
        if (l.id == id) l.call = nullptr;
    if (s.notifying == 0) std::erase_if(s.listeners, [](const Listener& l) { return !l.call; });
}

// With "de" selected and "en" as fallback, a key absent from the "de" table is looked up in the
// "en" table of the same name. The text is returned as a copy, so it outlives the cache.
std::optional<std::string> Localization::FindEntry(std::string_view table, std::string_view key) {
    Initialize();
    auto& s = S();
    // The name goes into a file path in LoadTable, so it is checked before anything is loaded.
    if (!IsSafeName(table)) {
        Log::Warning("Localization: table name \"{}\" is not a plain name", std::string(table));
        return std::nullopt;
    }
    const std::string& code = s.settings.locales[s.selected].code;
    const Table& t = LoadTable(code, table);
    if (auto it = t.find(key); it != t.end()) return it->second;
    const std::string& fallback = s.settings.fallbackLocale;
    // The fallback code did not go through the filter in Initialize; finding it in the list shows
    // that it is a plain name too.
    if (fallback != code && FindLocale(fallback)) {
        const Table& f = LoadTable(fallback, table);
        if (auto it = f.find(key); it != f.end()) return it->second;
    }
    return std::nullopt;
}

// A missing entry and one with empty text look the same here; FindEntry tells them apart.
std::string Localization::GetString(std::string_view table, std::string_view key) {
    return FindEntry(table, key).value_or(std::string());
}

// The lookup runs inside this call, so the result is already done when returned and a waiting
// routine has nothing to wait for.
LocaleLookup Localization::GetStringAsync(std::string_view table, std::string_view key) {
    LocaleLookup op;
    auto entry = FindEntry(table, key);
    op.done = true;
    op.found = entry.has_value();
    if (entry) op.text = std::move(*entry);
    return op;
}

// Clearing the flag makes the next call read Locales.json from the new folder and return to its
// default locale. Listeners stay registered and are not called.
void Localization::SetTableFolder(std::string folder) {
    auto& s = S();
    s.folder = std::move(folder);
    s.tables.clear();
    s.initialized = false;
}

// The table folder, the hook registration and the id counter are kept.
void Localization::Reset() {
    auto& s = S();
    s.tables.clear();
    s.listeners.clear();
    s.initialized = false;
    s.selected = 0;
}

// Works in one pass over text, and inserted values are not scanned again, so braces inside a value
// appear as they are. With n known as 12, "{n}/{m}" becomes "12/{m}".
std::string FormatNamed(std::string_view text, const std::function<bool(std::string_view, std::string&)>& lookup) {
    std::string out;
    out.reserve(text.size() + 16);
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        // Doubled braces are tested before placeholders, so "{{0}}" becomes "{0}" and no lookup
        // takes place.
        if (ch == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (ch == '}' && i + 1 < text.size() && text[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (ch == '{') {
            size_t close = text.find('}', i + 1);
            if (close != std::string_view::npos) {
                std::string_view name = text.substr(i + 1, close - i - 1);
                // Lookups may append to value, so the previous placeholder's text has to go first.
                value.clear();
                if (!name.empty() && lookup && lookup(name, value)) {
                    out += value;
                    // The loop's own increment then steps past the closing brace.
                    i = close;
                    continue;
                }
            }
        }
        // An unclosed, empty or unknown placeholder arrives here with its opening brace; the rest
        // of it follows as ordinary text.
        out += ch;
    }
    return out;
}

}  // namespace vask
