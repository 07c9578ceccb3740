// The strategic layer's day end and its hot parts: one day end (truces, sieges, campaigns, the five
// factions' AI with every faction due, the save) on the default world and on generated worlds of
// 150 and 500 settlements, with 0 and 5 armies under way; the AI's target choice alone (its
// controller lookups make it quadratic in settlements); the relationship cache resync; and the
// size and write time of "diplomacy.json".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementDataSO.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/GameScenes.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "map/MapManager.h"
#include "strategy/CampaignArmyService.h"
#include "strategy/DiplomacyService.h"
#include "strategy/FactionAiService.h"
#include "StrategyBenchSupport.h"
#include "strategy/BareSettlement.h"  // tests/strategy: the suites' bare settlement

namespace {

using namespace vask;
using Relationships::OwnerType;
using SettlementData::SettlementDataSO;
using SettlementData::SettlementsData;
using SettlementData::SettlementState;

using bench::DataFolder;
using bench::FrameTime;
using bench::ResetGame;
using bench::StartDefaultWorld;

GarrisonUnitPtr Warriors(int count) {
    auto u = std::make_shared<GarrisonUnit>();
    u->unitCount = count;
    u->unitClassEnum = UnitClass::Warrior;
    u->unitClass = GameManager::Current() ? GameManager::Current()->GetUnitClassSO(UnitClass::Warrior) : nullptr;
    return u;
}

// A world of the campaign manager, the registry and the map with `count` live settlements on a
// grid, owned in turn by the five factions (every tenth by the player).
struct GeneratedWorld {
    std::vector<std::unique_ptr<SettlementDataSO>> defs;
    SettlementsData record;

    void Build(int count) {
        ResetGame();
        SingletonService::Initialize();
        Files::WriteText(Files::Join(Files::DataFolder(), "worlds/default/settlement_garrison_reseed_version.json"),
                         "{\"version\":1}");
        Relationships::RelationShipData::SetCurrent(Relationships::RelationShipData::LoadPackaged());
        GameObject* gmObject = GameObject::CreateInactive("GameManager");
        gmObject->AddComponent<GameManager>();
        gmObject->SetActive(true);
        Engine::StepFrames(1, FrameTime);
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<SettlementDataSO>();
            d->settlementId = "gen.s" + std::to_string(i);
            d->ownerType = i % 10 == 9 ? OwnerType::Player : Relationships::ComputerFactions[i % 5];
            d->garrison = 10 + i % 7;
            d->baseIncome = 40 + i % 11;
            d->settlementType = SettlementData::SettlementType::Town;
            d->assetName = "Settlements/bench/" + d->settlementId;
            d->defenseStackSeeds.push_back({d->garrison, UnitClass::Warrior, -1, -1, -1, -1});
            record._defaultSettlements.push_back(d.get());
            defs.push_back(std::move(d));
        }
        SettlementsData::SetCurrent(&record);
        MapManager* map = GameObject::Create("Map")->AddComponent<MapManager>();
        for (int i = 0; i < count; ++i) {
            test::SpawnBareSettlement(*defs[i], {static_cast<float>(i % 25) * 6.0f, static_cast<float>(i / 25) * 6.0f, 0}, map);
        }
        Engine::StepFrames(2, FrameTime);
        DiplomacyService::Initialize();
        DiplomacyService::EnsureLoaded();
    }
};

// `armies` campaigns of the first factions that never arrive; wars between every computer pair
// so each faction has targets.
void PrepareDay(int armies) {
    DiplomacySaveFile* save = DiplomacyService::MutableLoadedRecord();
    for (OwnerType a : Relationships::ComputerFactions)
        for (OwnerType b : Relationships::ComputerFactions)
            if (a < b) {
                bool created = false;
                DiplomacyService::GetOrCreatePair(a, b, created).relation = DiplomacyRelationState::War;
            }
    SettlementsData* registry = SettlementsData::Current();
    const auto& states = registry->DebugGetRuntimeSettlements();
    for (int i = 0; i < armies; ++i) {
        OwnerType owner = Relationships::ComputerFactions[i % 5];
        const SettlementState* target = nullptr;
        for (const auto& s : states)
            if (s && s->ownerType != owner && s->ownerType != OwnerType::Player) target = s.get();
        DiplomacyService::CampaignArmyService::LaunchCampaign(save, owner, nullptr, target, {Warriors(60)}, 1000000);
    }
}

// One day end, run on the same state every iteration: the record and the owners are put back
// (untimed) after each.
void RunDayEnds(benchmark::State& state) {
    DiplomacySaveFile* save = DiplomacyService::MutableLoadedRecord();
    const DiplomacySaveFile snapshot = *save;
    std::vector<OwnerType> owners;
    for (const auto& s : SettlementsData::Current()->DebugGetRuntimeSettlements()) owners.push_back(s->ownerType);
    Log::SetConsoleLevel(LogLevel::Error);
    for (auto _ : state) {
        for (FactionRuntimeSave& f : save->factions) f.nextDecisionDay = save->currentDay + 1;
        EventBusService::OnDayEnd.Raise();
        state.PauseTiming();
        *save = snapshot;
        const auto& states = SettlementsData::Current()->DebugGetRuntimeSettlements();
        for (size_t i = 0; i < states.size(); ++i) states[i]->ownerType = owners[i];
        state.ResumeTiming();
    }
    Log::SetConsoleLevel(LogLevel::Warning);
}

void BM_DayEndGenerated(benchmark::State& state) {
    DataFolder folder;
    GeneratedWorld world;
    world.Build(static_cast<int>(state.range(0)));
    PrepareDay(static_cast<int>(state.range(1)));
    RunDayEnds(state);
    ResetGame();
}
BENCHMARK(BM_DayEndGenerated)->ArgsProduct({{150, 500}, {0, 5}})->Unit(benchmark::kMillisecond);

void BM_DayEndDefaultWorld(benchmark::State& state) {
    DataFolder folder;
    StartDefaultWorld();
    PrepareDay(static_cast<int>(state.range(0)));
    RunDayEnds(state);
    ResetGame();
}
BENCHMARK(BM_DayEndDefaultWorld)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_TrySelectTarget(benchmark::State& state) {
    DataFolder folder;
    GeneratedWorld world;
    world.Build(static_cast<int>(state.range(0)));
    SettlementController* source = nullptr;
    DiplomacyService::TrySelectSourceSettlement(OwnerType::Sands, source);
    const std::vector<OwnerType> targets = {OwnerType::Centerals, OwnerType::Leftens, OwnerType::Rightins,
                                            OwnerType::Tundras};
    for (auto _ : state) {
        SettlementState* best = nullptr;
        benchmark::DoNotOptimize(
            DiplomacyService::FactionAiService::TrySelectTarget(source, OwnerType::Sands, targets, 1 << 30, best));
    }
    ResetGame();
}
BENCHMARK(BM_TrySelectTarget)->Arg(50)->Arg(150)->Arg(500)->Unit(benchmark::kMicrosecond);

// range(1): 0 resyncs an unchanged cache, 1 toggles the player's war on Sands each time (a rewrite
// of the settlement file and a refresh of every settlement's look).
void BM_SyncVisualRelationshipCache(benchmark::State& state) {
    DataFolder folder;
    GeneratedWorld world;
    world.Build(static_cast<int>(state.range(0)));
    const bool toggle = state.range(1) != 0;
    bool created = false;
    DiplomacyService::SyncVisualRelationshipCache();
    for (auto _ : state) {
        if (toggle) {
            DiplomacyPairSave& pair = DiplomacyService::GetOrCreatePair(OwnerType::Player, OwnerType::Sands, created);
            pair.relation = pair.relation == DiplomacyRelationState::War ? DiplomacyRelationState::Peace
                                                                         : DiplomacyRelationState::War;
        }
        DiplomacyService::SyncVisualRelationshipCache();
    }
    ResetGame();
}
BENCHMARK(BM_SyncVisualRelationshipCache)->ArgsProduct({{50, 150, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The record of a world with five campaigns and five sieges of 300-unit armies.
void BM_SaveDiplomacyRecord(benchmark::State& state) {
    DataFolder folder;
    GeneratedWorld world;
    world.Build(150);
    PrepareDay(5);
    DiplomacySaveFile* save = DiplomacyService::MutableLoadedRecord();
    for (int i = 0; i < 5; ++i) {
        SiegeSave siege;
        siege.siegeId = "siege_" + std::to_string(i);
        siege.attackerOwner = Relationships::ComputerFactions[i];
        siege.attackerRoster = save->activeCampaigns[i].roster;
        save->activeSieges.push_back(siege);
    }
    for (auto _ : state) DiplomacyService::Save();
    state.counters["bytes"] = static_cast<double>(
        std::filesystem::file_size(Files::Join(folder.path(), DiplomacyService::GetActiveSaveRelativePath())));
    ResetGame();
}
BENCHMARK(BM_SaveDiplomacyRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
