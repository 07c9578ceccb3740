// Balances by currency id in the order they were first entered (the designer's order, then the
// order the saves brought them in), which is the order the cache files list them in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vask {

class BalanceTable {
public:
    using Entry = std::pair<std::string, int64_t>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    BalanceTable() = default;
    BalanceTable(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) emplace(e.first, e.second);
    }

    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    bool empty() const { return _entries.empty(); }
    size_t size() const { return _entries.size(); }
    void clear() { _entries.clear(); }

    iterator find(std::string_view id) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->first == id) return it;
        return _entries.end();
    }
    const_iterator find(std::string_view id) const {
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->first == id) return it;
        return _entries.end();
    }
    bool contains(std::string_view id) const { return find(id) != end(); }
    // Enters at the end; an id already there keeps its value and place.
    std::pair<iterator, bool> emplace(std::string id, int64_t value) {
        if (auto it = find(id); it != end()) return {it, false};
        _entries.emplace_back(std::move(id), value);
        return {std::prev(_entries.end()), true};
    }
    int64_t& operator[](std::string_view id) { return emplace(std::string(id), 0).first->second; }
    size_t erase(std::string_view id) {
        auto it = find(id);
        if (it == end()) return 0;
        _entries.erase(it);
        return 1;
    }

    bool operator==(const BalanceTable&) const = default;

private:
    std::vector<Entry> _entries;
};

}  // namespace vask
