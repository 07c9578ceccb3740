// Save previews of the world cards.
#include "meta/WorldSavePreviewService.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "campaign/WorldDefinitionSO.h"
#include "core/WorldSaveContext.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/SaveJson.h"
#include "meta/WorldLocalSaveRegistry.h"

namespace vask {

namespace {
// The empty string counts as blank too, since the search finds no character at all.
bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

JsonDataService& WorldSavePreviewService::DataService() {
    static JsonDataService service;
    return service;
}

// A blank folder must give the bare name, without a leading separator, so that the root files of
// "default" can be looked up with "". Otherwise "worlds/a/" and "garrisons.json" give
// "worlds/a/garrisons.json".
std::string WorldSavePreviewService::CombineRelative(const std::string& relativeDirectory, const std::string& fileName) {
    if (IsBlank(relativeDirectory)) return fileName;
    std::string dir = relativeDirectory;
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir + "/" + fileName;
}

bool WorldSavePreviewService::ExistsRelative(const std::string& relativePath) {
    return Files::Exists(Files::Join(Files::DataFolder(), relativePath));
}

// Any one listed file makes a save, so hasSave can be true while coins and army are both 0. A null
// world gives the empty preview.
WorldSavePreview WorldSavePreviewService::Read(const WorldDefinitionRuntime* world) {
    WorldSavePreview preview;
    if (!world) return preview;
    const std::string id = world->WorldId();
    const std::string dir = "worlds/" + id;
    preview.hasSave = HasAnySaveFile(dir, WorldLocalSaveRegistry::SaveFileNames);
    std::string coinFile = CombineRelative(dir, "currency_cache.json");
    std::string armyFile = CombineRelative(dir, "garrisons.json");
    // The old root files count only while the world's folder holds none of the listed files. A
    // single file there is enough to ignore the root, even if coins or garrisons exist only at the
    // root.
    if (!preview.hasSave && id == WorldSaveContext::DefaultWorldId) {
        // Saves from before worlds had folders kept "default" at the data folder's root.
        preview.hasSave = HasAnySaveFile("", WorldLocalSaveRegistry::LegacyDefaultWorldSaveFileNames);
        // Both paths move together, so coins and army are never mixed from the two places.
        if (preview.hasSave) {
            coinFile = "currency_cache.json";
            armyFile = "garrisons.json";
        }
    }
    preview.coins = ReadCoins(coinFile);
    preview.playerArmy = ReadPlayerArmy(armyFile);
    return preview;
}

int64_t WorldSavePreviewService::ReadCoins(const std::string& relativePath) {
    if (!ExistsRelative(relativePath)) return 0;
    try {
        std::optional<CurrencyPreviewSave> save = DataService().LoadData<CurrencyPreviewSave>(relativePath, false);
        if (!save) return 0;
        auto it = save->balances.find("COIN");
        return it == save->balances.end() ? 0 : it->second;
    } catch (const std::exception& e) {
        // A file that cannot be read costs the card its number, not the whole refresh: the
        // exception ends here and the count is 0.
        Log::Warning("WorldSavePreviewService: Failed to read coins from '" + relativePath + "'. " + e.what());
        return 0;
    }
}

int32_t WorldSavePreviewService::ReadPlayerArmy(const std::string& relativePath) {
    if (!ExistsRelative(relativePath)) return 0;
    try {
        std::optional<GarrisonSave> player = ReadPlayerGarrison(relativePath);
        if (!player || !player->garrisonUnitsSave) return 0;
        // Summed in 64 bits and capped on return: two units of 2,000,000,000 make 4,000,000,000,
        // which is returned as 2,147,483,647 instead of overflowing.
        int64_t army = 0;
        for (const GarrisonUnitSave& unit : *player->garrisonUnitsSave)
            if (unit.unitCount > 0) army += unit.unitCount;
        return static_cast<int32_t>(std::min<int64_t>(army, INT32_MAX));
    } catch (const std::exception& e) {
        Log::Warning("WorldSavePreviewService: Failed to read player army from '" + relativePath + "'. " + e.what());
        return 0;
    }
}

// Gives nothing when the file is missing or blank, the table is unreadable, or it has no "Player"
// object. Exceptions from the conversion are left to ReadPlayerArmy, which catches them.
std::optional<GarrisonSave> WorldSavePreviewService::ReadPlayerGarrison(const std::string& relativePath) {
    // A world's table holds every garrison of the map, and each card reads it at every refresh:
    // only the player's entry is built, the rest is skipped as it is read.
    std::optional<std::string> text = Files::ReadText(Files::Join(Files::DataFolder(), relativePath));
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    using Plain = nlohmann::json;
    // Refusing a container only drops it while parsing goes on, so the flag is what tells a table
    // cut short from a complete one.
    bool tooDeep = false;
    Plain::parser_callback_t onlyPlayer = [&tooDeep](int depth, Plain::parse_event_t event, Plain& parsed) {
        // Depth 1 holds the keys of the outermost object, so other garrisons are dropped there
        // with their values. The fields inside the player's entry lie deeper and fall through to
        // the final true.
        if (depth == 1 && event == Plain::parse_event_t::key) return parsed == "Player";
        if ((event == Plain::parse_event_t::object_start || event == Plain::parse_event_t::array_start) &&
            depth >= MaxSaveNestingDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    // The last argument turns parse exceptions off: broken text yields a discarded value, which
    // the next test catches.
    Plain table = Plain::parse(*text, onlyPlayer, false);
    if (table.is_discarded() || tooDeep || !table.is_object()) {
        // Not a table the game can read: the store says why and keeps the file aside, as it would
        // when the world loads.
        DataLoadStatus status = DataLoadStatus::NoFile;
        std::optional<Json> json = DataService().LoadJson(relativePath, false, &status);
        // Text that is valid JSON but, say, an array loads without complaint, so it has to be set
        // aside explicitly here.
        if (json && !json->is_object())
            DataService().KeepUnreadableAside(relativePath, "the garrison table is a JSON " +
                                                                std::string(json->type_name()) + ", not an object");
        return std::nullopt;
    }
    auto player = table.find("Player");
    if (player == table.end() || !player->is_object()) return std::nullopt;
    return Json(*player).get<GarrisonSave>();
}

}  // namespace vask
