// Fuzzes the reading of "shop_offer_progress.json", as the profile file and as the default world's
// file: the records, the legacy carry-over into the default world, the reset's clean-up and the
// saves that follow.
#include "economy/ShopOfferProgress.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"
#include "fuzz/FuzzSupport.h"

namespace {
// Each pass of the input function starts from an emptied folder and a reset store, then loads the
// bytes, asks for and changes a few records, moves one to another id and runs the clean-up.
// Nothing carries over from the first file name to the second.
vask::fuzz::Sandbox* sandbox = nullptr;
}  // namespace

// The clock is fixed, so an input gives the same result on every run.
VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    vask::Engine::Reset();
    vask::WallClock::Set(638'000'000'000'000'000LL);
    return 0;
}

VASK_FUZZ_INPUT {
    using vask::ShopOfferProgressStorage;
    for (const char* file : {"shop_offer_progress.json", "worlds/default/shop_offer_progress.json"}) {
        sandbox->Clear();
        ShopOfferProgressStorage::ResetForTests();
        sandbox->Write(file, data, size);
        // The size check must come first, since an empty input has no data[0]. Bytes that open
        // with '{' go into the other file as well, so profile and world records exist together;
        // the first letter tells the names apart, 's' for the profile file and 'w' for the
        // world's.
        if (size > 0 && data[0] == '{') sandbox->Write(file[0] == 's' ? "worlds/default/shop_offer_progress.json"
                                                                      : "shop_offer_progress.json",
                                                       data, size);
        for (const auto& [key, record] : ShopOfferProgressStorage::EnsureWorldLoaded()) {
            (void)record;
            ShopOfferProgressStorage::IsLegacySettlementScopedProfileKey(key);
        }
        ShopOfferProgressStorage::GetPurchasesMade("gift", "");
        ShopOfferProgressStorage::GetLastPurchaseTime("gift", "main.ctr_beliza");
        ShopOfferProgressStorage::SetPurchasesMade("gift", 1, "main.ctr_beliza");
        ShopOfferProgressStorage::SetLastPurchaseTime("gift", 638'000'000'000'000'000LL, "");
        // Comes after the writes for the same source id.
        ShopOfferProgressStorage::MigrateAdditionalId("gift", "main.ctr_beliza", "main.lft_daidai");
        ShopOfferProgressStorage::DeleteLegacySettlementScopedProfileProgress();
    }
    ShopOfferProgressStorage::ResetForTests();
    return 0;
}
