// Packaged records loaded once by name and kept for the whole run, so that every holder of a name
// shares one object: stats, classes and settlement definitions are compared by identity.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/Assets.h"

namespace vask {

// T provides `static std::optional<T> FromJson(const Json&, const std::string& name)`.
template <class T>
class AssetCache {
public:
    // The record named `requested` ("Units/UnitClass_Warrior"); nullptr when it is missing or unreadable.
    // A miss is logged once and remembered, so a per-frame lookup of a missing record stays quiet.
    static const T* Get(const std::string& requested) {
        // "Units/UnitClass_Warrior.json" and "Units/UnitClass_Warrior" are one record.
        std::string name = requested;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
        if (name.empty()) return nullptr;
        auto& items = Items();
        if (auto it = items.find(name); it != items.end()) return it->second.get();
        std::unique_ptr<T> loaded;
        if (auto json = Assets::LoadJson(name)) {
            if (!json->is_object()) {
                Log::Error("Record: {} is not a JSON object", name);
            } else {
                try {
                    if (auto value = T::FromJson(*json, name)) loaded = std::make_unique<T>(std::move(*value));
                } catch (const std::exception& e) {
                    Log::Error("Record: {} could not be read: {}", name, e.what());
                }
            }
        }
        const T* result = loaded.get();
        items.emplace(name, std::move(loaded));
        return result;
    }

    // Forgets every loaded record. Only for tests and tools that switch the packaged data folder:
    // pointers handed out before become invalid.
    static void Clear() { Items().clear(); }

private:
    static std::map<std::string, std::unique_ptr<T>>& Items() {
        static std::map<std::string, std::unique_ptr<T>> items;
        return items;
    }
};

}  // namespace vask
