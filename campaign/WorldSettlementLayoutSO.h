// The placed settlements of one world: which definition stands where, made from which template,
// and the two garrison ids its settlement object uses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "campaign/SettlementDataSO.h"
#include "engine/assets/Record.h"
#include "engine/math/Math.h"

namespace vask {

struct WorldSettlementLayoutEntry {
    const SettlementData::SettlementDataSO* settlementData = nullptr;
    std::string settlementDataName;   // the definition's record name, as the layout file names it
    std::string settlementTemplate;   // name of the settlement object's template
    Vector3 position;
    Vector3 rotation;                 // Euler angles in degrees
    Vector3 scale = Vector3::One();   // applied only when not (0, 0, 0)

    // The definition's settlement id; empty without a definition.
    std::string SettlementId() const;
    std::string CityGarrisonId() const;
    std::string MercGarrisonId() const;
};

struct WorldSettlementLayoutSO {
    std::vector<WorldSettlementLayoutEntry> entries;
    std::string assetName;

    const std::vector<WorldSettlementLayoutEntry>& Entries() const { return entries; }
    // The definitions of the entries that have one, in entry order.
    std::vector<const SettlementData::SettlementDataSO*> GetSettlementDefinitions() const;

    // Entries name their definition under "settlementData"; a missing definition is logged and the
    // entry kept without one.
    static std::optional<WorldSettlementLayoutSO> FromJson(const Json& j, const std::string& name);
    static const WorldSettlementLayoutSO* Load(const std::string& name);
};

}  // namespace vask
