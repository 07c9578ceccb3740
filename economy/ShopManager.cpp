// The shop's restock clock.
#include "economy/ShopManager.h"

#include <charconv>

#include "campaign/LocalizedStringJson.h"
#include "core/EventBusService.h"
#include "core/JsonDataService.h"
#include "core/SingletonService.h"
#include "economy/ShopOfferProgress.h"
#include "economy/ShopOffers.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Strings.h"

namespace vask {

namespace {
JsonDataService& DataService() {
    static JsonDataService store;
    return store;
}

std::string OrFallback(const LocalizedString& text, const char* fallback) {
    std::string s = text.GetLocalizedString();
    return s.empty() ? fallback : s;
}

std::optional<int64_t> ParseTicks(std::string_view text) {
    text = TrimView(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}
}  // namespace

void ShopManager::Awake() {
    SingletonService::TryRegister<ShopManager>(this);
    UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(this);
    _observing = true;
}

void ShopManager::Start() { InitializeRefreshSchedule(); }

// The loop keeps no dangling observer once the scene goes.
void ShopManager::OnDestroy() {
    if (_observing && UpdateManagerSCRIPT::Current()) UpdateManagerSCRIPT::UnregisterPerSecondUpdatableObserver(this);
    _observing = false;
    // Buy buttons still refreshing while the scene goes ask the registry for the shop's texts.
    if (SingletonService::Current() && SingletonService::Current()->Get<ShopManager>() == this)
        SingletonService::Current()->SetManager<ShopManager>(nullptr);
}

bool ShopManager::ApplyRecord(const std::string& name) {
    std::optional<Json> json = Assets::Exists(name) ? Assets::LoadJson(name) : std::nullopt;
    if (!json || !json->is_object()) {
        Log::Warning("[Shop] The shop's record {} is missing; the restock runs at midnight UTC.", name);
        return false;
    }
    record_detail::ReadMember(*json, "utcOff", utcOff);
    ReadLocalizedStringMember(*json, "claimLocalizedString", claimLocalizedString);
    ReadLocalizedStringMember(*json, "lockedLocalizedString", lockedLocalizedString);
    ReadLocalizedStringMember(*json, "adLoadingLocalizedString", adLoadingLocalizedString);
    return true;
}

TimeSpan ShopManager::RefreshTimeOfDayUtc() const { return TimeSpan(utcOff); }

TimeSpan ShopManager::TimeUntilNextRefresh() const { return TimeSpan(_nextRefreshUtc - WallClock::UtcNowTicks()); }

std::string ShopManager::ClaimText() const { return OrFallback(claimLocalizedString, "Claim"); }
std::string ShopManager::LockedText() const { return OrFallback(lockedLocalizedString, "Locked"); }
std::string ShopManager::AdLoadingText() const { return OrFallback(adLoadingLocalizedString, "Loading..."); }

void ShopManager::OnInGamePurchaseMade(const ShopOfferSO* offerData) {
    if (!offerData) return;
    Log::Info("Purchase made: " + offerData->offerName());
}

// ---- restock --------------------------------------------------------------------------------------

int64_t ShopManager::GetLastRefreshBoundaryUtc(int64_t nowUtc) const {
    // Whole hours, minutes and seconds of the time of day; the days and fractions of utcOff are dropped.
    int64_t seconds = utcOff / WallClock::TicksPerSecond % 86'400;
    if (seconds < 0) seconds += 86'400;
    int64_t candidate = nowUtc - nowUtc % TicksPerDay + seconds * WallClock::TicksPerSecond;
    return nowUtc >= candidate ? candidate : candidate - TicksPerDay;
}

void ShopManager::InitializeRefreshSchedule() {
    int64_t boundary = GetLastRefreshBoundaryUtc(WallClock::UtcNowTicks());
    if (LoadLastRefreshUtc() < boundary) DoRefresh(boundary);
    _nextRefreshUtc = boundary + TicksPerDay;
}

void ShopManager::ManagedPerSecondUpdate() {
    if (_nextRefreshUtc == 0 || WallClock::UtcNowTicks() < _nextRefreshUtc) return;
    DoRefresh(_nextRefreshUtc);
    _nextRefreshUtc += TicksPerDay;
}

void ShopManager::DoRefresh(int64_t boundaryUtc) {
    Log::Info("[Shop] Restock for {}.", WallClock::FormatIso8601(boundaryUtc));
    SaveLastRefreshUtc(boundaryUtc);
    // Every limit blocker resets its offer: one write of each progress file for the whole restock.
    ShopOfferProgressStorage::SaveBatch batch;
    if (EventBusService::OnRestockTimePassed.HasHandlers()) EventBusService::OnRestockTimePassed.Raise();
}

void ShopManager::SaveLastRefreshUtc(int64_t utc) { DataService().SaveData(LastRefreshFile, ShopLastRefreshSave{utc}, false); }

int64_t ShopManager::LoadLastRefreshUtc() {
    if (auto saved = DataService().LoadData<ShopLastRefreshSave>(LastRefreshFile, false); saved && saved->ticks >= 1)
        return saved->ticks;
    if (!Prefs::HasKey(LastRefreshKey)) return 0;
    std::optional<int64_t> ticks = ParseTicks(Prefs::GetString(LastRefreshKey));
    if (!ticks) Log::Warning("[Shop] The stored restock time is not a number; it is dropped and the shop restocks.");
    else SaveLastRefreshUtc(*ticks);
    Prefs::DeleteKey(LastRefreshKey);
    Prefs::Save();
    return ticks.value_or(0);
}

}  // namespace vask
