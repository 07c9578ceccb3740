// Settlement layouts: reading them and the ids their entries give.
#include "campaign/WorldSettlementLayoutSO.h"

#include "campaign/AssetCache.h"

namespace vask {

// Reads settlement layouts and derives ids from the definitions their entries point to. FromJson
// resolves each entry's definition by name, and both garrison ids are built on SettlementId, so an
// entry without a definition yields empty ids throughout.
std::string WorldSettlementLayoutEntry::SettlementId() const {
    return settlementData ? settlementData->SettlementId() : std::string();
}

std::string WorldSettlementLayoutEntry::CityGarrisonId() const {
    std::string id = SettlementId();
    // An empty id is passed on as it is, so no garrison id is ever built from a missing
    // settlement.
    return id.empty() ? id : SettlementData::SettlementIds::CityGarrisonId(id);
}

std::string WorldSettlementLayoutEntry::MercGarrisonId() const {
    std::string id = SettlementId();
    return id.empty() ? id : SettlementData::SettlementIds::MercGarrisonId(id);
}

// Entries without a definition are skipped, so the result can be shorter than the entry list and
// its indexes need not match.
std::vector<const SettlementData::SettlementDataSO*> WorldSettlementLayoutSO::GetSettlementDefinitions() const {
    std::vector<const SettlementData::SettlementDataSO*> out;
    out.reserve(entries.size());
    for (const WorldSettlementLayoutEntry& e : entries)
        if (e.settlementData) out.push_back(e.settlementData);
    return out;
}

std::optional<WorldSettlementLayoutSO> WorldSettlementLayoutSO::FromJson(const Json& j, const std::string& name) {
    WorldSettlementLayoutSO layout;
    layout.assetName = name;
    auto it = j.find("entries");
    // A record without an entries array still gives a layout, just an empty one.
    if (it == j.end() || !it->is_array()) return layout;
    for (const Json& e : *it) {
        if (!e.is_object()) continue;
        WorldSettlementLayoutEntry entry;
        record_detail::ReadMember(e, "settlementData", entry.settlementDataName);
        record_detail::ReadMember(e, "settlementTemplate", entry.settlementTemplate);
        record_detail::ReadMember(e, "position", entry.position);
        record_detail::ReadMember(e, "rotation", entry.rotation);
        record_detail::ReadMember(e, "scale", entry.scale);
        if (!entry.settlementDataName.empty())
            entry.settlementData = SettlementData::SettlementDataSO::Load(entry.settlementDataName);
        // Kept even when no definition was found, so readers of entries must test settlementData
        // for null.
        layout.entries.push_back(std::move(entry));
    }
    return layout;
}

const WorldSettlementLayoutSO* WorldSettlementLayoutSO::Load(const std::string& name) {
    return AssetCache<WorldSettlementLayoutSO>::Get(name);
}

}  // namespace vask
