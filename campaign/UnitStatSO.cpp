// Reading stat records.
#include "campaign/UnitStatSO.h"

#include "campaign/AssetCache.h"

namespace vask {

// Fills a stat from its JSON and notes its record name, while Load fetches it through AssetCache;
// classes compare stats by the resulting pointer.
std::optional<UnitStatSO> UnitStatSO::FromJson(const Json& j, const std::string& name) {
    UnitStatSO s;
    record_detail::ReadMember(j, "maxValue", s.maxValue);
    record_detail::ReadMember(j, "statIcon", s.statIcon);
    record_detail::ReadMember(j, "statName", s.statName);
    s.assetName = name;
    return s;
}

const UnitStatSO* UnitStatSO::Load(const std::string& name) { return AssetCache<UnitStatSO>::Get(name); }

}  // namespace vask
