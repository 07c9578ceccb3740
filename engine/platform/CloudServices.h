// The cloud services as the game sees them, behind three interfaces: the services core (state and
// initialisation), the cloud player account (sign-in state, player id and information, anonymous
// sign-in, sign-in and linking by a platform games auth code) and the platform games service
// (activation, sign-in with a status, server auth codes). Every call that waits on the service
// returns an AsyncResult; its continuations run on the main thread. A phone build installs the real
// services' bindings; the desktop installs StandInCloud.
#pragma once

#include <optional>
#include <string>

#include "engine/platform/AsyncResult.h"

namespace vask {

enum class CloudServicesState { Uninitialized, Initializing, Initialized };

class ICloudServicesCore {
public:
    virtual ~ICloudServicesCore() = default;
    virtual CloudServicesState state() const = 0;
    // One initialisation at a time: a call while one runs, or after one succeeded, returns it.
    virtual AsyncResult<void> InitializeAsync() = 0;
};

struct CloudPlayerInfo {
    std::string id;
    bool linkedToPlatformGames = false;
};

class ICloudPlayerAccount {
public:
    // The error code of a link to a platform games account that is linked already.
    static constexpr int AccountAlreadyLinkedError = 10003;

    virtual ~ICloudPlayerAccount() = default;
    virtual bool IsSignedIn() const = 0;
    virtual std::string PlayerId() const = 0;  // empty while signed out
    // The signed-in account's information, once the service holds it.
    virtual std::optional<CloudPlayerInfo> PlayerInfo() const = 0;
    virtual AsyncResult<void> SignInAnonymouslyAsync() = 0;
    virtual AsyncResult<void> SignInWithPlatformGamesAsync(const std::string& authCode) = 0;
    virtual AsyncResult<void> LinkWithPlatformGamesAsync(const std::string& authCode) = 0;
};

enum class PlatformGamesSignInStatus { Success, Canceled, Unavailable, InternalError };

class IPlatformGamesService {
public:
    virtual ~IPlatformGamesService() = default;
    virtual void Activate() = 0;
    virtual AsyncResult<PlatformGamesSignInStatus> Authenticate() = 0;
    // The server auth code of the signed-in player; forceRefreshToken asks for a fresh one. The
    // service may answer with no code at all (none) as well as with an empty one.
    virtual AsyncResult<std::optional<std::string>> RequestServerSideAccess(bool forceRefreshToken) = 0;
};

// The installed services; null until the app installs them.
class CloudServices {
public:
    static ICloudServicesCore* Core() { return _core; }
    static ICloudPlayerAccount* Account() { return _account; }
    static IPlatformGamesService* PlatformGames() { return _games; }
    static void Install(ICloudServicesCore* core, ICloudPlayerAccount* account, IPlatformGamesService* games) {
        _core = core;
        _account = account;
        _games = games;
    }

private:
    static inline ICloudServicesCore* _core = nullptr;
    static inline ICloudPlayerAccount* _account = nullptr;
    static inline IPlatformGamesService* _games = nullptr;
};

}  // namespace vask
