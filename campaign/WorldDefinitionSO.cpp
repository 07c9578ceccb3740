// World definitions: reading them, the run-time copy and its derived paths.
#include "campaign/WorldDefinitionSO.h"

#include "engine/platform/Strings.h"

#include "campaign/AssetCache.h"
#include "campaign/LocalizedStringJson.h"
#include "campaign/SettlementIds.h"

namespace vask {

namespace {
// Reads world definitions, decides whether one can be played, and derives the shown texts, save
// folder and map path from a run-time copy. FromJson resolves the settlement layout at once but
// also keeps its name, which lets LoadPlayable tell a world that names no layout from one whose
// layout failed to load. ToRuntime then fills a WorldDefinitionRuntime, whose WorldId feeds both
// the save folder and the map path, so the two share one id.
bool EndsWithPngIgnoringCase(const std::string& s) {
    // Without this test the subtraction below would wrap around for short names and substr would
    // throw.
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}
}  // namespace

// Copies member by member, so a new field reaches the run-time world only when it is added here
// too. The record name and the layout's name are not carried over.
WorldDefinitionRuntime WorldDefinitionSO::ToRuntime() const {
    WorldDefinitionRuntime r;
    r.worldId = worldId;
    r.displayName = displayName;
    r.description = description;
    r.localizedDisplayName = localizedDisplayName;
    r.localizedDescription = localizedDescription;
    r.sortOrder = sortOrder;
    r.mapFileName = mapFileName;
    r.previewSprite = previewSprite;
    // Only the pointer is copied, so the run-time world refers to the same layout as the
    // definition.
    r.settlementLayout = settlementLayout;
    r.playerSpawnPosition = playerSpawnPosition;
    r.worldStartConfig = worldStartConfig;
    r.unlockedByDefault = unlockedByDefault;
    r.gemUnlockCost = gemUnlockCost;
    r.rewardedAdUnlockEnabled = rewardedAdUnlockEnabled;
    return r;
}

std::optional<WorldDefinitionSO> WorldDefinitionSO::FromJson(const Json& j, const std::string& name) {
    WorldDefinitionSO w;
    w.assetName = name;
    record_detail::ReadMember(j, "worldId", w.worldId);
    record_detail::ReadMember(j, "displayName", w.displayName);
    record_detail::ReadMember(j, "description", w.description);
    ReadLocalizedStringMember(j, "localizedDisplayName", w.localizedDisplayName);
    ReadLocalizedStringMember(j, "localizedDescription", w.localizedDescription);
    record_detail::ReadMember(j, "sortOrder", w.sortOrder);
    record_detail::ReadMember(j, "mapFileName", w.mapFileName);
    record_detail::ReadMember(j, "previewSprite", w.previewSprite);
    record_detail::ReadMember(j, "settlementLayout", w.settlementLayoutName);
    record_detail::ReadMember(j, "playerSpawnPosition", w.playerSpawnPosition);
    record_detail::ReadMember(j, "worldStartConfig", w.worldStartConfig);
    record_detail::ReadMember(j, "unlockedByDefault", w.unlockedByDefault);
    record_detail::ReadMember(j, "gemUnlockCost", w.gemUnlockCost);
    record_detail::ReadMember(j, "rewardedAdUnlockEnabled", w.rewardedAdUnlockEnabled);
    // A layout that cannot be loaded does not reject the world here; the pointer stays null and
    // LoadPlayable reports it.
    if (!w.settlementLayoutName.empty()) w.settlementLayout = WorldSettlementLayoutSO::Load(w.settlementLayoutName);
    return w;
}

const WorldDefinitionSO* WorldDefinitionSO::Load(const std::string& name) { return AssetCache<WorldDefinitionSO>::Get(name); }

// Returns the world only when it has a layout with at least one settlement definition; otherwise
// gives nullptr and the reason in `problem`, which is not touched on success.
const WorldDefinitionSO* WorldDefinitionSO::LoadPlayable(const std::string& name, std::string& problem) {
    const WorldDefinitionSO* world = Load(name);
    if (!world) {
        problem = "the world definition \"" + name + "\" is missing or unreadable";
        return nullptr;
    }
    // This comes before the pointer test so that a blank name is reported as no layout named, not
    // as a layout that is missing.
    if (Trim(world->settlementLayoutName).empty()) {
        problem = "the world definition \"" + name + "\" names no settlement layout";
        return nullptr;
    }
    if (!world->settlementLayout) {
        problem = "the settlement layout \"" + world->settlementLayoutName + "\" of the world \"" + name +
                  "\" is missing or unreadable";
        return nullptr;
    }
    if (world->settlementLayout->GetSettlementDefinitions().empty()) {
        problem = "the settlement layout \"" + world->settlementLayoutName + "\" of the world \"" + name +
                  "\" places no readable settlement";
        return nullptr;
    }
    return world;
}

// Worlds that fail to load are left out. The result follows the order of Assets::List, not
// sortOrder, and has not passed the checks of LoadPlayable, so a world without a usable layout can
// be in it.
std::vector<const WorldDefinitionSO*> WorldDefinitionSO::LoadAll() {
    std::vector<const WorldDefinitionSO*> worlds;
    for (const std::string& name : Assets::List(WorldDefinitionsFolder))
        if (const WorldDefinitionSO* w = Load(name)) worlds.push_back(w);
    return worlds;
}

std::string WorldDefinitionRuntime::WorldId() const {
    if (Trim(worldId).empty()) return "default";
    std::string id = SettlementData::SettlementIds::Normalize(worldId);
    // An id of nothing but dots would name a folder relative to "worlds/", as ".." names its
    // parent, so it gives an empty string. An id that is empty after Normalize ends here too.
    if (id.find_first_not_of('.') == std::string::npos) return {};
    return id;
}

std::string WorldDefinitionRuntime::SaveRelativePath() const { return "worlds/" + WorldId(); }

std::string WorldDefinitionRuntime::MapResourcePath() const {
    std::string name = Trim(mapFileName);
    if (name.empty()) name = "world_map";
    // The extension is cut in any letter case, so "Desert.PNG" in the world "default" gives
    // "worlds/default/Desert". Only one is removed: "a.png.png" keeps "a.png".
    if (EndsWithPngIgnoringCase(name)) name.resize(name.size() - 4);
    return "worlds/" + WorldId() + "/" + name;
}

std::string WorldDefinitionRuntime::GetLocalizedOrFallback(const LocalizedString& localizedString,
                                                           const std::string& fallback) {
    // Only an empty localised text leads to the fallback, which is returned as it is, even when
    // empty.
    if (std::string text = localizedString.GetLocalizedString(); !text.empty()) return text;
    return fallback;
}

std::string WorldDefinitionRuntime::GetDisplayName() const {
    return GetLocalizedOrFallback(localizedDisplayName, displayName);
}

std::string WorldDefinitionRuntime::GetDescription() const {
    return GetLocalizedOrFallback(localizedDescription, description);
}

}  // namespace vask
