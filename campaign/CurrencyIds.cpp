// The currency scope table and the lookup of the currency records.
#include "campaign/CurrencyIds.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <set>

#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {
// Sorts currency ids into save scopes by fixed comparisons, and answers icon and tint queries from
// JSON records loaded on first use. The display queries all go through GetCurrency, which keeps
// each record it finds in the map below. Scope lookups need no record and share only the set of
// ids already warned about. ClearCaches empties both stores.
std::map<std::string, std::unique_ptr<CurrencySO>, std::less<>>& CurrencyCache() {
    static std::map<std::string, std::unique_ptr<CurrencySO>, std::less<>> cache;
    return cache;
}

std::set<std::string, std::less<>>& UnknownScopeWarnings() {
    static std::set<std::string, std::less<>> reported;
    return reported;
}

// An id goes into a record name, so one that could leave the folder names no record.
bool IsSafeRecordId(std::string_view id) {
    return id.find('/') == std::string_view::npos && id.find('\\') == std::string_view::npos &&
           id.find("..") == std::string_view::npos;
}
}  // namespace

std::optional<CurrencySO> CurrencySO::FromJson(const Json& j, const std::string& name) {
    CurrencySO c;
    c.assetName = name;
    record_detail::ReadMember(j, "currencyId", c.currencyId);
    record_detail::ReadMember(j, "currencyTextSpriteName", c.currencyTextSpriteName);
    record_detail::ReadMember(j, "currencySprite", c.currencySprite);
    record_detail::ReadMember(j, "currencyColor", c.currencyColor);
    return c;
}

CurrencyScope CurrencyIds::GetScope(std::string_view id) {
    // The id is a string_view, so these comparisons are by text and not by pointer.
    if (id.empty() || id == None || id == Other || id == RewardedAd) return CurrencyScope::NotPersisted;
    if (id == Gem || id == Energy) return CurrencyScope::ProfileGlobal;
    if (id == Coin || id == Food || id == Xp) return CurrencyScope::WorldLocal;
    auto& reported = UnknownScopeWarnings();
    // The set's transparent std::less<> lets find take the string_view directly; a std::string is
    // built only for an id not yet reported.
    if (reported.find(id) == reported.end()) {
        reported.emplace(id);
        Log::Warning("Unknown currency scope for '" + std::string(id) + "'. Saving it as profile-global.");
    }
    return CurrencyScope::ProfileGlobal;
}

const CurrencySO* CurrencyIds::GetCurrency(const std::string& id) {
    if (id.empty()) return nullptr;
    auto& cache = CurrencyCache();
    if (auto it = cache.find(id); it != cache.end()) return it->second.get();
    std::string name = RecordPrefix + id;
    // The id check comes first, so an id such as "../x" is never looked up among the assets and
    // ends as an ordinary miss.
    if (IsSafeRecordId(id) && Assets::Exists(name)) {
        if (std::optional<Json> json = Assets::LoadJson(name); json && json->is_object()) {
            if (std::optional<CurrencySO> record = CurrencySO::FromJson(*json, name)) {
                // The cache owns the record through a unique_ptr, and later insertions do not move
                // it, so the returned pointer stays valid until ClearCaches.
                auto [it, added] = cache.emplace(id, std::make_unique<CurrencySO>(std::move(*record)));
                return it->second.get();
            }
        }
    }
    Log::Warning("CurrencySO not found at Resources/" + name);
    return nullptr;
}

std::string CurrencyIds::GetSprite(const std::string& id) {
    const CurrencySO* c = GetCurrency(id);
    return c ? c->currencySprite : std::string();
}

Color CurrencyIds::GetColor(const std::string& id) {
    const CurrencySO* c = GetCurrency(id);
    return c ? c->currencyColor : Color::White();
}

std::string CurrencyIds::GetColorHex(const std::string& id) { return ColorHex(GetColor(id)); }

std::string CurrencyIds::ColorHex(Color c) {
    // Clamping first keeps each channel within two hex digits: 1.5 becomes 255 (FF), and 0.5 gives
    // 127.5, which rounds to 128 (80). Alpha is not written.
    auto byte = [](float v) { return Mathf::RoundToInt(Mathf::Clamp01(v) * 255.0f); };
    return fmt::format("{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

std::string CurrencyIds::GetTextSpriteName(const std::string& id) {
    const CurrencySO* c = GetCurrency(id);
    if (!c || c->currencySprite.empty()) return {};
    const std::string& sprite = c->currencySprite;
    // For "Sprites/Icons/IconCoin" the last separator is at index 13, so the text from 14 on,
    // "IconCoin", is returned. A name without a separator is returned whole.
    size_t slash = sprite.find_last_of("/\\");
    return slash == std::string::npos ? sprite : sprite.substr(slash + 1);
}

// Destroys the records, so pointers from GetCurrency must not be used afterwards.
void CurrencyIds::ClearCaches() {
    CurrencyCache().clear();
    UnknownScopeWarnings().clear();
}

}  // namespace vask
