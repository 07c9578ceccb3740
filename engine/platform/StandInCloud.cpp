// The desktop stand-in of the cloud services.
#include "engine/platform/StandInCloud.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {
// One object answers as services core, player account and platform games service, and the mode
// picks which answers succeed. Asynchronous calls queue their work through Later, so their checks
// run against the state at delivery, not at the call. Initialisation has to succeed before the
// account calls do, while an auth code needs Activate and then a successful Authenticate. The
// sign-in paths meet in SignIn, which makes sure a player id exists before writing the file.
constexpr int ModeCount = 6;
// The order has to match CloudStandInMode, because ParseCloudStandInMode casts the index found
// here straight to the enum: "cancel" is at index 2 and so becomes Cancel.
constexpr const char* ModeNames[ModeCount] = {"unavailable", "available", "cancel", "empty-code", "already-linked", "fail-init"};

std::string StandInPath() { return Files::Join(Files::DataFolder(), StandInCloud::StandInFile); }

// Draws one random value per digit, giving the 32 lowercase hex digits that IsValidPlayerId
// demands; any other form would be rejected when the file is next loaded.
std::string NewPlayerId() {
    std::random_device device;
    std::string id;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) id += digits[device() % 16];
    return id;
}
}  // namespace

// The match is exact and case-sensitive; an unknown name gives nullopt, so the caller decides what
// to fall back to.
std::optional<CloudStandInMode> ParseCloudStandInMode(std::string_view name) {
    for (int i = 0; i < ModeCount; ++i)
        if (name == ModeNames[i]) return static_cast<CloudStandInMode>(i);
    return std::nullopt;
}

const char* CloudStandInModeNames() { return "unavailable, available, cancel, empty-code, already-linked, fail-init"; }

bool StandInCloud::IsValidPlayerId(std::string_view id) {
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

StandInCloud::StandInCloud(CloudStandInMode mode) : _mode(mode) {}

StandInCloud::~StandInCloud() {
    if (CloudServices::Core() == this) CloudServices::Install(nullptr, nullptr, nullptr);
}

void StandInCloud::Install() { CloudServices::Install(this, this, this); }

template <class T, class F>
AsyncResult<T> StandInCloud::Later(F work) {
    AsyncResult<T> result;
    // The work captures a raw this, so the weak pointer has to be checked before it runs. Once the
    // object is gone, a queued answer fails its result instead of touching freed members.
    MainThread::Post([result, work, alive = std::weak_ptr<int>(_alive)]() mutable {
        if (alive.expired()) return (void)result.Fail({"stand-in: the cloud services were shut down"});
        work(result);
    });
    return result;
}

// Returns false only when a file exists but gives no valid id. A missing file is the normal first
// launch and counts as success with _playerId left empty.
bool StandInCloud::LoadStandInFile() {
    if (_fileRead) return true;
    // Set before reading, so the file is tried once per object and a bad one is not read again.
    _fileRead = true;
    std::string path = StandInPath();
    if (!Files::Exists(path)) return true;
    auto text = Files::ReadText(path);
    // With exceptions turned off, malformed text parses to a discarded value. That is not an
    // object, so it ends as an empty id and fails the check below, as a failed read does.
    nlohmann::json json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    std::string id = json.is_object() ? json.value("playerId", std::string()) : std::string();
    if (!IsValidPlayerId(id)) {
        // Keep the unreadable file for whoever wants to look, and start with a new id.
        Log::Warning("[Cloud] {} holds no valid player id; it is kept aside and a new id is made", path);
        Files::MoveAside(path);
        return false;
    }
    _playerId = id;
    return true;
}

bool StandInCloud::SaveStandInFile() {
    nlohmann::json json{{"playerId", _playerId}, {"signedIn", _signedIn}};
    return Files::WriteText(StandInPath(), json.dump(2));
}

std::string StandInCloud::LocalPlayerId() {
    LoadStandInFile();
    // A stored id wins; a new one is made only when loading left none. It exists only in memory
    // until SignIn saves it.
    if (_playerId.empty()) _playerId = NewPlayerId();
    return _playerId;
}

void StandInCloud::SignIn(bool linked) {
    // Called for its effect: it fills _playerId, which the save below writes.
    LocalPlayerId();
    _signedIn = true;
    // A link already made is kept, so SignIn(false) never clears it.
    _linked = _linked || linked;
    SaveStandInFile();
}

AsyncResult<void> StandInCloud::InitializeAsync() {
    // Calls during or after a successful initialisation share one result. A failure puts the state
    // back to Uninitialized, so the next call starts a new attempt.
    if (_initialization && _state != CloudServicesState::Uninitialized) return *_initialization;
    _state = CloudServicesState::Initializing;
    _initialization = Later<void>([this](AsyncResult<void>& result) {
        if (_mode == CloudStandInMode::FailInit) {
            _state = CloudServicesState::Uninitialized;
            result.Fail({"stand-in: the cloud services could not be initialised (--cloud fail-init)"});
            return;
        }
        _state = CloudServicesState::Initialized;
        LoadStandInFile();
        // As the account service does, the stored session comes back with the next sign-in (same
        // player id), not here; already-linked always starts signed in, linked elsewhere.
        if (_mode == CloudStandInMode::AlreadyLinked) SignIn(false);
        result.Resolve();
    });
    return *_initialization;
}

std::optional<CloudPlayerInfo> StandInCloud::PlayerInfo() const {
    if (!_signedIn) return std::nullopt;
    return CloudPlayerInfo{_playerId, _linked};
}

// True means the result has already been failed, so the caller must return without completing it
// again.
bool StandInCloud::RefusedUninitialized(AsyncResult<void>& result) const {
    if (_state == CloudServicesState::Initialized) return false;
    result.Fail({"stand-in: the cloud services are not initialised"});
    return true;
}

AsyncResult<void> StandInCloud::SignInAnonymouslyAsync() {
    return Later<void>([this](AsyncResult<void>& result) {
        if (RefusedUninitialized(result)) return;
        if (_signedIn) return (void)result.Fail({"stand-in: a player is already signed in"});
        SignIn(false);
        result.Resolve();
    });
}

AsyncResult<void> StandInCloud::SignInWithPlatformGamesAsync(const std::string& authCode) {
    // The auth code is captured by copy because the caller's string may be gone by the time the
    // work runs.
    return Later<void>([this, authCode](AsyncResult<void>& result) {
        if (RefusedUninitialized(result)) return;
        if (authCode.empty()) return (void)result.Fail({"stand-in: the auth code is empty"});
        if (_signedIn) return (void)result.Fail({"stand-in: a player is already signed in"});
        SignIn(true);
        result.Resolve();
    });
}

AsyncResult<void> StandInCloud::LinkWithPlatformGamesAsync(const std::string& authCode) {
    return Later<void>([this, authCode](AsyncResult<void>& result) {
        if (RefusedUninitialized(result)) return;
        if (!_signedIn) return (void)result.Fail({"stand-in: no player is signed in"});
        // Tested before the empty code, so an existing link is reported as such whatever code is
        // given. Only this failure carries AccountAlreadyLinkedError, which lets a caller tell it
        // from the others.
        if (_mode == CloudStandInMode::AlreadyLinked || _linked)
            return (void)result.Fail({"stand-in: the account is already linked", AccountAlreadyLinkedError});
        if (authCode.empty()) return (void)result.Fail({"stand-in: the auth code is empty"});
        // The link lives in memory only; the saved file holds no field for it, so a new launch
        // starts unlinked.
        _linked = true;
        result.Resolve();
    });
}

// The result resolves even when the player is not signed in: the outcome is in the status, not in
// a failure. Unavailable and FailInit both take the default case and report Unavailable.
AsyncResult<PlatformGamesSignInStatus> StandInCloud::Authenticate() {
    return Later<PlatformGamesSignInStatus>([this](AsyncResult<PlatformGamesSignInStatus>& result) {
        PlatformGamesSignInStatus status = PlatformGamesSignInStatus::Unavailable;
        switch (_mode) {
            case CloudStandInMode::Available:
            case CloudStandInMode::EmptyCode:
            case CloudStandInMode::AlreadyLinked: status = PlatformGamesSignInStatus::Success; break;
            case CloudStandInMode::Cancel: status = PlatformGamesSignInStatus::Canceled; break;
            default: break;
        }
        // A missing Activate overrides whatever the mode chose.
        if (!_activated) status = PlatformGamesSignInStatus::InternalError;
        // Anything but Success also drops an earlier games sign-in, after which
        // RequestServerSideAccess fails.
        _gamesSignedIn = status == PlatformGamesSignInStatus::Success;
        result.Resolve(status);
    });
}

AsyncResult<std::optional<std::string>> StandInCloud::RequestServerSideAccess(bool forceRefreshToken) {
    using Code = std::optional<std::string>;
    return Later<Code>([this, forceRefreshToken](AsyncResult<Code>& result) {
        if (!_gamesSignedIn) return (void)result.Fail({"stand-in: no player is signed in to the platform games service"});
        // Resolves with a present but empty string, not nullopt, so the caller can carry it on to
        // the sign-in, which refuses it.
        if (_mode == CloudStandInMode::EmptyCode) return (void)result.Resolve(Code(std::string()));
        // A forced refresh always gives a code never given before.
        if (forceRefreshToken || _codesIssued == 0) ++_codesIssued;
        // Unforced requests repeat the last code: calls with false, false, true give
        // standin-auth-1, standin-auth-1, standin-auth-2.
        result.Resolve(Code("standin-auth-" + std::to_string(_codesIssued)));
    });
}

}  // namespace vask
