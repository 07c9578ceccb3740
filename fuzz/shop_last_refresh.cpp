// Fuzzes the reading of "shop_last_refresh.json" and of the old restock preference, and the
// restock schedule built on what they give.
#include "economy/ShopManager.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "fuzz/FuzzSupport.h"

namespace {
vask::fuzz::Sandbox* sandbox = nullptr;
}  // namespace

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    vask::Engine::Reset();
    vask::WallClock::Set(639'402'480'000'000'000LL);
    return 0;
}

VASK_FUZZ_INPUT {
    using vask::ShopManager;
    sandbox->Clear();
    sandbox->Write("shop_last_refresh.json", data, size);
    ShopManager shop;
    shop.utcOff = 4 * 3600 * vask::WallClock::TicksPerSecond;
    shop.InitializeRefreshSchedule();
    shop.TimeUntilNextRefresh();
    // The same bytes as the old preference, with no file.
    sandbox->Clear();
    vask::Prefs::SetString(ShopManager::LastRefreshKey, std::string(reinterpret_cast<const char*>(data), size));
    ShopManager::LoadLastRefreshUtc();
    return 0;
}
