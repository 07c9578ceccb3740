// A reference to one localised entry (table and key) with named format variables, which UI text
// binds to so that it refreshes when the locale or a variable changes.
//
//   LocalizedString message{"Main UI", "WorldCompletion_Message"};   // "{ownedCount}/{totalCount} in {worldName}"
//   auto owned = std::make_shared<IntVariable>();
//   message.Add("ownedCount", owned);
//   int id = message.Bind([label](const std::string& text) { label->SetText(text); });
//   owned->Set(12);                                                     // the label refreshes
//   message.Unbind(id);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vask {

// A value a localised text shows in a {name} placeholder. Setting it refreshes bound texts.
class LocaleVariable {
public:
    virtual ~LocaleVariable() = default;
    virtual void AppendTo(std::string& out) const = 0;
    int AddChangedListener(std::function<void()> listener);
    void RemoveChangedListener(int id);

protected:
    void NotifyChanged();

private:
    std::vector<std::pair<int, std::function<void()>>> _listeners;
    int _nextId = 0;
};

class StringVariable final : public LocaleVariable {
public:
    explicit StringVariable(std::string v = {}) : _value(std::move(v)) {}
    const std::string& value() const { return _value; }
    void Set(std::string v);
    void AppendTo(std::string& out) const override { out += _value; }

private:
    std::string _value;
};

// Written as plain decimal digits.
class IntVariable final : public LocaleVariable {
public:
    explicit IntVariable(int64_t v = 0) : _value(v) {}
    int64_t value() const { return _value; }
    void Set(int64_t v);
    void AppendTo(std::string& out) const override;

private:
    int64_t _value;
};

// Written in the shortest form that reads back the same ("0.5", "12").
class FloatVariable final : public LocaleVariable {
public:
    explicit FloatVariable(float v = 0) : _value(v) {}
    float value() const { return _value; }
    void Set(float v);
    void AppendTo(std::string& out) const override;

private:
    float _value;
};

class LocalizedString {
public:
    LocalizedString() = default;
    LocalizedString(std::string table, std::string key);
    ~LocalizedString();
    // Copies and moves take the reference and its variables, never the bindings.
    LocalizedString(const LocalizedString& other);
    LocalizedString& operator=(const LocalizedString& other);

    // Unset when the table or the key is empty; an unset reference gives "".
    bool IsEmpty() const { return _table.empty() || _key.empty(); }
    const std::string& table() const { return _table; }
    const std::string& key() const { return _key; }
    void SetReference(std::string table, std::string key);

    // Registers a variable under a placeholder name (replacing one of the same name).
    void Add(const std::string& name, std::shared_ptr<LocaleVariable> variable);
    void Remove(const std::string& name);
    LocaleVariable* Find(const std::string& name) const;
    // Positional arguments for {0}, {1}, ... placeholders.
    void SetArguments(std::vector<std::string> arguments);

    // The entry in the selected locale with its placeholders filled; "" when unset or missing.
    std::string GetLocalizedString() const;

    // Calls onChanged now and after every change of the locale, the reference or a variable.
    int Bind(std::function<void(const std::string&)> onChanged);
    void Unbind(int id);
    void UnbindAll();
    bool isBound() const { return !_bindings.empty(); }

private:
    struct Variable {
        std::string name;
        std::shared_ptr<LocaleVariable> variable;
        int listenerId = 0;
    };
    void Subscribe();
    void Unsubscribe();
    void Refresh();

    std::string _table, _key;
    std::vector<Variable> _variables;
    std::vector<std::string> _arguments;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> _bindings;
    int _nextBinding = 0;
    int _localeListener = 0;
};

}  // namespace vask
