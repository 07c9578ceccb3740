// The strategy suites' fixture: the registry fixture's three settlements of the default world
// (main.ctr_beliza Centerals, main.san_conquest Sands, main.tun_skaly Tundras) and a diplomacy
// service back at the start of a run.
#pragma once

#include <string>

#include "campaign/registry/RegistryTestSupport.h"
#include "strategy/DiplomacyService.h"

namespace vask::test {

class StrategyTest : public SettlementFixture {
protected:
    void SetUp() override {
        SettlementFixture::SetUp();
        DiplomacyService::ResetForTests();
    }
    void TearDown() override {
        DiplomacyService::ResetForTests();
        SettlementFixture::TearDown();
    }

    static constexpr const char* DefaultRecord = "worlds/default/diplomacy.json";

    std::string ReadText(const std::string& relative) const { return Files::ReadText(data.File(relative)).value_or(""); }
    bool Exists(const std::string& relative) const { return Files::Exists(data.File(relative)); }
};

}  // namespace vask::test
