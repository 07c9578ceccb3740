// Settlement definitions: ids, names, and the deterministic economy variety.
#include "campaign/SettlementDataSO.h"

#include "engine/platform/Strings.h"

#include "campaign/AssetCache.h"
#include "engine/math/Math.h"

namespace vask::SettlementData {

namespace {
// Rounds before the floor is applied, so an authored 0 or a negative value still comes out as 1.
int AtLeastOne(float value) { return std::max(1, Mathf::RoundToInt(value)); }
}  // namespace

// An id of blanks only counts as missing. The result also feeds the variety seed, so changing an
// id changes the settlement's varied income and garrison.
std::string SettlementDataSO::SettlementId() const {
    if (!Trim(settlementId).empty()) return SettlementIds::Normalize(settlementId);
    return SettlementIds::GetLegacySettlementId(settlementName);
}

std::string SettlementDataSO::DefaultDisplayName() const {
    std::string trimmed = Trim(defaultDisplayName);
    if (!trimmed.empty()) return trimmed;
    if (settlementName != SettlementName::None) return std::string(SettlementNameText(settlementName));
    auto slash = assetName.find_last_of('/');
    return slash == std::string::npos ? assetName : assetName.substr(slash + 1);
}

int SettlementDataSO::GetStableVarietySeed() const {
    std::string id = SettlementId();
    // Definitions without an id that share a settlementName get the same seed, and vary alike if
    // their types match too.
    if (id.empty()) return static_cast<int>(settlementName);
    return SettlementIds::StableHash(id);
}

// Mixes seed, salt and type in unsigned arithmetic, which wraps by definition and so repeats
// exactly. Changing a constant, a salt or the numeric value of a settlement type shifts the varied
// values.
float SettlementDataSO::GetDeterministic01(int salt) const {
    uint32_t h = static_cast<uint32_t>(GetStableVarietySeed()) * 747796405u + 2891336453u;
    h ^= (static_cast<uint32_t>(salt) * 224682251u) ^ (static_cast<uint32_t>(settlementType) * 3266489917u);
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    h *= 3266489917u;
    // Both operands fit in 24 bits, so v is at most 16777215 and the division yields 0 to 1, both
    // ends included.
    uint32_t v = (h & 0xFFFFFFu) ^ (h >> 16);
    return static_cast<float>(v) / 16777215.0f;
}

float SettlementDataSO::GetDeterministicMultiplier(int salt, float variance) const {
    float v = Mathf::Clamp01(variance);
    if (v == 0) return 1;
    float r = Mathf::Clamp01(GetDeterministic01(salt));
    // Maps r from 0..1 onto 1 - v..1 + v: with v = 0.14, r = 0 gives 0.86, 0.5 gives 1 and 1 gives
    // 1.14.
    return (v + v) * r - v + 1;
}

int SettlementDataSO::GetRuntimeBaseIncome() const {
    return AtLeastOne(static_cast<float>(baseIncome) * GetDeterministicMultiplier(IncomeSalt, incomeVariance));
}

int SettlementDataSO::GetRuntimeGarrisonCount() const {
    return AtLeastOne(static_cast<float>(garrison) * GetDeterministicMultiplier(GarrisonSalt, garrisonVariance));
}

int SettlementDataSO::GetRuntimeDefenseSeedCount(int seedIndex, int baseCount) const {
    // Returns before AtLeastOne, which would turn an empty stack into one unit.
    if (baseCount <= 0) return 0;
    // Same salt and variance as GetRuntimeGarrisonCount, so the stacks grow or shrink together
    // with the garrison size.
    float scaled = GetDeterministicMultiplier(GarrisonSalt, garrisonVariance) * static_cast<float>(baseCount);
    // Rounded only once, at the end: 10 units at factors 1.18 and 1.08 make 12.744, so 13. The
    // salt follows the stack's position, so reordering the seeds changes their counts.
    return AtLeastOne(scaled * GetDeterministicMultiplier(DefenseStackSalt(seedIndex), defenseStackVariance));
}

// Keys must match those in ToJson, including their mixed capitalisation. The asset name comes from
// the caller, which is why ToJson doesn't write it.
std::optional<SettlementDataSO> SettlementDataSO::FromJson(const Json& j, const std::string& name) {
    SettlementDataSO d;
    d.assetName = name;
    record_detail::ReadMember(j, "settlementId", d.settlementId);
    record_detail::ReadMember(j, "defaultDisplayName", d.defaultDisplayName);
    record_detail::ReadMember(j, "SettlementName", d.settlementName);
    record_detail::ReadMember(j, "SettlementType", d.settlementType);
    record_detail::ReadMember(j, "OwnerType", d.ownerType);
    record_detail::ReadMember(j, "Garrison", d.garrison);
    record_detail::ReadMember(j, "baseIncome", d.baseIncome);
    record_detail::ReadMember(j, "incomeVariance", d.incomeVariance);
    record_detail::ReadMember(j, "garrisonVariance", d.garrisonVariance);
    record_detail::ReadMember(j, "defenseStackVariance", d.defenseStackVariance);
    record_detail::ReadMember(j, "defenseStackSeeds", d.defenseStackSeeds);
    record_detail::ReadMember(j, "mercDailyRefillFraction", d.mercDailyRefillFraction);
    return d;
}

void SettlementDataSO::ToJson(Json& j, const SettlementDataSO& d) {
    j = Json::object();
    j["settlementId"] = d.settlementId;
    j["defaultDisplayName"] = d.defaultDisplayName;
    j["SettlementName"] = d.settlementName;
    j["SettlementType"] = d.settlementType;
    j["OwnerType"] = d.ownerType;
    j["Garrison"] = d.garrison;
    j["baseIncome"] = d.baseIncome;
    j["incomeVariance"] = d.incomeVariance;
    j["garrisonVariance"] = d.garrisonVariance;
    j["defenseStackVariance"] = d.defenseStackVariance;
    j["defenseStackSeeds"] = d.defenseStackSeeds;
    j["mercDailyRefillFraction"] = d.mercDailyRefillFraction;
}

const SettlementDataSO* SettlementDataSO::Load(const std::string& name) {
    return AssetCache<SettlementDataSO>::Get(name);
}

}  // namespace vask::SettlementData
