// The headless battle runner: whole battles to their end, the same input giving the same output,
// and clear messages for bad files.
#include <gtest/gtest.h>

#include "battle/BattleRunner.h"
#include "engine/render/Graphics.h"

namespace vask::test {
namespace {

// Feeds JSON text through ParseBattleRunInput, hands good input to RunBattle, and checks the
// outcome, the survivors and the JSON made from the result. Parse covers the first step for tests
// that expect good input: a refusal is reported with the parser's own message, and an empty input
// comes back so that the caller still has a value. The tests that fight switch to the null
// renderer first. The refusal cases call the parser directly and start no battle.
BattleRunInput Parse(const std::string& text) {
    std::string error;
    auto input = ParseBattleRunInput(text, error);
    // ASSERT_TRUE returns without a value, which a function with a return type cannot do, so the
    // check is an EXPECT and the fallback follows it.
    EXPECT_TRUE(input) << error;
    return input.value_or(BattleRunInput{});
}

// Adds up soldiers, not stacks. An empty list gives 0, the same as a side whose stacks are all at
// zero.
int Left(const std::vector<BattleRunStack>& side) {
    int n = 0;
    for (const auto& s : side) n += s.count;
    return n;
}

TEST(BattleRunnerTest, AFarStrongerArmyWinsOnEitherSide) {
    Graphics::UseNullRenderer();
    auto strong = R"([{"class": "Knight", "count": 80}, {"class": "Archer", "count": 40}])";
    auto weak = R"([{"class": "Warrior", "count": 25}])";
    BattleRunResult win = RunBattle(Parse(std::string(R"({"seed": 7, "player": )") + strong + R"(, "enemy": )" + weak + "}"));
    ASSERT_TRUE(win.finished);
    EXPECT_TRUE(win.victory);
    EXPECT_EQ(Left(win.enemyLeft), 0);
    // The strong side starts with 80 + 40 = 120 soldiers, so more than half of it has to survive.
    EXPECT_GT(Left(win.playerLeft), 60);
    EXPECT_GT(win.fixedSteps, 0);
    // A fixed step is 0.02 seconds, so 500 steps make 10 seconds. The tolerance leaves room for
    // rounding.
    EXPECT_NEAR(win.gameSeconds, win.fixedSteps * 0.02, 1e-3);

    // The same two armies change places, so a win that came from the player's side alone would
    // show here.
    BattleRunResult loss = RunBattle(Parse(std::string(R"({"seed": 8, "player": )") + weak + R"(, "enemy": )" + strong + "}"));
    ASSERT_TRUE(loss.finished);
    EXPECT_FALSE(loss.victory);
    EXPECT_EQ(Left(loss.playerLeft), 0);
    EXPECT_NE(loss.ToJson().find(R"("outcome":"Defeat")"), std::string::npos);
}

TEST(BattleRunnerTest, TheSameFileGivesTheSameBattle) {
    Graphics::UseNullRenderer();
    auto text = R"({"seed": 11, "player": [{"class": "Warrior", "count": 60}, {"class": "Cavalry", "count": 20}],
                    "enemy": [{"class": "Pikeman", "count": 50}, {"class": "Archer", "count": 30, "upgrades": [0]}]})";
    // The text is parsed afresh for each run, and the whole JSON is compared, so a difference in
    // any reported value fails the test.
    std::string first = RunBattle(Parse(text)).ToJson();
    EXPECT_EQ(RunBattle(Parse(text)).ToJson(), first);
    // Two empty strings would be equal as well; this shows that the JSON holds a real result.
    EXPECT_NE(first.find(R"("fixedSteps":)"), std::string::npos);
}

TEST(BattleRunnerTest, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each reason is only a part of the expected message. The two huge branch numbers would become
    // 0 and -1 if cut to 32 bits, and both of those are accepted elsewhere in these tests, so the
    // range has to be checked before the number is narrowed. In the total case, 60000 + 40001 is
    // one soldier over the limit although each stack alone is below it.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "must hold one object"},
        {R"({"player": [], "enemy": []})", "\"seed\" must be a whole number"},
        {R"({"seed": 1, "enemy": []})", "\"player\" must be a list"},
        {R"({"seed": 1, "player": [{"class": "Dragon", "count": 1}], "enemy": []})", "unknown class \"Dragon\""},
        {R"({"seed": 1, "player": [{"class": "Warrior", "count": -2}], "enemy": []})", "whole \"count\""},
        {R"({"seed": 1, "player": [{"class": "Warrior", "count": 2, "upgrades": [0, "x"]}], "enemy": []})",
         "branch numbers"},
        {R"({"seed": 1, "player": [{"class": "Warrior", "count": 2, "upgrades": [4294967296]}], "enemy": []})",
         "branch numbers"},
        {R"({"seed": 1, "player": [{"class": "Warrior", "count": 2, "upgrades": [-4294967297]}], "enemy": []})",
         "branch numbers"},
        {R"({"seed": 1, "player": [{"class": "Warrior", "count": 2}], "enemy": [{"class": "Warrior", "count": 0}]})",
         "at least one soldier"},
        // A side's total is capped as a stack is, whatever the number of stacks.
        {R"({"seed": 1, "player": [{"class": "Warrior", "count": 60000}, {"class": "Archer", "count": 40001}],
             "enemy": [{"class": "Warrior", "count": 1}]})",
         "more than 100000 soldiers in all"},
        // Warrior's first level has one branch; its data has no twelfth level.
        {R"({"seed": 1, "player": [{"class": "Warrior", "count": 2, "upgrades": [1]}], "enemy": []})",
         "class Warrior has no upgrade branch 1 at level slot 0"},
        {R"({"seed": 1, "player": [{"class": "Warrior", "count": 2}],
             "enemy": [{"class": "Knight", "count": 2, "upgrades": [-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0]}]})",
         "class Knight has no upgrade branch 0 at level slot 11"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseBattleRunInput(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace
}  // namespace vask::test
