// The desktop's cloud services. The desktop has no platform games service, so by default its
// sign-in reports Unavailable; the anonymous sign-in uses a local player id (32 hex digits) kept in
// StandInFile in the data folder, so every launch's sign-in resumes the same player. As with the
// account service, a launch starts signed out until it signs in. The modes (--cloud MODE) make the
// other paths reachable:
//   unavailable     no platform games service (the default)
//   available       the platform games sign-in succeeds and gives a fresh auth code per request
//   cancel          the player cancels the platform games sign-in
//   empty-code      the sign-in succeeds but the auth code is empty
//   already-linked  a sign-in is restored at initialisation, and linking it fails as already linked
//   fail-init       the services core's initialisation fails
// Results complete on the frame after the call, as a service's answers come later.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/CloudServices.h"

namespace vask {

enum class CloudStandInMode { Unavailable, Available, Cancel, EmptyCode, AlreadyLinked, FailInit };

std::optional<CloudStandInMode> ParseCloudStandInMode(std::string_view name);
const char* CloudStandInModeNames();  // for the usage text

class StandInCloud final : public ICloudServicesCore, public ICloudPlayerAccount, public IPlatformGamesService {
public:
    static constexpr const char* StandInFile = "cloud_standin.json";

    explicit StandInCloud(CloudStandInMode mode);
    ~StandInCloud() override;
    StandInCloud(const StandInCloud&) = delete;
    StandInCloud& operator=(const StandInCloud&) = delete;

    // Installs this as all three services.
    void Install();
    CloudStandInMode mode() const { return _mode; }

    // ICloudServicesCore
    CloudServicesState state() const override { return _state; }
    AsyncResult<void> InitializeAsync() override;

    // ICloudPlayerAccount
    bool IsSignedIn() const override { return _signedIn; }
    std::string PlayerId() const override { return _signedIn ? _playerId : std::string(); }
    std::optional<CloudPlayerInfo> PlayerInfo() const override;
    AsyncResult<void> SignInAnonymouslyAsync() override;
    AsyncResult<void> SignInWithPlatformGamesAsync(const std::string& authCode) override;
    AsyncResult<void> LinkWithPlatformGamesAsync(const std::string& authCode) override;

    // IPlatformGamesService
    void Activate() override { _activated = true; }
    AsyncResult<PlatformGamesSignInStatus> Authenticate() override;
    AsyncResult<std::optional<std::string>> RequestServerSideAccess(bool forceRefreshToken) override;

    bool activated() const { return _activated; }
    int codesIssued() const { return _codesIssued; }

    static bool IsValidPlayerId(std::string_view id);

private:
    // The stored id (made and stored on first use).
    bool LoadStandInFile();
    bool SaveStandInFile();
    std::string LocalPlayerId();
    void SignIn(bool linked);
    // Fails the result when the services core is not initialised, as the account service does.
    bool RefusedUninitialized(AsyncResult<void>& result) const;
    // An answer on the next frame, as the service's would come.
    template <class T, class F>
    AsyncResult<T> Later(F work);

    CloudStandInMode _mode;
    CloudServicesState _state = CloudServicesState::Uninitialized;
    std::optional<AsyncResult<void>> _initialization;
    bool _signedIn = false, _linked = false, _activated = false, _gamesSignedIn = false;
    std::string _playerId;
    bool _fileRead = false;
    int _codesIssued = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);  // answers still queued check it
};

}  // namespace vask
