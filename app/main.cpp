// The desktop entry point: command line, window and the frame loop.
#include "app/App.h"

int main(int argc, char** argv) { return vask::RunApp(argc, argv); }
