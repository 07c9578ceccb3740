// vask-battle: fights one battle from a JSON file headless (or in a window) and prints the result.
#include "battle/BattleRunner.h"

int main(int argc, char** argv) { return vask::RunBattleRunnerMain(argc, argv); }
