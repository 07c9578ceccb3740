// The currencies: which save each id belongs to (the profile, one world, or none), and their display
// records with icon and tint ("Currencies/Currency_" + id).
//
//   CurrencyIds::GetScope("COIN")   -> CurrencyScope::WorldLocal
//   CurrencyIds::GetColor("GEM")    -> the gem record's tint, white without a record
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/Record.h"
#include "engine/math/Math.h"

namespace vask {

// Saved as its integer.
enum class CurrencyScope : int { NotPersisted = 0, ProfileGlobal = 1, WorldLocal = 2 };

// The display record of one currency.
struct CurrencySO {
    std::string currencyId;               // authored with the record; the game reads neither text
    std::string currencyTextSpriteName;
    std::string currencySprite;           // the icon's sprite name, e.g. "Sprites/Icons/IconCoin"
    Color currencyColor = Color::White();

    std::string assetName;

    static std::optional<CurrencySO> FromJson(const Json& j, const std::string& name);
};

class CurrencyIds {
public:
    static constexpr const char* Coin = "COIN";
    static constexpr const char* Food = "FOOD";
    static constexpr const char* Xp = "XP";
    static constexpr const char* Gem = "GEM";
    static constexpr const char* Energy = "ENERGY";
    // Pseudo ids of price lists and offers; never saved.
    static constexpr const char* None = "NONE";
    static constexpr const char* Other = "OTHER";
    static constexpr const char* RewardedAd = "REWARDED_AD";

    static constexpr const char* RecordPrefix = "Currencies/Currency_";

    // Unlisted ids count as profile-global, with one warning per id and run.
    static CurrencyScope GetScope(std::string_view currencyId);
    // The record, cached once found; a miss warns at every lookup and is tried again next time.
    static const CurrencySO* GetCurrency(const std::string& currencyId);
    // The icon's sprite name; empty without a record.
    static std::string GetSprite(const std::string& currencyId);
    // The tint; white without a record.
    static Color GetColor(const std::string& currencyId);
    // The tint as "RRGGBB" (price tags colour their text with it).
    static std::string GetColorHex(const std::string& currencyId);
    // Any colour as "RRGGBB": each channel times 255, rounded half to even.
    static std::string ColorHex(Color color);
    // The icon's name inside rich text (<sprite name="IconCoin">): the last part of the sprite
    // name. Empty without a record or icon.
    static std::string GetTextSpriteName(const std::string& currencyId);

    // Forgets the cached records and the reported ids (tests that swap the packaged data).
    static void ClearCaches();
};

}  // namespace vask
