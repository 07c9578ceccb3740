// Reading a world's start configuration and turning its army seeds into a garrison save.
#include "campaign/WorldStartConfigSO.h"

#include <algorithm>

#include "campaign/AssetCache.h"

namespace vask {

// Reads a world's start resources and army, and turns the army into a garrison save. FromJson
// keeps every seed object it reads, valid or not; IsValid does the filtering later, both when
// asking whether there is an army and when building the save.
bool WorldStartGarrisonUnitSeed::IsValid() const {
    int cls = static_cast<int>(unitClass);
    return unitCount > 0 && IsDefinedUnitClass(cls) && unitClass != UnitClass::None;
}

GarrisonUnitSave WorldStartGarrisonUnitSeed::ToSave() const {
    GarrisonUnitSave save;
    save.unitCount = unitCount;
    save.unitClassName = static_cast<int>(unitClass);
    // Only an empty list is replaced; a list of another length is saved as it stands.
    save.unitUpgrades = unitUpgrades.empty() ? std::vector<int>{-1, -1, -1, -1} : unitUpgrades;
    save.unitExp = std::max(0, unitExp);
    return save;
}

bool WorldStartConfigSO::HasPlayerGarrisonSeed() const {
    return std::any_of(playerGarrisonUnits.begin(), playerGarrisonUnits.end(),
                       [](const WorldStartGarrisonUnitSeed& s) { return s.IsValid(); });
}

GarrisonSave WorldStartConfigSO::CreatePlayerGarrisonSave() const {
    GarrisonSave save;
    // Creates the list even when no seed is valid, so the save holds an empty list instead of
    // none.
    save.garrisonUnitsSave.emplace();
    for (const WorldStartGarrisonUnitSeed& seed : playerGarrisonUnits)
        if (seed.IsValid()) save.garrisonUnitsSave->push_back(seed.ToSave());
    return save;
}

std::optional<WorldStartConfigSO> WorldStartConfigSO::FromJson(const Json& j, const std::string& name) {
    WorldStartConfigSO c;
    c.assetName = name;
    record_detail::ReadMember(j, "startingCoin", c.startingCoin);
    record_detail::ReadMember(j, "startingFood", c.startingFood);
    record_detail::ReadMember(j, "startingExperience", c.startingExperience);
    auto units = j.find("playerGarrisonUnits");
    if (units != j.end() && units->is_array()) {
        for (const Json& entry : *units) {
            if (!entry.is_object()) continue;
            WorldStartGarrisonUnitSeed seed;
            // The class is read as a plain number, starting from the seed's default class.
            int cls = static_cast<int>(seed.unitClass);
            record_detail::ReadMember(entry, "unitCount", seed.unitCount);
            record_detail::ReadMember(entry, "unitClass", cls);
            record_detail::ReadMember(entry, "unitUpgrades", seed.unitUpgrades);
            record_detail::ReadMember(entry, "unitExp", seed.unitExp);
            // The cast accepts any number. An undefined class stays in the list until IsValid
            // rejects it, so check that before using a seed.
            seed.unitClass = static_cast<UnitClass>(cls);
            c.playerGarrisonUnits.push_back(std::move(seed));
        }
    }
    return c;
}

const WorldStartConfigSO* WorldStartConfigSO::Load(const std::string& name) {
    // An empty name means no start configuration and never reaches the cache.
    if (name.empty()) return nullptr;
    return AssetCache<WorldStartConfigSO>::Get(name);
}

}  // namespace vask
