// The profile's start values: the gems and energy a new player begins with, and the energy cap.
// Packaged as "ProfileStartConfig"; a scene may hand the campaign manager its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/assets/Record.h"

namespace vask {

struct ProfileStartConfigSO {
    static constexpr const char* PackagedName = "ProfileStartConfig";
    static constexpr int FallbackEnergy = 7;

    int64_t startingGem = 0;
    int startingEnergy = FallbackEnergy;
    int maxEnergy = FallbackEnergy;

    std::string assetName;

    int64_t StartingGem() const { return startingGem; }
    // A value of 0 or less would leave a new player unable to attack, so it reads as the fallback.
    int StartingEnergy() const { return startingEnergy > 0 ? startingEnergy : FallbackEnergy; }
    int MaxEnergy() const { return maxEnergy > 0 ? maxEnergy : FallbackEnergy; }

    static std::optional<ProfileStartConfigSO> FromJson(const Json& j, const std::string& name);
    // The packaged record, loaded once; nullptr when it is missing.
    static const ProfileStartConfigSO* Load(const std::string& name);
};

}  // namespace vask
