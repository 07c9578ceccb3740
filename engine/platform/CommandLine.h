// The game's command line: --headless, --frames N, --data-dir DIR, --screenshot FILE, --window WxH.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vask {

struct CommandLine {
    bool headless = false;
    int frames = -1;  // run until quit when negative
    std::string dataDir;
    std::string screenshot;
    int windowWidth = 1280, windowHeight = 720;  // the window's size in pixels when it opens
    bool help = false;

    // Nullopt with a message in error when an option is unknown or lacks its value.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
    static const char* Usage();
};

}  // namespace vask
