// The core suites' fixture: a fresh engine and data folder, and none of the game's class-wide
// state (registry, bus handlers, active world, installed settlement registry) left from another test.
#pragma once

#include "TestSupport.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "engine/platform/Log.h"

namespace vask::test {

class CoreTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        EventBusService::ClearAllHandlers();
        SingletonService::ResetCurrent();
        WorldSaveContext::Reset();
        WorldSaveContext::ActiveWorldChanged.Clear();
        WorldSaveContext::ActiveWorldChanging.Clear();
        SettlementData::SettlementsData::ResetCurrent();
    }
    void TearDown() override {
        EngineTest::TearDown();
        EventBusService::ClearAllHandlers();
        WorldSaveContext::Reset();
        SettlementData::SettlementsData::ResetCurrent();
    }
};

}  // namespace vask::test
