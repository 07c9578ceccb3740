// The outcome of a world map load: success and a message for the log.
#pragma once

#include <string>
#include <utility>

namespace vask {

struct WorldLoadResult {
    bool Success = false;
    std::string Message;

    WorldLoadResult() = default;
    WorldLoadResult(bool success, std::string message) : Success(success), Message(std::move(message)) {}
    static WorldLoadResult Ok(std::string message) { return {true, std::move(message)}; }
    static WorldLoadResult Fail(std::string message) { return {false, std::move(message)}; }
};

}  // namespace vask
