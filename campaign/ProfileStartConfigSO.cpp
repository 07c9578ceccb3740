// Reading the profile start configuration.
#include "campaign/ProfileStartConfigSO.h"

#include "campaign/AssetCache.h"

namespace vask {

// Builds the start configuration from its JSON record and hands out the packaged one through the
// shared asset cache; the members start from the header's defaults, so an empty profile still
// gives usable numbers.
std::optional<ProfileStartConfigSO> ProfileStartConfigSO::FromJson(const Json& j, const std::string& name) {
    ProfileStartConfigSO c;
    c.assetName = name;
    record_detail::ReadMember(j, "startingGem", c.startingGem);
    record_detail::ReadMember(j, "startingEnergy", c.startingEnergy);
    record_detail::ReadMember(j, "maxEnergy", c.maxEnergy);
    return c;
}

const ProfileStartConfigSO* ProfileStartConfigSO::Load(const std::string& name) {
    return AssetCache<ProfileStartConfigSO>::Get(name);
}

}  // namespace vask
