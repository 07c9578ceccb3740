// Faction look records: read from "factions", one per faction.
#include "strategy/FactionDefinitionSO.h"

#include "campaign/AssetCache.h"
#include "campaign/LocalizedStringJson.h"
#include "engine/assets/Record.h"
#include "engine/platform/Strings.h"
#include "engine/render/SpriteRegistry.h"

namespace vask {

using Relationships::OwnerType;

namespace {
// Takes the faction either as a member name, compared exactly and case included, or as a whole
// number that is a defined member. A missing key, an unknown name, an undefined number or a value
// of another type gives nullopt. None can come out of here as a value, so FromJson tests for it
// separately.
std::optional<OwnerType> ReadFaction(const Json& j) {
    auto it = j.find("faction");
    if (it == j.end()) return std::nullopt;
    if (it->is_string()) {
        for (OwnerType o : Relationships::AllOwnerTypes)
            if (Relationships::OwnerTypeName(o) == it->get<std::string>()) return o;
        return std::nullopt;
    }
    if (it->is_number_integer() && Relationships::IsDefinedOwnerType(it->get<int>())) return static_cast<OwnerType>(it->get<int>());
    return std::nullopt;
}
}  // namespace

std::string FactionDefinitionSO::GetLocalizedOrFallback(const LocalizedString& localized, const std::string& fallback) {
    // An unset reference skips the lookup altogether. A lookup that gives only blanks is treated
    // like an unset one, so a panel text does not turn empty while a fallback exists.
    if (localized.IsEmpty()) return fallback;
    std::string text = localized.GetLocalizedString();
    return IsBlank(text) ? fallback : text;
}

std::string FactionDefinitionSO::DisplayName() const {
    std::string plain = Trim(displayName);
    // The plain text is settled before the localised one is tried, so a displayName of two spaces
    // trims to nothing and the member name becomes the fallback.
    if (plain.empty()) plain = std::string(Relationships::OwnerTypeName(faction));
    return GetLocalizedOrFallback(localizedDisplayName, plain);
}

std::string FactionDefinitionSO::Title() const {
    std::string plain = Trim(title);
    return GetLocalizedOrFallback(localizedTitle, plain.empty() ? "Faction" : plain);
}

std::string FactionDefinitionSO::Description() const {
    std::string plain = Trim(description);
    return GetLocalizedOrFallback(localizedDescription,
                                  plain.empty() ? "A regional power competing for control of the map." : plain);
}

std::shared_ptr<Sprite> FactionDefinitionSO::Portrait() const {
    // May be null, either for a record that names no sprite or when the registry gives none, so
    // callers have to test the result.
    return portraitSprite.empty() ? nullptr : SpriteRegistry::Find(portraitSprite);
}

std::optional<FactionDefinitionSO> FactionDefinitionSO::FromJson(const Json& j, const std::string& name) {
    FactionDefinitionSO d;
    d.assetName = name;
    std::optional<OwnerType> faction = ReadFaction(j);
    // LoadAll keys its map by this value, so a record without a real faction has to stop here. It
    // is the only ground for refusing a record; the texts, colour and portrait read below do not
    // decide whether it is accepted.
    if (!faction || *faction == OwnerType::None) {
        Log::Warning("[DiplomacyUI] Faction definition {} names no faction; it is ignored.", name);
        return std::nullopt;
    }
    d.faction = *faction;
    record_detail::ReadMember(j, "displayName", d.displayName);
    record_detail::ReadMember(j, "title", d.title);
    record_detail::ReadMember(j, "description", d.description);
    ReadLocalizedStringMember(j, "localizedDisplayName", d.localizedDisplayName);
    ReadLocalizedStringMember(j, "localizedTitle", d.localizedTitle);
    ReadLocalizedStringMember(j, "localizedDescription", d.localizedDescription);
    record_detail::ReadMember(j, "colorOverride", d.colorOverride);
    record_detail::ReadMember(j, "portrait", d.portraitSprite);
    return d;
}

std::map<OwnerType, const FactionDefinitionSO*> FactionDefinitionSO::LoadAll() {
    std::map<OwnerType, const FactionDefinitionSO*> byFaction;
    for (const std::string& name : Assets::List(Folder)) {
        const FactionDefinitionSO* d = AssetCache<FactionDefinitionSO>::Get(name);
        // Assigning through the index makes a later record win; an insert would keep the earlier
        // one. The map only borrows the cache's pointers and does not own the records.
        if (d) byFaction[d->faction] = d;
    }
    return byFaction;
}

}  // namespace vask
