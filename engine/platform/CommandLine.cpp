// Command-line parsing.
#include "engine/platform/CommandLine.h"

#include <charconv>

#include "engine/time/Time.h"

namespace vask {

// Turns the argument list into a CommandLine and holds the help text. Parse walks the list once
// from left to right, and an option that takes a value consumes the next argument through a shared
// lambda. The first bad argument ends the parse with a message in error, and the fields set so far
// are dropped with it. A repeated option overwrites its earlier value. The help text is separate
// from the chain of comparisons, so a new option has to be added to both.
const char* CommandLine::Usage() {
    return "usage: vask [--headless] [--frames N] [--data-dir DIR] [--screenshot FILE] [--window WxH]\n"
           "            [--ads MODE] [--ads-thread] [--cloud MODE] [--clock UTC] [--script FILE] [--open PANEL]\n"
           "            [--no-tutorial]\n"
           "  --headless         run without a window or GL, at a fixed frame time\n"
           "  --frames N         quit normally after N frames\n"
           "  --data-dir DIR     keep saves and preferences in DIR\n"
           "  --screenshot FILE  write the last frame as a PNG when the game ends\n"
           "  --window WxH       open the window at W by H pixels (default 1280x720)\n"
           "  --ads MODE         the advertisement stand-in: card (default with a window), reward (default\n"
           "                     headless), close, late-reward, double-reward, fail-load, fail-display, fail-init\n"
           "  --ads-thread       the advertisement stand-in sends its events from a worker thread\n"
           "  --cloud MODE       the cloud stand-in: unavailable (default), available, cancel, empty-code,\n"
           "                     already-linked, fail-init\n"
           "  --clock UTC        start the wall clock at UTC (ISO 8601 ending in Z, as 2030-01-31T12:00:00Z);\n"
           "                     it then moves with the game's unscaled time\n"
           "  --script FILE      run the verbs of FILE, one a line, from the first frame after the game has loaded\n"
           "  --open PANEL       once the world has loaded, open a panel as a tap would: diplomacy, or\n"
           "                     diplomacy:FACTION with that faction selected (Player, Centerals, Sands, ...)\n"
           "  --no-tutorial      the first-launch tutorial does not arm in this run; its stored flag is kept\n";
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args, std::string& error) {
    CommandLine cl;
    // The program's own name must not be in args: element 0 is already compared with the options
    // and would be refused as unknown.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own step then passes it: with "--frames 10
        // --headless", i goes from 0 to 1 here and the loop goes on at 2. The next argument is
        // taken whatever it looks like, even if it starts with dashes.
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--frames") {
            const std::string* v = value("--frames");
            if (!v) return std::nullopt;
            int n = 0;
            auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            // from_chars stops at the first character that is no digit, so the end check is what
            // refuses "10s"; a number too large for int comes back in ec. Negative counts are
            // refused because a negative value in frames means no limit, while 0 is accepted.
            if (ec != std::errc() || p != v->data() + v->size() || n < 0) {
                error = "--frames needs a whole number of frames, not \"" + *v + "\"";
                return std::nullopt;
            }
            cl.frames = n;
        } else if (a == "--data-dir") {
            const std::string* v = value("--data-dir");
            if (!v) return std::nullopt;
            cl.dataDir = *v;
        } else if (a == "--screenshot") {
            const std::string* v = value("--screenshot");
            if (!v) return std::nullopt;
            cl.screenshot = *v;
        } else if (a == "--ads") {
            const std::string* v = value("--ads");
            if (!v) return std::nullopt;
            cl.ads = ParseAdStandInMode(*v);
            if (!cl.ads) {
                error = "--ads needs one of " + std::string(AdStandInModeNames()) + ", not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--no-tutorial") {
            cl.noTutorial = true;
        } else if (a == "--ads-thread") {
            cl.adsThread = true;
        } else if (a == "--cloud") {
            const std::string* v = value("--cloud");
            if (!v) return std::nullopt;
            // The field is a plain enum with a default, so the optional is checked here before its
            // mode is copied; ads is itself optional and takes the parse result directly.
            auto mode = ParseCloudStandInMode(*v);
            if (!mode) {
                error = "--cloud needs one of " + std::string(CloudStandInModeNames()) + ", not \"" + *v + "\"";
                return std::nullopt;
            }
            cl.cloud = *mode;
        } else if (a == "--clock") {
            const std::string* v = value("--clock");
            if (!v) return std::nullopt;
            cl.clock = WallClock::ParseIso8601(*v);
            if (!cl.clock) {
                error = "--clock needs a UTC time in ISO 8601 ending in Z (2030-01-31T12:00:00Z), not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--script") {
            const std::string* v = value("--script");
            if (!v) return std::nullopt;
            cl.script = *v;
        } else if (a == "--window") {
            const std::string* v = value("--window");
            if (!v) return std::nullopt;
            int w = 0, h = 0;
            const char* end = v->data() + v->size();
            auto [px, ex] = std::from_chars(v->data(), end, w);
            // px < end has to be tested before *px is read: for "1920" the number uses up the
            // whole text and px equals end.
            bool ok = ex == std::errc() && px < end && (*px == 'x' || *px == 'X');
            if (ok) {
                // The height starts just after the x. For "1920x1080" py reaches the end;
                // "1920x1080p" stops early, and "1920x" leaves no digits and sets ey.
                auto [py, ey] = std::from_chars(px + 1, end, h);
                ok = ey == std::errc() && py == end;
            }
            // Past 16384 no GL driver gives a frame that large.
            if (!ok || w < 320 || h < 240 || w > 16384 || h > 16384) {
                error = "--window needs a size such as 1920x1080 (320x240 to 16384x16384), not \"" + *v + "\"";
                return std::nullopt;
            }
            cl.windowWidth = w;
            cl.windowHeight = h;
        } else if (a == "--open") {
            const std::string* v = value("--open");
            if (!v) return std::nullopt;
            cl.open = *v;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later in the list still gives nullopt
            // rather than a result with help set.
            cl.help = true;
        } else {
            // Options are matched whole, so "--frames=10" ends up here.
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return cl;
}

}  // namespace vask
