// The garrison save table: each garrison's saved form by garrison id, in insertion order, as
// "garrisons.json" holds it. Entries keep their address while they are in the table, so a garrison
// may hold on to its stored list.
#pragma once

#include <list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "campaign/GarrisonUnit.h"
#include "engine/assets/Record.h"

namespace vask {

class GarrisonSaveTable {
public:
    using Entry = std::pair<std::string, GarrisonSave>;

    GarrisonSaveTable() = default;
    GarrisonSaveTable(const GarrisonSaveTable& other) { *this = other; }
    GarrisonSaveTable& operator=(const GarrisonSaveTable& other) {
        if (this == &other) return *this;
        Clear();
        for (const Entry& e : other._entries) Add(e.first, e.second);
        return *this;
    }
    GarrisonSaveTable(GarrisonSaveTable&&) = default;
    GarrisonSaveTable& operator=(GarrisonSaveTable&&) = default;

    int Count() const { return static_cast<int>(_entries.size()); }
    bool Empty() const { return _entries.empty(); }
    bool Contains(std::string_view id) const { return _index.find(id) != _index.end(); }

    GarrisonSave* Find(std::string_view id) {
        auto it = _index.find(id);
        return it == _index.end() ? nullptr : &it->second->second;
    }
    const GarrisonSave* Find(std::string_view id) const {
        auto it = _index.find(id);
        return it == _index.end() ? nullptr : &it->second->second;
    }

    // Enters or replaces; a replaced entry keeps its place.
    void Set(const std::string& id, GarrisonSave save) {
        if (GarrisonSave* existing = Find(id)) {
            *existing = std::move(save);
            return;
        }
        Add(id, std::move(save));
    }
    // Enters only when the id is not there yet; false otherwise.
    bool Add(const std::string& id, GarrisonSave save) {
        if (Contains(id)) return false;
        _entries.emplace_back(id, std::move(save));
        _index.emplace(id, std::prev(_entries.end()));
        return true;
    }
    bool Remove(std::string_view id) {
        auto it = _index.find(id);
        if (it == _index.end()) return false;
        _entries.erase(it->second);
        _index.erase(it);
        return true;
    }
    void Clear() {
        _entries.clear();
        _index.clear();
    }

    const std::list<Entry>& Entries() const { return _entries; }

private:
    std::list<Entry> _entries;
    std::map<std::string, std::list<Entry>::iterator, std::less<>> _index;
};

// One JSON object of id -> GarrisonSave, in table order.
inline void to_json(Json& j, const GarrisonSaveTable& table) {
    j = Json::object();
    for (const auto& [id, save] : table.Entries()) j[id] = save;
}
// Entries of a JSON object in file order; a later duplicate key is ignored.
inline void from_json(const Json& j, GarrisonSaveTable& table) {
    table.Clear();
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) {
        GarrisonSave save;
        from_json(it.value(), save);
        if (!table.Add(it.key(), std::move(save))) record_detail::NoteMisfit();
    }
}

}  // namespace vask
