// The desktop's cloud stand-ins: the services core, the player account and the platform games
// service in every mode, and the local player id that stays the same from launch to launch.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "engine/platform/StandInCloud.h"

namespace vask::test {
namespace {

class CloudStandInTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MainThread::BindToCurrentThread();
    }
    // Waits (in frames) for the result to be done.
    template <class T>
    AsyncResult<T> Await(AsyncResult<T> r) {
        // The limit of ten frames turns a result that never completes into a failed expectation
        // instead of an endless loop. A result that is already done costs no frame.
        for (int i = 0; i < 10 && !r.IsDone(); ++i) Frames(1);
        EXPECT_TRUE(r.IsDone());
        return r;
    }
};

TEST_F(CloudStandInTest, EveryModeTakesItsOwnPathThroughTheSignIn) {
    using S = PlatformGamesSignInStatus;
    struct Case {
        CloudStandInMode mode;
        bool initialized;
        S status;
        bool codeEmpty, restored, linked, alreadyLinked;
    };
    // codeEmpty is also true where no code was requested because the platform sign-in did not
    // succeed, as with Cancel. EmptyCode differs: its sign-in succeeds and the request returns a
    // value, but that value is an empty string.
    const Case cases[] = {
        {CloudStandInMode::Unavailable, true, S::Unavailable, true, false, false, false},
        {CloudStandInMode::Available, true, S::Success, false, false, true, false},
        {CloudStandInMode::Cancel, true, S::Canceled, true, false, false, false},
        {CloudStandInMode::EmptyCode, true, S::Success, true, false, false, false},
        {CloudStandInMode::AlreadyLinked, true, S::Success, false, true, false, true},
        {CloudStandInMode::FailInit, false, S::Unavailable, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // A player file left by the previous mode would be picked up by the next, so each case
        // starts without one.
        Files::Delete(data.File(StandInCloud::StandInFile));
        StandInCloud cloud(c.mode);
        cloud.Activate();
        EXPECT_EQ(cloud.state(), CloudServicesState::Uninitialized);
        AsyncResult<void> init = cloud.InitializeAsync();
        EXPECT_EQ(cloud.state(), CloudServicesState::Initializing);
        EXPECT_EQ(cloud.InitializeAsync(), init);  // a second caller joins the running one
        Await(init);
        EXPECT_EQ(init.Succeeded(), c.initialized);
        EXPECT_EQ(cloud.state(), c.initialized ? CloudServicesState::Initialized : CloudServicesState::Uninitialized);
        if (!c.initialized) {
            EXPECT_NE(cloud.InitializeAsync(), init);  // a failed one starts over
            continue;
        }
        // AlreadyLinked is the one mode that has a signed-in player straight after initialising,
        // before any sign-in call.
        EXPECT_EQ(cloud.IsSignedIn(), c.restored);
        auto status = Await(cloud.Authenticate());
        EXPECT_EQ(status.value(), c.status);
        std::string code;
        if (status.value() == S::Success) {
            auto r = Await(cloud.RequestServerSideAccess(true));
            ASSERT_TRUE(r.Succeeded());
            ASSERT_TRUE(r.value().has_value());
            code = *r.value();
        }
        EXPECT_EQ(code.empty(), c.codeEmpty);
        bool linked = false, alreadyLinked = false;
        if (!code.empty()) {
            // The code serves one of two calls. Available arrives signed out, so the code signs
            // the player in; AlreadyLinked arrives signed in, so the code goes to linking, which
            // fails with AccountAlreadyLinkedError.
            if (!cloud.IsSignedIn()) {
                linked = Await(cloud.SignInWithPlatformGamesAsync(code)).Succeeded();
            } else if (cloud.PlayerInfo()) {
                auto link = Await(cloud.LinkWithPlatformGamesAsync(code));
                linked = link.Succeeded();
                // Failed is tested first so that the error is read just when there is one.
                alreadyLinked = link.Failed() && link.error().code == ICloudPlayerAccount::AccountAlreadyLinkedError;
            }
        }
        EXPECT_EQ(linked, c.linked);
        EXPECT_EQ(alreadyLinked, c.alreadyLinked);
        // Unavailable, Cancel and EmptyCode reach this point signed out and fall back to an
        // anonymous player, so every mode that initialised ends signed in.
        if (!cloud.IsSignedIn()) EXPECT_TRUE(Await(cloud.SignInAnonymouslyAsync()).Succeeded());
        EXPECT_TRUE(cloud.IsSignedIn());
        EXPECT_TRUE(StandInCloud::IsValidPlayerId(cloud.PlayerId())) << cloud.PlayerId();
        EXPECT_EQ(cloud.PlayerInfo()->linkedToPlatformGames, c.linked);
    }
}

TEST_F(CloudStandInTest, EveryLaunchStartsSignedOutAndItsSignInResumesTheSamePlayer) {
    std::string first;
    {
        // The inner scope destroys this instance before the next is built, so the id has to
        // survive outside the object.
        StandInCloud cloud(CloudStandInMode::Unavailable);
        Await(cloud.InitializeAsync());
        EXPECT_FALSE(cloud.IsSignedIn());
        ASSERT_TRUE(Await(cloud.SignInAnonymouslyAsync()).Succeeded());
        first = cloud.PlayerId();
        EXPECT_TRUE(Await(cloud.SignInAnonymouslyAsync()).Failed());  // already signed in
    }
    StandInCloud again(CloudStandInMode::Unavailable);
    Await(again.InitializeAsync());
    EXPECT_FALSE(again.IsSignedIn());  // signed out until this launch signs in
    ASSERT_TRUE(Await(again.SignInAnonymouslyAsync()).Succeeded());
    EXPECT_EQ(again.PlayerId(), first);
}

TEST_F(CloudStandInTest, AnUnreadableStandInFileIsKeptAsideAndANewIdMade) {
    // The text is well-formed JSON, but its id fails validation, and that is enough for the file
    // to be set aside with its content unchanged.
    ASSERT_TRUE(Files::WriteText(data.File(StandInCloud::StandInFile), "{\"playerId\": \"not hex\"}"));
    StandInCloud cloud(CloudStandInMode::Unavailable);
    Await(cloud.InitializeAsync());
    ASSERT_TRUE(Await(cloud.SignInAnonymouslyAsync()).Succeeded());
    EXPECT_TRUE(StandInCloud::IsValidPlayerId(cloud.PlayerId()));
    EXPECT_EQ(Files::ReadText(data.File(std::string(StandInCloud::StandInFile) + ".corrupt")).value_or(""),
              "{\"playerId\": \"not hex\"}");
}

TEST_F(CloudStandInTest, CodeRequestsForceAFreshCodeAndCallsBeforeInitialisingFail) {
    StandInCloud cloud(CloudStandInMode::Available);
    EXPECT_TRUE(Await(cloud.SignInAnonymouslyAsync()).Failed());
    cloud.Activate();
    Await(cloud.InitializeAsync());
    Await(cloud.Authenticate());
    // Passing true demands a new code each time; passing false afterwards hands back the latest
    // one, here b.
    std::string a = Await(cloud.RequestServerSideAccess(true)).value().value_or("");
    std::string b = Await(cloud.RequestServerSideAccess(true)).value().value_or("");
    EXPECT_NE(a, b);
    EXPECT_EQ(Await(cloud.RequestServerSideAccess(false)).value(), std::optional(b));
}

}  // namespace
}  // namespace vask::test
