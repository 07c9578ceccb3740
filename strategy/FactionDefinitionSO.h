// The look of one faction in the diplomacy panel: its name, title and description (each a plain text
// with an optional localised reference in front of it), an optional colour and an optional portrait.
// Records live in the packaged folder "factions"; a faction without one uses the panel's built-in texts.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "campaign/OwnerType.h"
#include "core/JsonDataService.h"
#include "engine/locale/LocalizedString.h"
#include "engine/math/Math.h"
#include "engine/render/Sprite.h"

namespace vask {

struct FactionDefinitionSO {
    static constexpr const char* Folder = "factions";

    std::string assetName;
    Relationships::OwnerType faction = Relationships::OwnerType::None;
    std::string displayName, title, description;
    LocalizedString localizedDisplayName, localizedTitle, localizedDescription;
    std::string portraitSprite;  // a sprite name; none when empty
    Color colorOverride{0, 0, 0, 0};

    // The localised text when its reference is set and gives a text; else the plain text trimmed,
    // and for a blank one the faction's member name, "Faction" or the generic description.
    std::string DisplayName() const;
    std::string Title() const;
    std::string Description() const;
    bool HasColorOverride() const { return colorOverride.a > 0.001f; }
    Color ColorOverride() const { return colorOverride; }
    // The reference's text in the selected language; the fallback when it is unset, blank or unreadable.
    static std::string GetLocalizedOrFallback(const LocalizedString& localized, const std::string& fallback);
    std::shared_ptr<Sprite> Portrait() const;

    // A record with a faction other than None; nullopt (logged, naming the record) otherwise.
    static std::optional<FactionDefinitionSO> FromJson(const Json& j, const std::string& name);
    // Every record of the folder by faction, in folder order; a later record of a faction replaces
    // an earlier one.
    static std::map<Relationships::OwnerType, const FactionDefinitionSO*> LoadAll();
};

}  // namespace vask
