// Fuzzes the default world's currency cache ("worlds/default/currency_cache.json"), with its day
// clock and seeded flag.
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
    fuzz->Run(vask::GameManager::GetDefaultWorldCurrencyCacheFile(), data, size);
    return 0;
}
