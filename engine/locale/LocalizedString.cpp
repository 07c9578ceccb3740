// Localised-string references: lookup, placeholder filling and the bindings that keep texts fresh.
#include "engine/locale/LocalizedString.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "engine/locale/Localization.h"

namespace vask {

// ---- variables ----------------------------------------------------------------------------------

int LocaleVariable::AddChangedListener(std::function<void()> listener) {
    // Ids start at 1, which leaves 0 free to mean "no listener" in LocalizedString. Appending
    // keeps the list sorted by id, as NotifyChanged needs.
    _listeners.emplace_back(++_nextId, std::move(listener));
    return _nextId;
}

void LocaleVariable::RemoveChangedListener(int id) {
    std::erase_if(_listeners, [id](const auto& l) { return l.first == id; });
}

void LocaleVariable::NotifyChanged() {
    // A refresh may bind or unbind texts, or free one: walk the live list by id (ids only grow,
    // in list order), so a listener removed meanwhile is never called and added ones wait.
    const int last = _nextId;
    // The id of the last listener called. With ids 1, 2 and 4, and listener 1 removing 2, the next
    // search for an id above 1 finds 4. Searching afresh each round means no iterator is held
    // across a call.
    int done = 0;
    for (;;) {
        auto it = std::find_if(_listeners.begin(), _listeners.end(), [done](const auto& l) { return l.first > done; });
        if (it == _listeners.end() || it->first > last) break;
        done = it->first;
        auto call = it->second;  // the listener may remove itself while it runs
        if (call) call();
    }
}

void StringVariable::Set(std::string v) {
    // Setting an equal value stops here, so bound texts are not rebuilt for nothing.
    if (v == _value) return;
    // The value is stored before the notice, because a refresh reads it back through AppendTo.
    _value = std::move(v);
    NotifyChanged();
}

void IntVariable::Set(int64_t v) {
    if (v == _value) return;
    _value = v;
    NotifyChanged();
}

void IntVariable::AppendTo(std::string& out) const {
    // The longest int64_t, the lowest negative one, takes 20 characters, so to_chars cannot run
    // out of room. It writes no terminator, hence the append by range.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, _value);
    out.append(buffer, end);
}

void FloatVariable::Set(float v) {
    // NaN differs from itself, so setting NaN notifies each time.
    if (v == _value) return;
    _value = v;
    NotifyChanged();
}

// Plain "{}" in fmt ignores the system locale, so the decimal separator is a point in every
// language.
void FloatVariable::AppendTo(std::string& out) const { out += fmt::format("{}", _value); }

// ---- the reference --------------------------------------------------------------------------------

LocalizedString::LocalizedString(std::string table, std::string key) : _table(std::move(table)), _key(std::move(key)) {}

// The registered listeners capture this, so they must be gone before the object is.
LocalizedString::~LocalizedString() { Unsubscribe(); }

// The variables themselves are shared with the source, so one Set affects both texts. The listener
// ids start at 0 because the source's ids belong to its own subscriptions.
LocalizedString::LocalizedString(const LocalizedString& other)
    : _table(other._table), _key(other._key), _arguments(other._arguments) {
    for (const Variable& v : other._variables) _variables.push_back({v.name, v.variable, 0});
}

// The target keeps its own bindings and moves them to the new reference: it leaves the old
// variables, takes over the new ones, subscribes again and sends the new text.
LocalizedString& LocalizedString::operator=(const LocalizedString& other) {
    // Without this test, self-assignment would clear _variables and then copy from the emptied
    // list.
    if (this == &other) return *this;
    bool bound = isBound();
    // Must happen before _variables is cleared, since the listener ids needed for removal are
    // stored there.
    if (bound) Unsubscribe();
    _table = other._table;
    _key = other._key;
    _arguments = other._arguments;
    _variables.clear();
    for (const Variable& v : other._variables) _variables.push_back({v.name, v.variable, 0});
    if (bound) {
        Subscribe();
        Refresh();
    }
    return *this;
}

void LocalizedString::SetReference(std::string table, std::string key) {
    _table = std::move(table);
    _key = std::move(key);
    Refresh();
}

void LocalizedString::Add(const std::string& name, std::shared_ptr<LocaleVariable> variable) {
    // Keeps names unique and drops the old variable's listener. It also means that adding a null
    // variable just removes the name.
    Remove(name);
    if (!variable) return;
    Variable v{name, std::move(variable), 0};
    // Without a binding the variable gets no listener yet; Subscribe adds it with the first Bind.
    if (isBound()) v.listenerId = v.variable->AddChangedListener([this] { Refresh(); });
    _variables.push_back(std::move(v));
    Refresh();
}

// Does not refresh by itself, so Add can swap a variable without bound texts passing through an
// unfilled placeholder.
void LocalizedString::Remove(const std::string& name) {
    for (auto it = _variables.begin(); it != _variables.end(); ++it)
        if (it->name == name) {
            if (it->listenerId) it->variable->RemoveChangedListener(it->listenerId);
            _variables.erase(it);
            return;
        }
}

// The pointer is owned by the shared_ptr in the list, so it is valid only while that or another
// owner keeps the variable.
LocaleVariable* LocalizedString::Find(const std::string& name) const {
    for (const Variable& v : _variables)
        if (v.name == name) return v.variable.get();
    return nullptr;
}

void LocalizedString::SetArguments(std::vector<std::string> arguments) {
    _arguments = std::move(arguments);
    Refresh();
}

std::string LocalizedString::GetLocalizedString() const {
    if (IsEmpty()) return {};
    auto entry = Localization::FindEntry(_table, _key);
    if (!entry) return {};
    // Text without braces needs no formatting. A lone "}" has to be looked for as well, because
    // "}}" is written as one brace.
    if (entry->find('{') == std::string::npos && entry->find('}') == std::string::npos) return std::move(*entry);
    // Named variables are tried before positional arguments, so a variable called "0" hides the
    // first argument.
    return FormatNamed(*entry, [this](std::string_view name, std::string& out) {
        for (const Variable& v : _variables)
            if (v.name == name) {
                v.variable->AppendTo(out);
                return true;
            }
        size_t index = 0;
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
        // The number must use up the whole name and lie within the list: with two arguments "{1}"
        // gives the second, while "{2}" and "{1a}" stay as written.
        if (ec == std::errc() && end == name.data() + name.size() && index < _arguments.size()) {
            out += _arguments[index];
            return true;
        }
        return false;
    });
}

// Ids start at 1; 0 reports an empty callback, for which nothing is registered.
int LocalizedString::Bind(std::function<void(const std::string&)> onChanged) {
    if (!onChanged) return 0;
    // Has to precede the insertion below, as isBound only asks whether _bindings is empty. Later
    // bindings share the first one's subscriptions.
    if (!isBound()) Subscribe();
    _bindings.emplace_back(++_nextBinding, std::move(onChanged));
    int id = _nextBinding;
    std::string text = GetLocalizedString();
    _bindings.back().second(text);
    return id;
}

void LocalizedString::Unbind(int id) {
    std::erase_if(_bindings, [id](const auto& b) { return b.first == id; });
    // With the last binding gone the listeners go too, so an unbound reference is no longer called
    // on changes.
    if (!isBound()) Unsubscribe();
}

void LocalizedString::UnbindAll() {
    _bindings.clear();
    Unsubscribe();
}

// Touches only what has no listener id yet, so a repeated call adds no second listener.
void LocalizedString::Subscribe() {
    if (_localeListener == 0)
        _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo&) { Refresh(); });
    for (Variable& v : _variables)
        if (!v.listenerId) v.listenerId = v.variable->AddChangedListener([this] { Refresh(); });
}

// Zeroing the ids makes a second call harmless, such as the destructor's after UnbindAll, and lets
// Subscribe start over.
void LocalizedString::Unsubscribe() {
    if (_localeListener) Localization::RemoveLocaleChangedListener(_localeListener);
    _localeListener = 0;
    for (Variable& v : _variables)
        if (v.listenerId) {
            v.variable->RemoveChangedListener(v.listenerId);
            v.listenerId = 0;
        }
}

void LocalizedString::Refresh() {
    // SetReference, Add and SetArguments call this regardless of bindings; without any, the lookup
    // is saved.
    if (_bindings.empty()) return;
    std::string text = GetLocalizedString();
    // A binding may unbind itself (or others) while it runs.
    auto bindings = _bindings;
    for (auto& [id, call] : bindings) call(text);
}

}  // namespace vask
