// Log output and capture sinks.
#include "engine/platform/Log.h"

#include <algorithm>
#include <cstdio>

namespace vask {

namespace {
// Holds the address of each living LogCapture without owning it. Being a local static, the list is
// built on first use, so logging during static initialisation finds it ready.
std::vector<LogCapture*>& Captures() {
    static std::vector<LogCapture*> captures;
    return captures;
}
LogLevel& ConsoleLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        default: return "exception";
    }
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    // Each capture needs its own copy of the text: the formatting overloads pass a view of a
    // temporary string.
    for (LogCapture* c : Captures()) c->_lines.push_back({level, std::string(text)});
    // Relies on the enum's order: at Warning, Info is skipped while Error and Exception print. The
    // precision bounds the output, as a view need not end in a null.
    if (level >= ConsoleLevel())
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
}

void Log::SetConsoleLevel(LogLevel level) { ConsoleLevel() = level; }

LogCapture::LogCapture() { Captures().push_back(this); }
// Unregisters, or Write would follow a dangling pointer.
LogCapture::~LogCapture() { std::erase(Captures(), this); }

// Level and fragment must match on the same line, and the level exactly.
bool LogCapture::Contains(std::string_view fragment, LogLevel level) const {
    return std::any_of(_lines.begin(), _lines.end(), [&](const LogLine& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

bool LogCapture::Contains(std::string_view fragment) const {
    return std::any_of(_lines.begin(), _lines.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) { return l.level == level; }));
}

}  // namespace vask
