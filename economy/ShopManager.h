// The shop's daily clock and its shared texts. Once a day, at a fixed time of day in UTC (utcOff,
// from the shop's record "Shop/ShopManager"), it saves the restock boundary to
// "/shop_last_refresh.json" and raises OnRestockTimePassed, which frees offers whose purchase limit
// was reached. At start it restocks once when the last saved boundary is older than the latest one,
// however many days were missed; then every per-second pass checks the next boundary and handles
// at most one, so a clock that jumped days ahead restocks once per pass until it has caught up.
// Times are UTC ticks of 100 ns since 0001-01-01.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/IService.h"
#include "core/Timer.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/assets/Record.h"
#include "engine/locale/LocalizedString.h"
#include "engine/scene/Component.h"

namespace vask {

struct ShopOfferSO;

class ShopManager : public Component, public IService, public IPerSecondUpdatable {
public:
    static constexpr const char* LastRefreshKey = "Shop_LastRefreshUtcTicks";  // the old preference
    static constexpr const char* LastRefreshFile = "/shop_last_refresh.json";
    static constexpr const char* RecordName = "Shop/ShopManager";
    static constexpr int64_t TicksPerDay = 86'400 * WallClock::TicksPerSecond;

    // The last restock boundary, as plain UTC ticks.
    struct ShopLastRefreshSave {
        int64_t ticks = 0;
    };

    // Scene settings (the shop's record gives them).
    int64_t utcOff = 0;  // restock time of day in UTC; only its hours, minutes and seconds count
    LocalizedString claimLocalizedString{"Main UI", "Shop_Claim"};
    LocalizedString lockedLocalizedString{"Main UI", "Shop_Locked"};
    LocalizedString adLoadingLocalizedString{"Main UI", "Shop_AdLoading"};

    // Reads utcOff and the three texts from the packaged record; false (defaults kept) without one.
    bool ApplyRecord(const std::string& name = RecordName);

    TimeSpan RefreshTimeOfDayUtc() const;
    // Until the next restock; zero or negative between a boundary and the pass that handles it.
    TimeSpan TimeUntilNextRefresh() const;
    int64_t nextRefreshUtc() const { return _nextRefreshUtc; }

    // The texts of buy buttons: free, locked, and an advertisement price with no ad ready.
    std::string ClaimText() const;
    std::string LockedText() const;
    std::string AdLoadingText() const;

    // Logs the completed purchase; nothing for a null offer.
    void OnInGamePurchaseMade(const ShopOfferSO* offerData);

    // The restock's steps.
    void InitializeRefreshSchedule();
    int64_t GetLastRefreshBoundaryUtc(int64_t nowUtc) const;
    void DoRefresh(int64_t boundaryUtc);
    // The saved boundary, taking over the old preference; 0 (never) when there is none.
    static int64_t LoadLastRefreshUtc();
    static void SaveLastRefreshUtc(int64_t utc);

    void ManagedPerSecondUpdate() override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    int64_t _nextRefreshUtc = 0;  // the minimum date until started
    bool _observing = false;
};
VASK_RECORD(ShopManager::ShopLastRefreshSave, ticks)

}  // namespace vask
