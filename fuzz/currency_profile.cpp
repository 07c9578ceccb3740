// Fuzzes the profile's currency cache ("/currency_global_cache.json") and the root file from
// before worlds existed ("/currency_cache.json"), which is split into the profile and world files.
#include "fuzz/CurrencyCacheFuzz.h"

namespace {
vask::fuzz::CurrencyCacheFuzz* fuzz = nullptr;
}

VASK_FUZZ_SETUP {
    static vask::fuzz::CurrencyCacheFuzz instance;
    fuzz = &instance;
    return 0;
}

VASK_FUZZ_INPUT {
    fuzz->Run(vask::GameManager::ProfileCurrencyCacheFile, data, size);
    fuzz->Run(vask::GameManager::LegacyCurrencyCacheFile, data, size);
    return 0;
}
