// An authored world (a map variant with its own saves) and its run-time copy, which derives the
// world's id, save folder and map picture path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "campaign/WorldSettlementLayoutSO.h"
#include "engine/assets/Record.h"
#include "engine/locale/LocalizedString.h"
#include "engine/math/Math.h"

namespace vask {

struct WorldDefinitionRuntime;

// The folder that holds every packaged world definition.
inline constexpr const char* WorldDefinitionsFolder = "worlds";

struct WorldDefinitionSO {
    std::string worldId = "default";
    std::string displayName = "World";
    std::string description;
    LocalizedString localizedDisplayName;  // preferred over the plain texts when they yield a text
    LocalizedString localizedDescription;
    int sortOrder = 0;                        // world cards sort by this, then by displayName
    std::string mapFileName = "world_map";
    std::string previewSprite;                // sprite name of the world's card
    const WorldSettlementLayoutSO* settlementLayout = nullptr;
    std::string settlementLayoutName;         // the layout's record name, as the file names it
    Vector3 playerSpawnPosition;
    // The world's start resources and army, by record name; the campaign manager resolves it.
    std::string worldStartConfig;
    bool unlockedByDefault = true;
    int gemUnlockCost = 0;
    bool rewardedAdUnlockEnabled = false;

    std::string assetName;

    WorldDefinitionRuntime ToRuntime() const;

    static std::optional<WorldDefinitionSO> FromJson(const Json& j, const std::string& name);
    static const WorldDefinitionSO* Load(const std::string& name);
    // The definition when a world can be played from it: it loads and names a settlement layout
    // that places at least one readable settlement. Else nullptr, with the reason in `problem`
    // (a world without settlements would save the player's settlements over with nothing).
    static const WorldDefinitionSO* LoadPlayable(const std::string& name, std::string& problem);
    // Every definition packaged in the folder "worlds", in record-name order.
    static std::vector<const WorldDefinitionSO*> LoadAll();
};

struct WorldDefinitionRuntime {
    std::string worldId;
    std::string displayName;
    std::string description;
    LocalizedString localizedDisplayName;
    LocalizedString localizedDescription;
    int sortOrder = 0;
    std::string mapFileName = "world_map";
    std::string previewSprite;
    const WorldSettlementLayoutSO* settlementLayout = nullptr;  // shared with the definition
    Vector3 playerSpawnPosition;
    std::string worldStartConfig;
    bool unlockedByDefault = true;
    int gemUnlockCost = 0;
    bool rewardedAdUnlockEnabled = false;

    // "default" for a blank id, else the normalised id. An id made only of dots gives the empty id,
    // which no world switch accepts, so a save folder never leaves "worlds/".
    std::string WorldId() const;
    // "worlds/" + WorldId.
    std::string SaveRelativePath() const;
    // "worlds/" + WorldId + "/" + the trimmed map file name ("world_map" when blank) without a
    // final ".png" in any letter case.
    std::string MapResourcePath() const;
    std::string GetDisplayName() const;
    std::string GetDescription() const;

    // The localised text when the reference yields a non-empty one, else the fallback.
    static std::string GetLocalizedOrFallback(const LocalizedString& localizedString, const std::string& fallback);
};

}  // namespace vask
