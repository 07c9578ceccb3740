// Runs the game: parses the command line, opens the window (unless headless) and loops frames.
#pragma once

namespace vask {
int RunApp(int argc, char** argv);
}
