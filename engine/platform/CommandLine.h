// The game's command line: --headless, --frames N, --data-dir DIR, --screenshot FILE, --window WxH,
// the stand-in services' modes (--ads MODE, --ads-thread, --cloud MODE), --clock UTC, --script FILE,
// --open PANEL and --no-tutorial.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/StandInAdMediation.h"
#include "engine/platform/StandInCloud.h"

namespace vask {

struct CommandLine {
    bool headless = false;
    int frames = -1;  // run until quit when negative
    std::string dataDir;
    std::string screenshot;
    // Unset: the card with a window, rewards straight away headless.
    std::optional<AdStandInMode> ads;
    bool adsThread = false;
    CloudStandInMode cloud = CloudStandInMode::Unavailable;
    std::optional<int64_t> clock;  // the wall clock at start, in ticks
    std::string script;
    int windowWidth = 1280, windowHeight = 720;  // the window's size in pixels when it opens
    bool noTutorial = false;  // the first-launch tutorial does not arm in this run (its flag stays as stored)
    std::string open;  // a panel to open once the world has loaded ("diplomacy" or "diplomacy:Sands"); the app checks it
    bool help = false;

    AdStandInMode AdsMode() const { return ads.value_or(headless ? AdStandInMode::Reward : AdStandInMode::Card); }

    // Nullopt with a message in error when an option is unknown, lacks its value or has a bad one.
    static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
    static const char* Usage();
};

}  // namespace vask
