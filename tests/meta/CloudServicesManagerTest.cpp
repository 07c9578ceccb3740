// The cloud sign-in over scripted cloud services: every path through the initialisation, the
// platform games sign-in or link and the anonymous sign-in, what each logs, the shared task, and
// the desktop stand-in giving the same player at every launch.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "campaign/registry/RegistryTestSupport.h"
#include "engine/platform/CloudServices.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/StandInCloud.h"
#include "engine/scene/GameObject.h"
#include "meta/CloudServicesManager.h"

namespace vask::test {
namespace {

// Cloud services whose every answer the case chooses; answers are ready at once unless the
// initialisation is held.
class ScriptedCloud final : public ICloudServicesCore, public ICloudPlayerAccount, public IPlatformGamesService {
public:
    // The state moves to Initialized when an initialisation succeeds, and a case can preset it to
    // show how the manager joins a core that is already under way or ready.
    CloudServicesState coreState = CloudServicesState::Uninitialized;
    // Holding is tested before failing, so with both set the call stays pending.
    bool initFails = false, holdInit = false;
    std::optional<PlatformGamesSignInStatus> status = PlatformGamesSignInStatus::Success;  // none: the call fails
    std::optional<std::string> code = std::string("auth-code");                           // none: the request fails
    bool nullCode = false;                                                                 // answers with no code
    // These two vary separately: an account can be signed in and still have no player information
    // to give.
    bool signedIn = false, hasInfo = true;
    int linkError = -1;  // -1 links; otherwise fails with that code
    bool signInFails = false, anonymousFails = false;

    // Calls are counted on entry, before their outcome is chosen, so a refused call can be told
    // from one that was not made.
    int inits = 0, authentications = 0, codeRequests = 0, platformSignIns = 0, links = 0, anonymous = 0;
    bool activated = false, lastForce = false;
    // Shares its state with the result handed to the caller, which is how resolving this one later
    // reaches whoever waits.
    AsyncResult<void> heldInit;

    CloudServicesState state() const override { return coreState; }
    AsyncResult<void> InitializeAsync() override {
        ++inits;
        if (holdInit) {
            coreState = CloudServicesState::Initializing;
            // A held call starts a new pending result, and FinishHeldInit resolves the latest one.
            heldInit = AsyncResult<void>();
            return heldInit;
        }
        // The state stays Uninitialized after a failure, so a retry has to initialise the core
        // again.
        if (initFails) return AsyncResult<void>::FromError({"core down"});
        coreState = CloudServicesState::Initialized;
        return AsyncResult<void>::FromValue();
    }
    // The state changes before the result resolves, so code woken by the result already finds the
    // core initialised.
    void FinishHeldInit() {
        coreState = CloudServicesState::Initialized;
        heldInit.Resolve();
    }

    bool IsSignedIn() const override { return signedIn; }
    // The id is the same for every way of signing in, and empty while signed out.
    std::string PlayerId() const override { return signedIn ? "player-7" : ""; }
    std::optional<CloudPlayerInfo> PlayerInfo() const override {
        if (!signedIn || !hasInfo) return std::nullopt;
        return CloudPlayerInfo{"player-7", false};
    }
    // A refusal leaves signedIn as it was, which is how the cases tell a failed run from one that
    // kept an account.
    AsyncResult<void> SignInAnonymouslyAsync() override {
        ++anonymous;
        if (anonymousFails) return AsyncResult<void>::FromError({"anonymous refused"});
        signedIn = true;
        return AsyncResult<void>::FromValue();
    }
    // An empty code is refused here too, but still counted, so a manager that passed one on would
    // show up in platformSignIns.
    AsyncResult<void> SignInWithPlatformGamesAsync(const std::string& authCode) override {
        ++platformSignIns;
        if (signInFails || authCode.empty()) return AsyncResult<void>::FromError({"sign-in refused"});
        signedIn = true;
        return AsyncResult<void>::FromValue();
    }
    // Linking leaves signedIn alone because it adds to an account already in use. Code 0 counts as
    // a failure as well; a negative value means success.
    AsyncResult<void> LinkWithPlatformGamesAsync(const std::string&) override {
        ++links;
        if (linkError >= 0) return AsyncResult<void>::FromError({"link refused", linkError});
        return AsyncResult<void>::FromValue();
    }

    void Activate() override { activated = true; }
    // There are two ways to be turned down: without a status the call itself fails, while Canceled
    // or Unavailable arrives as a successful call with an unwelcome answer.
    AsyncResult<PlatformGamesSignInStatus> Authenticate() override {
        ++authentications;
        if (!status) return AsyncResult<PlatformGamesSignInStatus>::FromError({"games service gone"});
        return AsyncResult<PlatformGamesSignInStatus>::FromValue(*status);
    }
    // Gives one of three outcomes: a failed request, an answer without a code, or a code that may
    // be empty. A missing code is tested first, so nullCode matters only while code has a value.
    AsyncResult<std::optional<std::string>> RequestServerSideAccess(bool forceRefreshToken) override {
        using Code = AsyncResult<std::optional<std::string>>;
        ++codeRequests;
        lastForce = forceRefreshToken;
        if (!code) return Code::FromError({"no code today"});
        return Code::FromValue(nullCode ? std::nullopt : code);
    }
};

// Runs the manager against services that the test installs before creating it. Frames drives the
// manager's start and its waiting, so results are checked after stepping.
class CloudServicesManagerTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // The test's thread becomes the main one, so work meant for the main thread belongs to the
        // thread that steps the frames.
        MainThread::BindToCurrentThread();
    }
    void TearDown() override {
        // The installed services are locals of the test body and are gone by now, so the pointers
        // are cleared before the base class tears anything down.
        CloudServices::Install(nullptr, nullptr, nullptr);
        RegistryTest::TearDown();
    }
    // Call this after installing the services, because the manager activates the platform games
    // service as it is created.
    CloudServicesManager* MakeManager() {
        return GameObject::Create("CloudServicesManager")->AddComponent<CloudServicesManager>();
    }
    static bool Logged(const LogCapture& log, std::string_view fragment) { return log.Contains(fragment); }
};

// Runs the same start over a table of scripted answers, with a new cloud and manager for each row,
// and compares the calls made, the lines logged and the state left behind.
TEST_F(CloudServicesManagerTest, EverySignInPathEndsAsItShouldAndLogsWhatHappened) {
    using S = PlatformGamesSignInStatus;
    constexpr int AlreadyLinked = ICloudPlayerAccount::AccountAlreadyLinkedError;
    struct Case {
        const char* name;
        // Changes the script from its defaults, which describe a signed-out player whose platform
        // sign-in works.
        std::function<void(ScriptedCloud&)> setUp;
        // The numbers in a row follow this order. "login cancelled" has 1, 0, 0, 1, 0: one core
        // initialisation, no platform sign-in or link, one anonymous sign-in and no logged
        // exception.
        int inits, platformSignIns, links, anonymous, exceptions;
        std::vector<const char*> logged;
    };
    const char* withGames = "Cloud services initialized with the platform games account.";
    const char* anonymously = "Cloud services initialized with anonymous sign-in.";
    const char* keptAccount = "initialized with the account already signed in";
    // Some patterns to keep when adding rows: a core already initialising or initialised is not
    // initialised again, and a login that is turned down falls back to the anonymous sign-in
    // without an exception. A failed code request or a refused sign-in logs one exception and
    // still falls back. A player who is already signed in does not reach the anonymous sign-in,
    // even when linking fails, since that would risk replacing the account.
    const Case cases[] = {
        {"core uninitialised", [](ScriptedCloud&) {}, 1, 1, 0, 0, 0,
         {"Cloud services initialized.", "Signed in with the platform games account", withGames}},
        {"core initialising", [](ScriptedCloud& c) { c.coreState = CloudServicesState::Initializing; }, 0, 1, 0, 0, 0,
         {"Cloud services initialized.", withGames}},
        {"core initialised", [](ScriptedCloud& c) { c.coreState = CloudServicesState::Initialized; }, 0, 1, 0, 0, 0,
         {withGames}},
        {"login cancelled", [](ScriptedCloud& c) { c.status = S::Canceled; }, 1, 0, 0, 1, 0,
         {"Platform games login failed: Canceled.", "Signed in anonymously. Player ID: player-7", anonymously}},
        {"games service unavailable", [](ScriptedCloud& c) { c.status = S::Unavailable; }, 1, 0, 0, 1, 0,
         {"Platform games login failed: Unavailable.", anonymously}},
        {"sign-in call failing", [](ScriptedCloud& c) { c.status.reset(); }, 1, 0, 0, 1, 0,
         {"Platform games login failed: games service gone.", anonymously}},
        {"null code", [](ScriptedCloud& c) { c.nullCode = true; }, 1, 0, 0, 1, 0, {anonymously}},
        {"empty code", [](ScriptedCloud& c) { c.code = ""; }, 1, 0, 0, 1, 0, {anonymously}},
        {"code request failing", [](ScriptedCloud& c) { c.code.reset(); }, 1, 0, 0, 1, 1,
         {"auth code request failed: no code today", anonymously}},
        {"platform sign-in refused", [](ScriptedCloud& c) { c.signInFails = true; }, 1, 1, 0, 1, 1,
         {"platform games sign-in failed: sign-in refused", anonymously}},
        {"link to the signed-in account", [](ScriptedCloud& c) { c.signedIn = true; }, 1, 0, 1, 0, 0,
         {"Linked the platform games account to the existing account", withGames}},
        {"already linked", [=](ScriptedCloud& c) { c.signedIn = true; c.linkError = AlreadyLinked; }, 1, 0, 1, 0, 0,
         {"already linked", withGames}},
        {"another link error", [](ScriptedCloud& c) { c.signedIn = true; c.linkError = 42; }, 1, 0, 1, 0, 1,
         {"platform games sign-in failed: link refused", keptAccount}},
        {"no player information", [](ScriptedCloud& c) { c.signedIn = true; c.hasInfo = false; }, 1, 0, 0, 0, 0,
         {"without player information", "neither signed in with nor linked"}},
        {"anonymous sign-in failing", [](ScriptedCloud& c) { c.status = S::Canceled; c.anonymousFails = true; }, 1, 0,
         0, 1, 1, {"the cloud sign-in failed: anonymous refused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCloud cloud;
        c.setUp(cloud);
        // One object plays all three services, so the sign-in state is shared between the account
        // and the platform games side.
        CloudServices::Install(&cloud, &cloud, &cloud);
        LogCapture log;
        CloudServicesManager* manager = MakeManager();
        EXPECT_TRUE(cloud.activated) << "activated when created";
        EXPECT_EQ(cloud.authentications, 0) << "nothing before the start";
        // Two frames are enough because the scripted answers are ready at once.
        Frames(2);
        EXPECT_EQ(SingletonService::TryGet<CloudServicesManager>(), manager);
        EXPECT_EQ(cloud.inits, c.inits);
        EXPECT_EQ(cloud.platformSignIns, c.platformSignIns);
        EXPECT_EQ(cloud.links, c.links);
        EXPECT_EQ(cloud.anonymous, c.anonymous);
        EXPECT_EQ(log.Count(LogLevel::Exception), c.exceptions);
        // lastForce starts as false, so it says something only after a code has been requested.
        if (cloud.codeRequests) {
            EXPECT_TRUE(cloud.lastForce) << "a fresh code every time";
        }
        for (const char* line : c.logged) EXPECT_TRUE(Logged(log, line)) << line;
        // An exception alone does not make the run a failure. With "platform sign-in refused" one
        // is logged, but the anonymous sign-in succeeds and the task is kept; of these rows, only
        // "anonymous sign-in failing" ends signed out with an exception.
        bool failed = c.exceptions > 0 && !cloud.signedIn;
        EXPECT_EQ(manager->hasInitializeTask(), !failed) << "a failed run is forgotten";
        // The success lines never claim what did not happen.
        if (cloud.anonymous == 0) {
            // Checked against the calls really made, so a line logged on a path that skipped the
            // anonymous sign-in would be caught.
            EXPECT_FALSE(Logged(log, anonymously));
        }
        // A sum of zero means the row expects neither a platform sign-in nor a link, so the
        // platform line would be untrue.
        if (c.platformSignIns + c.links == 0) {
            EXPECT_FALSE(Logged(log, withGames));
        }
        EXPECT_EQ(manager->IsSignedIn(), cloud.signedIn);
        EXPECT_EQ(manager->PlayerId(), cloud.signedIn ? "player-7" : "");
        // The manager goes while its cloud is still alive, and the frame lets the destruction take
        // effect before the next row.
        Object::Destroy(manager->gameObject());
        Frames(1);
        // Starts the service registry afresh, so the next row's manager can become the current
        // one.
        SingletonService::ResetCurrent();
        SingletonService::Initialize();
    }
}

TEST_F(CloudServicesManagerTest, AFailedInitialisationIsForgottenAndTheNextCallStartsOver) {
    ScriptedCloud cloud;
    cloud.initFails = true;
    CloudServices::Install(&cloud, &cloud, &cloud);
    LogCapture log;
    CloudServicesManager* manager = MakeManager();
    // The manager starts its first run by itself; the test has not called InitializeAsync yet.
    Frames(2);
    EXPECT_EQ(log.Count(LogLevel::Exception), 1);
    EXPECT_TRUE(Logged(log, "core down"));
    EXPECT_FALSE(manager->hasInitializeTask());
    EXPECT_EQ(cloud.authentications, 0) << "the failure ends the run";

    cloud.initFails = false;
    // Asks the same manager again. The forgotten task makes this a new run, which brings the
    // core's count to 2.
    AsyncResult<void> retry = manager->InitializeAsync();
    Frames(1);
    EXPECT_TRUE(retry.Succeeded());
    EXPECT_EQ(cloud.inits, 2);
    EXPECT_EQ(cloud.platformSignIns, 1);
    EXPECT_TRUE(manager->IsSignedIn());
    // Equality here means the same shared task, so later callers get the finished run instead of
    // signing in again.
    EXPECT_EQ(manager->InitializeAsync(), retry) << "a successful run is kept";
}

TEST_F(CloudServicesManagerTest, CallersShareTheRunningInitialisationAndTheGameNeverWaits) {
    ScriptedCloud cloud;
    cloud.holdInit = true;
    CloudServices::Install(&cloud, &cloud, &cloud);
    CloudServicesManager* manager = MakeManager();
    // The run started by the manager is already waiting on the core, and frames go on passing
    // meanwhile. Both calls below must join that run, which is why the core is initialised once.
    Frames(3);
    AsyncResult<void> first = manager->InitializeAsync();
    AsyncResult<void> second = manager->InitializeAsync();
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first.IsDone());
    EXPECT_EQ(cloud.inits, 1);
    cloud.FinishHeldInit();
    Frames(2);
    EXPECT_TRUE(first.Succeeded());
    EXPECT_EQ(cloud.inits, 1);
    EXPECT_EQ(cloud.platformSignIns, 1);
}

TEST_F(CloudServicesManagerTest, AManagerDestroyedWhileTheCoreInitialisesStopsThere) {
    ScriptedCloud cloud;
    cloud.holdInit = true;
    CloudServices::Install(&cloud, &cloud, &cloud);
    LogCapture log;
    CloudServicesManager* manager = MakeManager();
    Frames(2);
    // Takes a handle on the running task before the manager is destroyed, in the place of a caller
    // still waiting.
    AsyncResult<void> task = manager->InitializeAsync();
    Object::Destroy(manager->gameObject());
    Frames(1);
    // Checks that the task ended, not that it succeeded.
    EXPECT_TRUE(task.IsDone()) << "whoever waits on it is not left hanging";
    // The core finishes after the manager is gone. This late answer must not carry the run on into
    // a sign-in.
    cloud.FinishHeldInit();
    Frames(3);
    EXPECT_EQ(cloud.authentications, 0);
    EXPECT_EQ(cloud.anonymous, 0);
    // The fragment stops before the full stop, so it matches the plain line about the core as well
    // as both success lines.
    EXPECT_FALSE(Logged(log, "Cloud services initialized"));
    EXPECT_EQ(log.Count(LogLevel::Exception), 0);
}

TEST_F(CloudServicesManagerTest, AManagerSwitchedOffMidRunEndsItsTasksAndStartsOverOnceBack) {
    ScriptedCloud cloud;
    cloud.holdInit = true;
    CloudServices::Install(&cloud, &cloud, &cloud);
    CloudServicesManager* manager = MakeManager();
    Frames(2);
    AsyncResult<void> task = manager->InitializeAsync();
    manager->gameObject()->SetActive(false);  // its routines stop here
    Frames(1);
    EXPECT_TRUE(task.IsDone()) << "whoever waits on it is not left hanging";
    EXPECT_FALSE(manager->hasInitializeTask());

    manager->gameObject()->SetActive(true);
    // Asked for while the core is still held, so the new run has to complete from the core's late
    // finish.
    AsyncResult<void> again = manager->InitializeAsync();
    EXPECT_FALSE(again == task) << "a run cut short is not handed out again";
    cloud.FinishHeldInit();
    Frames(2);
    // The run cut short must not block this one or leave the player signed out.
    EXPECT_TRUE(again.Succeeded());
    EXPECT_TRUE(manager->IsSignedIn());
}

TEST_F(CloudServicesManagerTest, TheUpgradeRunsThePlatformSignInAgainAndSaysWhetherItUpgraded) {
    ScriptedCloud cloud;
    // Cancelling the login at the start leaves the player with an anonymous account, which is what
    // the upgrade needs.
    cloud.status = PlatformGamesSignInStatus::Canceled;
    CloudServices::Install(&cloud, &cloud, &cloud);
    CloudServicesManager* manager = MakeManager();
    Frames(2);
    ASSERT_EQ(cloud.anonymous, 1);
    // Capturing starts after the first run, so its own lines about the cancelled login cannot
    // satisfy the checks below.
    LogCapture log;
    AsyncResult<bool> refused = manager->TryUpgradeAnonymousAccountToPlatformGamesAsync();
    Frames(1);
    // A refused upgrade is a normal answer: the call succeeds and carries false.
    ASSERT_TRUE(refused.Succeeded());
    EXPECT_FALSE(refused.value());
    EXPECT_TRUE(Logged(log, "was not upgraded"));
    cloud.status = PlatformGamesSignInStatus::Success;
    AsyncResult<bool> upgraded = manager->TryUpgradeAnonymousAccountToPlatformGamesAsync();
    Frames(1);
    ASSERT_TRUE(upgraded.Succeeded());
    EXPECT_TRUE(upgraded.value());
    // With an account already signed in, the upgrade goes through a link and not a new sign-in, so
    // the player keeps the same account.
    EXPECT_EQ(cloud.links, 1);
    EXPECT_TRUE(Logged(log, "Upgraded the anonymous account"));
}

TEST_F(CloudServicesManagerTest, WithoutInstalledServicesItSaysSoAndNothingFails) {
    LogCapture log;
    // Nothing was installed, so the manager has to cope with absent services both on creation and
    // at its start.
    CloudServicesManager* manager = MakeManager();
    Frames(2);
    EXPECT_TRUE(Logged(log, "not installed"));
    EXPECT_EQ(log.Count(LogLevel::Exception), 0);
    EXPECT_FALSE(manager->IsSignedIn());
    AsyncResult<bool> upgrade = manager->TryUpgradeAnonymousAccountToPlatformGamesAsync();
    // No frame is stepped after the call, so the result must be finished on return and a caller is
    // not left waiting.
    EXPECT_TRUE(upgrade.IsDone());
}

TEST_F(CloudServicesManagerTest, TheDesktopStandInSignsTheSamePlayerInAnonymouslyAtEveryLaunch) {
    std::string firstId;
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        StandInCloud cloud(CloudStandInMode::Unavailable);
        cloud.Install();
        LogCapture log;
        CloudServicesManager* manager = MakeManager();
        for (int i = 0; i < 10 && !Logged(log, "Cloud services initialized with"); ++i) Frames(1);
        int anonymousLines = 0;
        // Adds 1 for a line that starts with this text and 0 otherwise; a second sign-in within
        // one launch would make the count 2.
        for (const LogLine& line : log.Lines()) anonymousLines += line.text.starts_with("Signed in anonymously. Player ID: ");
        EXPECT_EQ(anonymousLines, 1);
        EXPECT_TRUE(Logged(log, "Cloud services initialized with anonymous sign-in."));
        // The first launch sets the id to match, so the comparison below has its real force on the
        // second.
        if (launch == 0) firstId = manager->PlayerId();
        EXPECT_TRUE(StandInCloud::IsValidPlayerId(manager->PlayerId()));
        EXPECT_EQ(manager->PlayerId(), firstId);
        Object::Destroy(manager->gameObject());
        Frames(1);
        SingletonService::ResetCurrent();
        SingletonService::Initialize();
    }
}

}  // namespace
}  // namespace vask::test
