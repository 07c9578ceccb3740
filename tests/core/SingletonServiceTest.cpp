// The registry: ten declared keys, filled by the managers, and the two undeclared-type errors.
#include <gtest/gtest.h>

#include <stdexcept>

#include "CoreTestSupport.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "economy/AdManager.h"
#include "meta/MainMenuManager.h"

namespace vask {
// Not one of the ten keys.
class StrayService : public IService {};
}  // namespace vask

namespace vask::test {
namespace {

// Checks a registry that keeps one manager pointer for each declared service type. SetUp calls
// Initialize first, because the tests go through Current() straight away. Slots are filled by
// SetManager or by a manager registering itself on creation, and read through Get or the named
// accessors.
class SingletonServiceTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        SingletonService::Initialize();
    }
};

TEST_F(SingletonServiceTest, DeclaresTheTenKeysInOrder) {
    const auto& keys = SingletonService::KeyNames();
    // Copied into a vector so that one comparison covers both the names and their order.
    std::vector<std::string> names(keys.begin(), keys.end());
    EXPECT_EQ(names, (std::vector<std::string>{"vask::MainMenuManager", "vask::GameManager",
                                               "vask::CloudServicesManager", "vask::AdManager", "vask::ShopManager",
                                               "vask::UnitMenuManager", "vask::MapManager", "vask::TimerManager",
                                               "vask::CameraController", "vask::PartyLabelService"}));
}

TEST_F(SingletonServiceTest, DeclaredSlotIsEmptyUntilSetAndASecondSetReplaces) {
    LogCapture log;
    // A declared but empty slot gives null and logs nothing, unlike an undeclared type, which is
    // an error.
    EXPECT_EQ(SingletonService::Current()->Get<AdManager>(), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    // The registry hands back the very addresses it was given, so these locals must outlive the
    // lookups.
    AdManager first, second;
    SingletonService::Current()->SetManager(&first);
    EXPECT_EQ(SingletonService::AdManager(), &first);
    SingletonService::Current()->SetManager(&second);
    EXPECT_EQ(SingletonService::AdManager(), &second);
    EXPECT_EQ(SingletonService::MainMenuManager(), nullptr);
}

TEST_F(SingletonServiceTest, UndeclaredTypesLogAndLookupsThrow) {
    LogCapture log;
    StrayService stray;
    // Registering an undeclared type only logs an error and returns. Looking one up logs and also
    // throws.
    SingletonService::Current()->SetManager(&stray);
    EXPECT_TRUE(log.Contains("Trying to Register with non-existing key! StrayService", LogLevel::Error));
    EXPECT_THROW(SingletonService::Current()->Get<StrayService>(), std::logic_error);
    EXPECT_TRUE(log.Contains("Trying to get service that not exists! StrayService", LogLevel::Error));
}

TEST_F(SingletonServiceTest, ManagersRegisterThemselvesWhenCreated) {
    // The test makes no SetManager call: AddComponent alone fills the slot.
    auto* timers = GameObject::Create("Timers")->AddComponent<TimerManager>();
    auto* menu = GameObject::Create("Menu")->AddComponent<MainMenuManager>();
    EXPECT_EQ(SingletonService::TimerManager(), timers);
    EXPECT_EQ(SingletonService::MainMenuManager(), menu);
}

}  // namespace
}  // namespace vask::test
