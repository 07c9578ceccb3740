// Fuzzes the reading of "settlements.json" in all its shapes: as the default world's file (with
// its rewrite as the current version) and as the root file from before worlds existed.
//
// The registry holds the first few packaged settlements, read once. Each is read and written the
// same way, and a load and its save take time in step with their number: with all of them the
// program would try only a few inputs a second. The file's other settlements are unknown ids to it,
// which the loader must handle too.
#include "campaign/SettlementsData.h"
#include "engine/assets/Assets.h"
#include "fuzz/FuzzSupport.h"

namespace {
vask::fuzz::Sandbox* sandbox = nullptr;
std::shared_ptr<vask::SettlementData::SettlementsData> packaged;

// A fresh registry reads the file; its load ends in a save of what it read, as the game's does.
void Load() {
    using vask::SettlementData::SettlementsData;
    SettlementsData::SetCurrent(packaged.get());
    if (SettlementsData* registry = SettlementsData::Current()) registry->TotalSettlementCount();
}
}  // namespace

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    static vask::fuzz::PackagedFolder folder(box);
    constexpr size_t Settlements = 4;
    std::optional<vask::Json> all = vask::Assets::LoadJson(vask::SettlementData::SettlementsData::RecordName);
    vask::Json few = vask::Json::object();
    few["_defaultSettlements"] = vask::Json::array();
    if (all && all->is_object() && all->contains("_defaultSettlements"))
        for (const vask::Json& name : (*all)["_defaultSettlements"])
            if (few["_defaultSettlements"].size() < Settlements) few["_defaultSettlements"].push_back(name);
    vask::Files::WriteText(vask::Assets::PathOf("Fuzzed/SettlementsData", ".json"), few.dump());
    packaged = vask::SettlementData::SettlementsData::LoadPackaged("Fuzzed/SettlementsData");
    if (!packaged) std::abort();  // the packaged data is not there to fuzz against
    return 0;
}

VASK_FUZZ_INPUT {
    using vask::SettlementData::SettlementsData;
    sandbox->Clear();
    sandbox->Write(SettlementsData::GetDefaultWorldSaveFile(), data, size);
    Load();
    sandbox->Clear();
    sandbox->Write(SettlementsData::LegacySaveFile, data, size);
    Load();
    return 0;
}
