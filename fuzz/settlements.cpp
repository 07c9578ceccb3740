// Fuzzes the reading of "settlements.json" in all its shapes: as the default world's file (with
// its rewrite as the current version) and as the root file from before worlds existed.
#include "campaign/SettlementsData.h"
#include "fuzz/FuzzSupport.h"

namespace {
vask::fuzz::Sandbox* sandbox = nullptr;
std::shared_ptr<vask::SettlementData::SettlementsData> packaged;

void LoadAndSave() {
    using vask::SettlementData::SettlementsData;
    SettlementsData::SetCurrent(packaged.get());  // a fresh registry that reads the file
    SettlementsData* registry = SettlementsData::Current();
    if (!registry) return;
    registry->TotalSettlementCount();
    registry->SaveState();
}
}  // namespace

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    packaged = vask::SettlementData::SettlementsData::LoadPackaged();
    return 0;
}

VASK_FUZZ_INPUT {
    using vask::SettlementData::SettlementsData;
    sandbox->Clear();
    sandbox->Write(SettlementsData::GetDefaultWorldSaveFile(), data, size);
    LoadAndSave();
    sandbox->Clear();
    sandbox->Write(SettlementsData::LegacySaveFile, data, size);
    LoadAndSave();
    return 0;
}
