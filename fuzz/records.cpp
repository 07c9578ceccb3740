// Fuzzes the packaged-record loader: the input is a record file in a packaged data folder (whose
// other records are the real ones, so names inside it resolve), loaded as each kind of record the
// game reads. A damaged record must give a log line and defaults, never a crash.
#include <string>

#include "battle/BattleNPCData.h"
#include "campaign/CurrencyIds.h"
#include "campaign/ProfileStartConfigSO.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementDataSO.h"
#include "campaign/UnitClassSO.h"
#include "campaign/UnitStatSO.h"
#include "campaign/WorldDefinitionSO.h"
#include "campaign/WorldSettlementLayoutSO.h"
#include "campaign/WorldStartConfigSO.h"
#include "core/VaskGameAudio.h"
#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/input/InputActions.h"
#include "engine/locale/Localization.h"
#include "fuzz/FuzzSupport.h"

namespace {
constexpr const char* RecordName = "Fuzzed/Record";
vask::fuzz::Sandbox* sandbox = nullptr;

template <class T>
void AsRecord() {
    vask::Assets::LoadRecord<T>(RecordName);
}

template <class T>
void AsDefinition(const vask::Json& json) {
    T::FromJson(json, RecordName);
}
}  // namespace

VASK_FUZZ_SETUP {
    static vask::fuzz::Sandbox box;
    sandbox = &box;
    static vask::fuzz::PackagedFolder packaged(box);  // the real records, plus the fuzzed one
    return 0;
}

VASK_FUZZ_INPUT {
    {
        std::string path = vask::Assets::PathOf(RecordName);
        vask::Files::WriteText(path, std::string_view(reinterpret_cast<const char*>(data), size));
    }
    AsRecord<vask::InputActionsRecord>();
    AsRecord<vask::SoundCatalogue>();
    AsRecord<vask::GameAudioSounds>();
    AsRecord<vask::LocaleSettings>();
    AsRecord<vask::NPCData::BattleNPCData>();
    if (auto actions = vask::InputActionAsset::Load(RecordName)) actions->Enable();

    std::optional<vask::Json> json = vask::Assets::LoadJson(RecordName);
    if (!json) return 0;
    AsDefinition<vask::UnitStatSO>(*json);
    AsDefinition<vask::UnitClassSO>(*json);
    AsDefinition<vask::SettlementData::SettlementDataSO>(*json);
    AsDefinition<vask::WorldDefinitionSO>(*json);
    AsDefinition<vask::WorldSettlementLayoutSO>(*json);
    AsDefinition<vask::ProfileStartConfigSO>(*json);
    AsDefinition<vask::WorldStartConfigSO>(*json);
    AsDefinition<vask::CurrencySO>(*json);
    AsDefinition<vask::Relationships::RelationShipData>(*json);
    return 0;
}
