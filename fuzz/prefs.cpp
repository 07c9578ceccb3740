// Fuzzes the preference store's reading of "prefs.json": every getter, a write and a save over
// whatever the file held, and a second read of what was saved.
#include "fuzz/FuzzSupport.h"

namespace {
vask::fuzz::Sandbox* sandbox = nullptr;

void ReadBack() {
    using vask::Prefs;
    for (const char* key : {"ClearDataInProgress", "FirstLaunch", "MasterVolume", "Locale", ""}) {
        Prefs::HasKey(key);
        Prefs::GetInt(key, 1);
        Prefs::GetFloat(key, 0.5f);
        Prefs::GetString(key, "none");
    }
}
}  // namespace

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    return 0;
}

VASK_FUZZ_INPUT {
    using vask::Prefs;
    sandbox->Clear();
    sandbox->Write(Prefs::FileName, data, size);
    Prefs::Reload();
    ReadBack();
    Prefs::SetInt("FirstLaunch", 0);
    Prefs::SetString("Locale", "en");
    Prefs::DeleteKey("MasterVolume");
    Prefs::Save();
    Prefs::Reload();
    ReadBack();
    return 0;
}
