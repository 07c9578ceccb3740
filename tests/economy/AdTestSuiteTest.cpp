// The ad test suite request: with no mediation service installed it must say it opened nothing.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "economy/AdManager.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

class AdTestSuiteTest : public EngineTest {};

TEST_F(AdTestSuiteTest, TheRequestSaysItCannotOpenAndClaimsNothing) {
    auto* ads = GameObject::Create("Ads")->AddComponent<AdManager>();
    ads->isTestMode = false;
    LogCapture log;
    ads->OpenTestSuite();
    EXPECT_TRUE(log.Lines().empty()) << "outside test mode the request is ignored";

    ads->isTestMode = true;
    ads->OpenTestSuite();
    EXPECT_TRUE(log.Contains("there is no test suite to open", LogLevel::Warning));
    EXPECT_FALSE(log.Contains("Opening"));
}

}  // namespace
}  // namespace vask::test
