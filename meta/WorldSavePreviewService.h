// What a world card shows of a world's save without loading the world: whether it has a save, its
// coins and the size of the player's army, read straight from the world's files. The world
// "default" falls back to its old root files when it has no world folder yet.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "campaign/GarrisonUnit.h"
#include "core/JsonDataService.h"
#include "engine/assets/Record.h"

namespace vask {

struct WorldDefinitionRuntime;

struct WorldSavePreview {
    bool hasSave = false;
    int64_t coins = 0;
    int32_t playerArmy = 0;
};

// The part of a world's "currency_cache.json" the preview reads; other members are ignored.
struct CurrencyPreviewSave {
    std::map<std::string, int64_t> balances;
};
VASK_RECORD(CurrencyPreviewSave, balances)

class WorldSavePreviewService {
public:
    static JsonDataService& DataService();

    static WorldSavePreview Read(const WorldDefinitionRuntime* world);

    // The named files that exist, in order; blank names are skipped.
    template <class Names>
    static bool HasAnySaveFile(const std::string& relativeDirectory, const Names& fileNames) {
        for (const auto& name : fileNames)
            if (!std::string(name).empty() && ExistsRelative(CombineRelative(relativeDirectory, name))) return true;
        return false;
    }
    // balances["COIN"] of a currency file; 0 without the file, the member or the entry.
    static int64_t ReadCoins(const std::string& relativePath);
    // The sum of the "Player" garrison's unit counts (negative ones skipped); 0 without it.
    static int32_t ReadPlayerArmy(const std::string& relativePath);
    // name alone for a blank folder, else folder (without trailing separators) + "/" + name.
    static std::string CombineRelative(const std::string& relativeDirectory, const std::string& fileName);

private:
    static bool ExistsRelative(const std::string& relativePath);
    static std::optional<GarrisonSave> ReadPlayerGarrison(const std::string& relativePath);
};

}  // namespace vask
