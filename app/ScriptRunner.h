// Runs driven from outside (--script FILE): one verb a line, '#' starts a comment. The script is
// read and checked with the command line, before the data folder is touched; a bad line is
// "script line N: ..." and the game does not start. The first verb runs on the first frame after
// GameLoaded, the verbs run one after another (a verb may take several frames), and the script's end
// is a normal quit. A verb that cannot act when its time comes (no such object, a control that a
// player could not tap: in a closed popup, off the screen, locked or covered; a screenshot
// headless) logs "script line N: ..." and the run quits normally with exit status 3.
//
// The verbs are rows of one table (ScriptVerbs) and the members of a `state` line rows of another
// (ScriptStateMembers); a new verb or member is a new row.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Engine.h"

namespace vask {

struct ScriptVerb;

// One line of a script, with its arguments checked and converted.
struct ScriptStep {
    int line = 0;
    const ScriptVerb* verb = nullptr;
    std::vector<std::string> args;
    double number = 0;     // seconds, frames, a slider value
    Vector2 point{};       // tap positions
    std::string text;      // a path or file name
    int64_t ticks = 0;     // clock: the time, or the step when relative
    bool relative = false;

    // Run-time state of the verb while it spans frames.
    int calls = 0;
    double startTime = 0;
    int64_t startFrame = 0;
};

struct Script {
    std::vector<ScriptStep> steps;
};

class ScriptRun;

enum class VerbResult { Done, Wait, Failed };

struct ScriptVerb {
    const char* name;
    const char* arguments;  // as the usage shows them ("X Y"); empty for none
    const char* help;
    // Checks and converts step.args; false with a message (without the line number) otherwise.
    bool (*parse)(ScriptStep& step, std::string& error);
    // Called before each frame until it returns Done; Failed after run.Fail(message).
    VerbResult (*run)(ScriptStep& step, ScriptRun& run);
};

// The verbs every run knows, in the order the usage lists them.
const std::vector<ScriptVerb>& ScriptVerbs();

// One member of a `state` line: its name and its value now.
struct ScriptStateMember {
    const char* name;
    nlohmann::ordered_json (*value)();
};
const std::vector<ScriptStateMember>& ScriptStateMembers();

// The verbs' part of --help.
std::string ScriptUsage();

// Nullopt with "script line N: ..." in error for the first bad line.
std::optional<Script> ParseScript(std::string_view text, std::string& error);
// Reads the file too; an unreadable file is an error like a bad line.
std::optional<Script> LoadScript(const std::string& path, std::string& error);

// The wall clock of a driven run: once set (--clock or the clock verb) it moves with the game's
// unscaled time, set afresh at each frame's start so every reader in the frame sees the same time.
class ScriptClock : public EngineSystem {
public:
    static constexpr int Order = -1000;  // before every other system
    static ScriptClock& Instance();
    void SetUtc(int64_t ticks);
    void Advance(int64_t ticks);
    bool active() const { return _active; }
    void BeginFrame() override { Apply(); }
    void OnEngineReset() override { _active = false; }

private:
    void Apply();
    bool _active = false;
    int64_t _baseTicks = 0;
    double _baseUnscaled = 0;
};

// The running script. The frame loop calls BeforeFrame before each frame and AfterPresent after it
// is shown.
class ScriptRun {
public:
    // writeScreenshot writes the frame just shown (null headless); state lines go to printLine.
    ScriptRun(Script script, std::function<bool(const std::string&)> writeScreenshot,
              std::function<void(const std::string&)> printLine);
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    void BeforeFrame();
    void AfterPresent();

    bool failed() const { return _failed; }
    bool finished() const { return _finished; }
    bool headless() const { return !_writeScreenshot; }

    // For the verbs.
    void Fail(std::string message) { _failure = std::move(message); }
    void PrintLine(const std::string& line) { _printLine(line); }
    // Asks for the next shown frame to be written to path.
    void RequestScreenshot(std::string path) { _screenshotPath = std::move(path); }
    // The outcome of the last request: nullopt while it waits for a frame.
    std::optional<bool> screenshotResult() const { return _screenshotResult; }
    void ClearScreenshotResult() { _screenshotResult.reset(); }
    void Finish();

private:
    void HandleGameLoaded();

    Script _script;
    std::function<bool(const std::string&)> _writeScreenshot;
    std::function<void(const std::string&)> _printLine;
    size_t _next = 0;
    int64_t _firstFrame = -1;  // the frame the first verb runs in; -1 until the game has loaded
    bool _failed = false, _finished = false;
    std::string _failure;
    std::string _screenshotPath;
    std::optional<bool> _screenshotResult;
};

// A `state` line: one JSON object of every member.
std::string ScriptStateLine();

}  // namespace vask
