// The records start-up installs: the settlement registry's run-time copy with its settlement file,
// and the soldier constants.
#include <gtest/gtest.h>

#include <stdexcept>

#include "CoreTestSupport.h"
#include "battle/BattleNPCData.h"
#include "campaign/SettlementsData.h"
#include "engine/platform/Files.h"

namespace vask::test {
namespace {

using SettlementData::SettlementsData;
using Relationships::OwnerType;
using Relationships::RelationshipType;

// Installs the packaged records and checks what that leaves in memory and on disk. For
// settlements, SetCurrent builds a separate run-time copy, takes in the saved file if there is
// one, and writes the file again, which the tests read back as JSON. The soldier constants are
// installed as the passed object itself, with no copy.
class StartupRecordsTest : public CoreTest {
protected:
    // Parsing runs with exceptions off. A missing file gives a null value and a malformed one a
    // discarded value, so is_object() is false for both.
    Json SavedFile() {
        auto text = Files::ReadText(data.File("worlds/default/settlements.json"));
        return text ? Json::parse(*text, nullptr, false) : Json();
    }
};

TEST_F(StartupRecordsTest, InstallingTheRegistryCopiesItAndLeavesAVersion5File) {
    std::shared_ptr<SettlementsData> authored = SettlementsData::LoadPackaged();
    ASSERT_FALSE(authored->_defaultSettlements.empty());
    SettlementsData::SetCurrent(authored.get());
    SettlementsData* current = SettlementsData::Current();
    ASSERT_NE(current, nullptr);
    // The run-time copy must be another object, so that changes during play do not reach the
    // packaged record.
    EXPECT_NE(current, authored.get());
    EXPECT_EQ(current->TotalSettlementCount(), static_cast<int>(authored->_defaultSettlements.size()));

    Json file = SavedFile();
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file["version"], 5);
    // Keys are collected in iteration order. The expected list is not alphabetical, so this fixes
    // the order of members in the file as well as their names.
    std::vector<std::string> members;
    for (auto it = file.begin(); it != file.end(); ++it) members.push_back(it.key());
    EXPECT_EQ(members, (std::vector<std::string>{"version", "ownerBySettlementId", "relationshipBySettlementId",
                                                 "offerPurchasesBySettlementId", "customNameBySettlementId",
                                                 "runtimeBySettlementId"}));
    EXPECT_EQ(file["ownerBySettlementId"].size(), static_cast<size_t>(current->TotalSettlementCount()));
    // Settlements are listed in definition order.
    EXPECT_EQ(file["ownerBySettlementId"].begin().key(), current->DebugGetRuntimeSettlements().front()->settlementId);
}

TEST_F(StartupRecordsTest, TheSavedFileSetsOwnersAndPlayerSettlementsBecomePlayerRelationships) {
    std::shared_ptr<SettlementsData> authored = SettlementsData::LoadPackaged();
    // This first install serves only to learn a real settlement id for the file written below.
    SettlementsData::SetCurrent(authored.get());
    std::string first = SettlementsData::Current()->DebugGetRuntimeSettlements().front()->settlementId;
    // The text names one real settlement and one unknown id, and has no relationship table. The
    // Player relationship expected below must therefore be derived from the owner, 99.
    ASSERT_TRUE(Files::WriteText(data.File("worlds/default/settlements.json"),
                                 R"({"version":5,"ownerBySettlementId":{")" + first +
                                     R"(":99,"no.such_place":3},"customNameBySettlementId":{")" + first +
                                     R"(":"  Home\nTown  "}})"));
    SettlementsData::SetCurrent(authored.get());
    SettlementData::SettlementState* state = nullptr;
    ASSERT_TRUE(SettlementsData::Current()->TryGet(first, state));
    EXPECT_EQ(state->ownerType, OwnerType::Player);
    EXPECT_EQ(state->relationshipType, RelationshipType::Player);
    // Outer spaces are trimmed and the line break inside becomes a single space.
    EXPECT_EQ(state->customName, "Home Town");
    Json file = SavedFile();
    // The written text had no relationships, so finding 3 here shows that the install saved the
    // file again, this time without the unknown id.
    EXPECT_EQ(file["relationshipBySettlementId"][first], 3);
    EXPECT_FALSE(file["ownerBySettlementId"].contains("no.such_place"));
}

TEST_F(StartupRecordsTest, AMissingRegistryRecordIsAnArgumentError) {
    // The null is rejected before anything is installed, so Current() stays null.
    EXPECT_THROW(SettlementsData::SetCurrent(nullptr), std::invalid_argument);
    EXPECT_EQ(SettlementsData::Current(), nullptr);
}

TEST_F(StartupRecordsTest, SoldierConstantsAreInstalledAsTheRecordItself) {
    auto record = NPCData::BattleNPCData::LoadPackaged();
    NPCData::BattleNPCData::SetCurrent(record);
    EXPECT_EQ(NPCData::BattleNPCData::Current().get(), record.get());
    for (UnitClass c : AllUnitClasses) EXPECT_EQ(record->GetDataFor(c).npcType, c);
    LogCapture log;
    // A class without data gives a zeroed structure and an error in the log, not an exception.
    NPCData::BattleNPCDataStructure none = record->GetDataFor(UnitClass::None);
    EXPECT_EQ(none.CONST_ATTACK_DISPERSION, 0);
    EXPECT_TRUE(log.Contains("No NPC of this type(None) in BattleNPCData", LogLevel::Error));
    // The current record is static, so it is cleared here to keep it from reaching later tests.
    NPCData::BattleNPCData::SetCurrent(nullptr);
}

}  // namespace
}  // namespace vask::test
