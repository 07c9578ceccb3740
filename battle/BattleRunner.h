// The headless battle runner: fights one battle described in a small JSON file with the game's own
// rules and data, on fixed frames, and reports the outcome as one JSON object. Used by the
// vask-battle executable, its tests and the battle benchmarks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/UnitClass.h"

namespace vask {

struct BattleRunStack {
    UnitClass unitClass = UnitClass::None;
    int count = 0;
    std::vector<int> upgrades;  // the save's slot form: branch per class level, -1 for none
};

struct BattleRunInput {
    int seed = 0;
    std::vector<BattleRunStack> player, enemy;
};

struct BattleRunOptions {
    bool watch = false;              // a window shows the battle in real time
    bool plan = false;               // with watch: the player places the army and presses Play
    std::string screenshotPath;      // written at screenshotAtSeconds of game time
    float screenshotAtSeconds = 0;
    double maxGameSeconds = 1800;    // a battle still undecided then is reported as unfinished
};

struct BattleRunResult {
    bool finished = false;
    bool windowClosed = false;  // the --watch window was closed before the battle was decided
    bool victory = false;  // for the player
    double gameSeconds = 0;
    long long fixedSteps = 0;
    std::vector<BattleRunStack> playerLeft, enemyLeft;
    bool screenshotWritten = false;
    std::string error;  // why the battle could not start or be shown

    std::string ToJson() const;
};

class BattleManager;

// One battle's scene as the runner builds it: the campaign manager with both armies as garrisons, the
// update loop, the battlefield and its camera, in a private data folder. The benchmarks drive it
// frame by frame; RunBattle fights it to the end.
class BattleSession {
public:
    explicit BattleSession(const BattleRunInput& input);
    ~BattleSession();
    BattleSession(const BattleSession&) = delete;
    BattleSession& operator=(const BattleSession&) = delete;

    // The planning HUD and the battlefield's tap and swipe input, before Start.
    void EnablePlanning();
    // StartBattle with both armies; false when the controller refuses.
    bool Start();
    // Frames until the enemy has marched in (its cap or its roster used up).
    void RunPlanning();
    void BeginCombat();
    // One frame of one fixed step.
    void Frame();
    bool ended() const { return _ended; }
    std::function<void()> onEnded;  // called inside the step that ends the battle
    bool victory() const { return _victory; }
    BattleManager* manager() const { return _manager; }
    std::vector<BattleRunStack> PlayerLeft() const;
    std::vector<BattleRunStack> EnemyLeft() const;

private:
    struct Scratch;
    std::unique_ptr<Scratch> _scratch;
    BattleManager* _manager = nullptr;
    bool _ended = false;
    bool _victory = false;
};

// Reads the file's text; nothing and a message for anything that is not a valid battle.
std::optional<BattleRunInput> ParseBattleRunInput(const std::string& text, std::string& error);

// Fights the battle to its end. Sets up its own scene in a private data folder and clears it after.
BattleRunResult RunBattle(const BattleRunInput& input, const BattleRunOptions& options = {});

// Why an unfinished battle did not finish, as vask-battle says it: the window was closed, or game
// time ran out.
std::string UnfinishedBattleMessage(const BattleRunResult& result, const BattleRunOptions& options);

// The command line of vask-battle: FILE (or - for stdin), --watch, --plan, --screenshot SHOT --at SECONDS.
int RunBattleRunnerMain(int argc, char** argv);

}  // namespace vask
