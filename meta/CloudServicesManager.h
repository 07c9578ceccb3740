// The cloud sign-in, at every launch and unseen: the cloud account signs in with the device's
// platform games account, or is linked to it when an account is already signed in; otherwise the
// player is signed in anonymously. The outcome is only logged; the game never waits for it and
// plays the same whether it succeeds, fails or still runs. Works over the installed CloudServices
// (the desktop's StandInCloud); with none installed it logs that and signs nothing in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/IService.h"
#include "engine/platform/AsyncResult.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace vask {

class CloudServicesManager : public Component, public IService {
public:
    // The running or finished initialisation, shared by every caller; a failed one is forgotten,
    // so the next call starts over. It always completes normally: failures are logged.
    AsyncResult<void> InitializeAsync();
    bool IsSignedIn() const;
    std::string PlayerId() const;  // empty while signed out
    // The platform games sign-in once more; logs whether the anonymous account was upgraded.
    AsyncResult<bool> TryUpgradeAnonymousAccountToPlatformGamesAsync();

    bool hasInitializeTask() const { return _initializeTask.has_value(); }

    void Awake() override;  // activates the platform games service
    void Start() override;  // registers, then starts the sign-in without waiting for it
    void OnDisable() override;
    void OnDestroy() override;

private:
    // What the platform games step did with the cloud account.
    enum class PlatformOutcome { None, SignedIn, Linked, AlreadyLinked, LeftAlone };
    using Error = std::optional<AsyncError>;

    Routine InitializeInternalAsync(AsyncResult<void> task);
    Routine InitializeCloudServicesAsync(Error& error);
    Routine TryAuthenticatePlatformGamesAsync(bool& result, PlatformOutcome& outcome);
    Routine SignInOrLinkPlatformGamesAsync(std::string authCode, PlatformOutcome& outcome, Error& error);
    Routine SignInAnonymouslyIfNeededAsync(bool& signedIn, Error& error);
    Routine UpgradeAsync(AsyncResult<bool> result);
    // Its routines have stopped: ends the tasks they would have ended, and forgets the run.
    void EndCutShortTasks();

    std::optional<AsyncResult<void>> _initializeTask;
    std::vector<AsyncResult<bool>> _upgrades;  // answered when the manager goes before they end
};

}  // namespace vask
