// The cloud sign-in: initialisation, the platform games sign-in or link, the anonymous sign-in.
#include "meta/CloudServicesManager.h"

#include "core/SingletonService.h"
#include "engine/platform/CloudServices.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {
// Signs the player in to the cloud through a chain of coroutines begun when the manager starts. It
// initialises the core, tries the platform games account, and falls back to an anonymous sign-in
// when that attempt yields nothing. One shared task stands for the initialisation and a list holds
// the upgrades under way, so that switching the manager off can end them for whoever is waiting.
// The inner routines report through references to locals of the routine that awaits them. A failed
// platform games step is only logged, while a failed core or anonymous step ends the attempt and
// lets a later call retry.
const char* StatusName(PlatformGamesSignInStatus status) {
    switch (status) {
        case PlatformGamesSignInStatus::Success: return "Success";
        case PlatformGamesSignInStatus::Canceled: return "Canceled";
        case PlatformGamesSignInStatus::Unavailable: return "Unavailable";
        case PlatformGamesSignInStatus::InternalError: return "InternalError";
    }
    return "Unknown";
}

bool ServicesInstalled() {
    return CloudServices::Core() && CloudServices::Account() && CloudServices::PlatformGames();
}

AsyncError NotInstalled() { return {"the cloud services are not installed"}; }
}  // namespace

void CloudServicesManager::Awake() {
    // Done in Awake so that it comes before the sign-in that Start begins.
    if (IPlatformGamesService* games = CloudServices::PlatformGames()) games->Activate();
}

void CloudServicesManager::Start() {
    SingletonService::TryRegister<CloudServicesManager>(this);
    (void)InitializeAsync();
}

// Its routines stop when it is switched off as when it goes; whoever holds one of its tasks still
// sees it end, and a later call starts over.
void CloudServicesManager::OnDisable() { EndCutShortTasks(); }

void CloudServicesManager::OnDestroy() { EndCutShortTasks(); }

// Only an unfinished initialisation is resolved and forgotten. A finished one stays stored, so
// switching the manager off and on does not sign in again. Waiting code sees a normal end here,
// not an error.
void CloudServicesManager::EndCutShortTasks() {
    if (_initializeTask && !_initializeTask->IsDone()) {
        _initializeTask->Resolve();
        _initializeTask.reset();
    }
    // An upgrade that was cut short counts as not done, so its waiters receive false.
    for (AsyncResult<bool>& upgrade : _upgrades) upgrade.Resolve(false);
    _upgrades.clear();
}

AsyncResult<void> CloudServicesManager::InitializeAsync() {
    // Callers share one task, whether it is still running or has ended without an error, so the
    // sign-in is not run twice.
    if (_initializeTask) return *_initializeTask;
    AsyncResult<void> task;
    // Stored before the routine starts, because the routine compares it with its own task and
    // clears it on failure.
    _initializeTask = task;
    if (!StartRoutine(InitializeInternalAsync(task)) && !task.IsDone()) {
        // Not active: no routine can run it; a later call tries again.
        _initializeTask.reset();
        task.Resolve();
    }
    return task;
}

bool CloudServicesManager::IsSignedIn() const {
    ICloudPlayerAccount* account = CloudServices::Account();
    return account && account->IsSignedIn();
}

std::string CloudServicesManager::PlayerId() const {
    ICloudPlayerAccount* account = CloudServices::Account();
    return account ? account->PlayerId() : std::string();
}

// The task ends without an error even when the sign-in fails; the failure is only logged. Code
// that waits for it has to ask IsSignedIn for the outcome.
Routine CloudServicesManager::InitializeInternalAsync(AsyncResult<void> task) {
    Error error;
    if (!ServicesInstalled()) {
        Log::Info("Cloud services are not installed; the game plays without a cloud account.");
    } else {
        co_await InitializeCloudServicesAsync(error);
        bool platformGames = false;
        PlatformOutcome outcome = PlatformOutcome::None;
        // This step has no error to hand back: when it fails, platformGames stays false and the
        // anonymous branch below takes over.
        if (!error) co_await TryAuthenticatePlatformGamesAsync(platformGames, outcome);
        if (!error && platformGames) {
            if (outcome == PlatformOutcome::LeftAlone)
                Log::Info("Cloud services initialized; the signed-in account has no player information yet, so the "
                          "platform games account was neither signed in with nor linked.");
            else
                Log::Info("Cloud services initialized with the platform games account.");
        } else if (!error) {
            bool signedIn = false;
            co_await SignInAnonymouslyIfNeededAsync(signedIn, error);
            if (!error && signedIn)
                Log::Info("Cloud services initialized with anonymous sign-in.");
            else if (!error)
                Log::Info("Cloud services initialized with the account already signed in (player ID: {}); no "
                          "anonymous sign-in was needed.",
                          PlayerId());
        }
    }
    if (error) {
        Log::Exception("CloudServicesManager: the cloud sign-in failed: " + error->message);
        // Forgetting the failed task lets a later InitializeAsync start afresh, and the comparison
        // keeps a newer task from being dropped. It happens before Resolve, so a waiter that
        // retries at once does not get the old task back. Missing services set no error, so in
        // that case the task is kept.
        if (_initializeTask && *_initializeTask == task) _initializeTask.reset();
    }
    task.Resolve();
}

Routine CloudServicesManager::InitializeCloudServicesAsync(Error& error) {
    ICloudServicesCore* core = CloudServices::Core();
    if (!core) {
        error = NotInstalled();
        co_return;
    }
    // Initialising or initialised: go on at once, without waiting for the core.
    if (core->state() == CloudServicesState::Uninitialized) {
        AsyncResult<void> init = co_await core->InitializeAsync();
        if (init.Failed()) {
            error = init.error();
            co_return;
        }
    }
    // The routine stops with the manager, so reaching this line means it still exists.
    Log::Info("Cloud services initialized.");
}

// A true result means only that the step ended without an error; it also covers an account that
// was left alone. Callers tell the cases apart by outcome.
Routine CloudServicesManager::TryAuthenticatePlatformGamesAsync(bool& result, PlatformOutcome& outcome) {
    result = false;
    outcome = PlatformOutcome::None;
    IPlatformGamesService* games = CloudServices::PlatformGames();
    if (!games) co_return;
    AsyncResult<PlatformGamesSignInStatus> status = co_await games->Authenticate();
    // Success of the call is tested before its value is read, and a completed call can still carry
    // a status such as Canceled.
    if (!status.Succeeded() || status.value() != PlatformGamesSignInStatus::Success) {
        Log::Info("Platform games login failed: {}.",
                  status.Succeeded() ? StatusName(status.value()) : status.error().message.c_str());
        co_return;
    }
    // A fresh code: a code once given cannot sign in or link again.
    AsyncResult<std::optional<std::string>> code = co_await games->RequestServerSideAccess(true);
    if (code.Failed()) {
        Log::Exception("CloudServicesManager: the platform games auth code request failed: " + code.error().message);
        co_return;
    }
    if (!code.value() || code.value()->empty()) co_return;  // no code, or an empty one
    Error error;
    co_await SignInOrLinkPlatformGamesAsync(*code.value(), outcome, error);
    // The error stops here and result stays false, which is what lets the initialisation go on to
    // the anonymous sign-in.
    if (error) {
        Log::Exception("CloudServicesManager: the platform games sign-in failed: " + error->message);
        co_return;
    }
    result = true;
}

// The code is taken by value, so the coroutine holds its own copy while it is suspended.
Routine CloudServicesManager::SignInOrLinkPlatformGamesAsync(std::string authCode, PlatformOutcome& outcome,
                                                             Error& error) {
    ICloudPlayerAccount* account = CloudServices::Account();
    if (!account) {
        error = NotInstalled();
        co_return;
    }
    // There are three cases: nobody signed in leads to a sign-in, an account without player
    // information is left alone, and any other account is linked.
    if (!account->IsSignedIn()) {
        AsyncResult<void> signIn = co_await account->SignInWithPlatformGamesAsync(authCode);
        if (signIn.Failed()) {
            error = signIn.error();
            co_return;
        }
        outcome = PlatformOutcome::SignedIn;
        Log::Info("Signed in with the platform games account. Player ID: {}", account->PlayerId());
        co_return;
    }
    if (!account->PlayerInfo()) {
        // No error is set, so the caller counts this as handled and does not try an anonymous
        // sign-in on top.
        outcome = PlatformOutcome::LeftAlone;
        Log::Info("A cloud account is signed in without player information; it is left as it is.");
        co_return;
    }
    AsyncResult<void> link = co_await account->LinkWithPlatformGamesAsync(authCode);
    if (link.Failed()) {
        // An account that is already linked is the wanted end state, so this one code counts as
        // success; other codes are passed on.
        if (link.error().code != ICloudPlayerAccount::AccountAlreadyLinkedError) {
            error = link.error();
            co_return;
        }
        outcome = PlatformOutcome::AlreadyLinked;
        Log::Info("The platform games account is already linked to the signed-in account.");
        co_return;
    }
    outcome = PlatformOutcome::Linked;
    Log::Info("Linked the platform games account to the existing account. Player ID: {}", account->PlayerId());
}

Routine CloudServicesManager::SignInAnonymouslyIfNeededAsync(bool& signedIn, Error& error) {
    signedIn = false;
    ICloudPlayerAccount* account = CloudServices::Account();
    if (!account) {
        error = NotInstalled();
        co_return;
    }
    // Leaves signedIn false with no error, which is how the caller knows that an account was
    // already there.
    if (account->IsSignedIn()) co_return;
    AsyncResult<void> signIn = co_await account->SignInAnonymouslyAsync();
    if (signIn.Failed()) {
        error = signIn.error();
        co_return;
    }
    signedIn = true;
    Log::Info("Signed in anonymously. Player ID: " + account->PlayerId());
}

AsyncResult<bool> CloudServicesManager::TryUpgradeAnonymousAccountToPlatformGamesAsync() {
    AsyncResult<bool> result;
    if (!ServicesInstalled()) {
        result.Resolve(false);
        return result;
    }
    // Listed before the routine starts, so that EndCutShortTasks can find it and UpgradeAsync can
    // take it out again.
    _upgrades.push_back(result);
    if (!StartRoutine(UpgradeAsync(result))) result.Resolve(false);
    return result;
}

Routine CloudServicesManager::UpgradeAsync(AsyncResult<bool> result) {
    bool upgraded = false;
    PlatformOutcome outcome = PlatformOutcome::None;
    co_await TryAuthenticatePlatformGamesAsync(upgraded, outcome);
    if (upgraded && outcome != PlatformOutcome::LeftAlone)
        Log::Info("Upgraded the anonymous account to the platform games account.");
    else if (upgraded)
        Log::Info("The anonymous account has no player information yet; it was not upgraded.");
    else
        Log::Info("The anonymous account was not upgraded to the platform games account.");
    // Taken off the list before it is resolved, so that a waiter which switches the manager off in
    // response does not have this finished upgrade resolved a second time.
    std::erase(_upgrades, result);
    result.Resolve(upgraded);
}

}  // namespace vask
