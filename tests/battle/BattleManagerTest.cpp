// The battle controller: per-side caps, batches in planning and combat, the refusals of a start
// and that they change nothing, combat targets, cancel and reset, the battlefield's tint and size, and
// how large a soldier is drawn.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/BoxVolume.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Physics2DRaycaster.h"
#include "engine/ui/UiFactory.h"

namespace vask::test {
namespace {

using Relationships::RelationshipType;

// Caps come from the preset's per-side limit and the two army sizes. The larger army gets up to
// the limit and the smaller about its share of both limits together: at 300 a side, 100 v 500
// gives 600 * 100 / 600 = 100. Very small armies get more than that share. 10 v 1000 would work
// out at about 6, yet all 10 may stand, and 50 v 1000 at 200 a side gives 20 where the share is
// about 19. No side's cap exceeds its own army.
TEST_F(BattleTest, ActiveCapsFollowTheQualityPresetAndTheArmies) {
    struct Case {
        int preset, allies, enemies, allyCap, enemyCap;
    };
    const Case cases[] = {
        {2, 100, 500, 100, 300}, {2, 500, 100, 300, 100}, {2, 10, 1000, 10, 300},
        {0, 30, 30, 30, 30},     {1, 1, 400, 1, 200},     {1, 50, 1000, 20, 200},
    };
    for (const Case& c : cases) {
        // The preset has to be set before Start, because a running battle keeps the caps it began
        // with.
        Prefs::SetInt("Settings.QualityPreset", c.preset);
        ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, c.allies}}), Roster({{UnitClass::Warrior, c.enemies}})));
        EXPECT_EQ(bm->ActiveAllyCap(), c.allyCap) << c.allies << " v " << c.enemies;
        EXPECT_EQ(bm->ActiveEnemyCap(), c.enemyCap) << c.allies << " v " << c.enemies;
        EXPECT_EQ(bm->TotalActiveBattleCap(), 2 * bm->MaxBattleUnits());
        // The cancel ends the round; without it the next Start would be refused because a battle
        // is still active.
        EXPECT_TRUE(bm->CancelActiveBattleWithoutResult());
    }
}

// With 45 soldiers a side and room for 100, the cap never holds anyone back here, so the counts
// show the batch size alone: 30 first, then the other 15.
TEST_F(BattleTest, PlanningBringsTheEnemyInBatchesThenCombatBringsBothSides) {
    Prefs::SetInt("Settings.QualityPreset", 0);  // 100 a side
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 45}}), Roster({{UnitClass::Warrior, 45}})));
    EXPECT_TRUE(bm->IsInPlanningPhase());
    // The first enemy batch is placed inside Start itself, before any step has run.
    EXPECT_EQ(bm->ActiveEnemyCount(), 30);
    EXPECT_EQ(bm->ActiveAllyCount(), 0);  // the player places soldiers in planning; none arrive
    // During planning the remaining 15 enemies follow within three steps.
    Steps(3);
    EXPECT_EQ(bm->ActiveEnemyCount(), 45);
    EXPECT_EQ(bm->RemainingEnemyReserveCount(), 0);
    // BeginCombat places the first ally batch straight away, so 30 allies stand there without a
    // step in between.
    bm->BeginCombat();
    EXPECT_TRUE(bm->IsCombatActive());
    EXPECT_FALSE(bm->IsInPlanningPhase());
    EXPECT_EQ(bm->ActiveAllyCount(), 30);
    for (BattleWarrior* w : bm->AllNPCs[RelationshipType::Ally]) {
        EXPECT_TRUE(w->HasEnemy());
        EXPECT_TRUE(bm->IsInPlanningZone(w->Position(), RelationshipType::Ally));  // placed inside the zone
    }
    Steps(55);  // one batch interval later the rest arrive
    EXPECT_EQ(bm->ActiveAllyCount(), 45);
    EXPECT_EQ(bm->RemainingAlliesToDeploy(), 0);
    // The player's soldiers stand in the deploy zone, the enemy above it.
    Bounds zone;
    // The bounds are filled through the argument and are meaningful only when the call returns
    // true, hence the assert before they are used.
    ASSERT_TRUE(bm->TryGetPlayerDeployBounds(zone));
    for (BattleWarrior* w : bm->AllNPCs[RelationshipType::Enemy]) {
        // Enemies stand at least one formation cell above the zone's top edge, with half a unit of
        // tolerance.
        EXPECT_GE(w->Position().y, zone.max().y + bm->formationCellSpacing - 0.5f);
        EXPECT_TRUE(bm->IsInPlanningZone(w->Position(), RelationshipType::Enemy));  // the enemy is never held to it
        // The same position is refused for an ally, which shows that the answer depends on the
        // side as well as on the point.
        EXPECT_FALSE(bm->IsInPlanningZone(w->Position(), RelationshipType::Ally));
    }
    // The point lies far to the right and far below, so x is pulled to the right edge and y to the
    // bottom edge. The z of 7 is flattened to 0. The resulting corner still counts as inside, so
    // the zone includes its edges.
    Vector3 clamped = bm->ClampToPlanningZone({zone.center.x + 1000, zone.center.y - 1000, 7}, RelationshipType::Ally);
    EXPECT_EQ(clamped.x, zone.max().x);
    EXPECT_EQ(clamped.y, zone.min().y);
    EXPECT_EQ(clamped.z, 0);
    EXPECT_TRUE(bm->IsInPlanningZone(clamped, RelationshipType::Ally));
    // The calls are compared by position because their order matters: the camera stops following
    // before it is moved and zoomed. Entry 1 is left unchecked.
    EXPECT_EQ(camera.calls[0], "stop following");
    EXPECT_EQ(camera.calls[2], "pos -500 500");
    EXPECT_EQ(camera.calls[3], "zoom 18");
}

// A batch size of zero means no batch limit. The first wave then fills the side up to its cap, 100
// of the 150 enemies, and 50 wait in reserve.
TEST_F(BattleTest, ABatchSizeOfZeroStillFillsTheRoomAndDeathsAreRefilledAtOnce) {
    Prefs::SetInt("Settings.QualityPreset", 0);
    // Set before Start, since Start already brings the first wave.
    bm->CONST_BATCH_SPAWN_SIZE = 0;
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 20}}), Roster({{UnitClass::Warrior, 150}})));
    EXPECT_EQ(bm->ActiveEnemyCap(), 100);
    EXPECT_EQ(bm->ActiveEnemyCount(), 100);
    bm->BeginCombat();
    EXPECT_EQ(bm->ActiveAllyCount(), 20);
    // Three deaths free three places, which the reserve fills at once: 50 - 3 = 47 remain, and the
    // field is back at 100.
    Kill(RelationshipType::Enemy, 3);
    EXPECT_EQ(bm->ActiveEnemyCount(), 100);  // the reserve stepped in before the win check
    EXPECT_EQ(bm->RemainingEnemyReserveCount(), 47);
    EXPECT_EQ(bm->CorpseCount(), 3);
    EXPECT_FALSE(bm->IsBattleEnded());
}

// The caps are fixed at the start for the whole battle. No preset is set first, so the battle
// begins with the 300 a side that the counts below confirm.
TEST_F(BattleTest, APresetLoweredMidBattleKeepsTheCapsItStartedWith) {
    bm->CONST_BATCH_SPAWN_SIZE = 0;  // fill the room at once
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 300}}), Roster({{UnitClass::Warrior, 600}})));
    bm->BeginCombat();
    // 300 v 600 leaves the allies 600 * 300 / 900 = 200 places, while the enemy is held to the
    // per-side limit of 300.
    ASSERT_EQ(bm->ActiveAllyCount(), 200);  // the armies' share of 600 on the field
    ASSERT_EQ(bm->ActiveEnemyCount(), 300);
    Prefs::SetInt("Settings.QualityPreset", 0);  // 100 a side from now on
    EXPECT_EQ(bm->MaxBattleUnits(), 300);
    // The whole enemy front falls and the other 300 step in. A cap that followed the lowered
    // preset would let only 100 of them onto the field.
    Kill(RelationshipType::Enemy, 300);
    // The reserve keeps coming, so the battle can still be won.
    EXPECT_EQ(bm->ActiveEnemyCount(), 300);
    EXPECT_EQ(bm->RemainingEnemyReserveCount(), 0);
    // With the reserve empty, the second 300 deaths leave no enemy at all, and only now is the
    // battle won.
    Kill(RelationshipType::Enemy, 300);
    EXPECT_TRUE(bm->IsBattleEnded());
    EXPECT_TRUE(bm->PlayerWon());
}

TEST_F(BattleTest, TheNextBattleTakesTheCapsOfTheNewPreset) {
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 300}}), Roster({{UnitClass::Warrior, 300}})));
    Prefs::SetInt("Settings.QualityPreset", 0);
    // While the battle runs, the limit reported is the one it started with, not the one in the
    // settings.
    EXPECT_EQ(bm->MaxBattleUnits(), 300);
    EXPECT_TRUE(bm->CancelActiveBattleWithoutResult());
    // Cancelling releases the held limit, so the new preset shows at once, before another battle
    // starts.
    EXPECT_EQ(bm->MaxBattleUnits(), 100);
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 300}}), Roster({{UnitClass::Warrior, 300}})));
    EXPECT_EQ(bm->ActiveEnemyCap(), 100);
    EXPECT_TRUE(bm->CancelActiveBattleWithoutResult());
}

// One live battle serves as the witness for the whole test. Its 8 enemies, its corpse count and
// its hidden map must read the same after each refused start.
TEST_F(BattleTest, RefusedStartsChangeNothing) {
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 5}}), Roster({{UnitClass::Warrior, 8}})));
    {
        // This refusal is a warning, as asking twice is harmless; the broken setups further down
        // are reported as errors.
        LogCapture log;
        EXPECT_FALSE(Start(Roster({{UnitClass::Warrior, 5}}), Roster({{UnitClass::Warrior, 5}})));
        EXPECT_TRUE(log.Contains("StartBattle ignored: another battle is already active.", LogLevel::Warning));
        EXPECT_EQ(bm->ActiveEnemyCount(), 8);
    }
    // The field stays as it is while a start is checked: hide the map so the controller is not planning.
    bm->_battleMap->SetActive(false);
    ASSERT_FALSE(bm->IsInPlanningPhase());
    int corpseCount = bm->CorpseCount();

    // One way to break the setup. `breakIt` changes shared state just before the start, and
    // `message` is a part of the error expected for it.
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::vector<std::pair<UnitClass, int>> allies;
        const char* message;
    };
    // A reference to the live table, so the cases edit what the controller reads. They also rely
    // on its order: row 0 serves the Warrior and row 3 the Archer.
    auto& rows = NPCData::BattleNPCData::Current()->_npcs;
    // `auto` without a reference makes a copy, which is what allows the rows to be put back after
    // each case.
    auto savedRows = rows;
    auto savedTemplates = bm->battleWarriorTemplates;
    // A knight whose speed read past float range, and one whose upgrades multiply its health past it.
    UnitClassSO fastKnight = *UnitClassSO::LoadForClass(UnitClass::Knight);
    for (auto& [stat, value] : fastKnight.baseStats)
        if (stat == fastKnight.statMoveSpeed) value = std::numeric_limits<float>::infinity();
    UnitClassSO strongKnight = *UnitClassSO::LoadForClass(UnitClass::Knight);
    // 3e38 is still a finite float, as the limit is about 3.4e38, so a check for infinity alone
    // would let it through. It is far beyond what a whole number of hit points can hold.
    for (auto& [stat, value] : strongKnight.baseStats)
        if (stat == strongKnight.statHealth) value = 3e38f;
    const Case cases[] = {
        {"a speed that is not finite", [&] { gm->unitClasses[UnitClass::Knight] = &fastKnight; }, {{UnitClass::Knight, 2}},
         "Knight soldiers have a Move Speed of inf, which the battle cannot count with"},
        {"a health past whole numbers", [&] { gm->unitClasses[UnitClass::Knight] = &strongKnight; }, {{UnitClass::Knight, 2}},
         "Knight soldiers have a Health of 3e+38, which the battle cannot count with"},
        {"no template for a class", [&] { bm->battleWarriorTemplates.pop_back(); }, {{UnitClass::Pikeman, 2}},
         "ally roster has unit class 'Pikeman'"},
        {"a template without a soldier",
         [&] {
             // A template is a function that builds a soldier under a parent. This one returns a
             // bare object without the soldier component, so the start has to look at what a
             // template makes and not just at whether one is listed.
             bm->battleWarriorTemplates.push_back(
                 {UnitClass::Cavalry, [](Transform* parent) { return GameObject::CreateInactive("Empty", parent); }});
         },
         {{UnitClass::Cavalry, 2}}, "has no BattleWarrior"},
        {"a row that never searches", [&] { rows[0].IS_AUTO_FINDING_NEW_ENEMIES = false; }, {{UnitClass::Warrior, 2}},
         "Warrior soldiers never look for a new enemy"},
        {"a row without reach", [&] { rows[0].CONST_DISTANCE_TO_START_ATTACKING = 0; }, {{UnitClass::Warrior, 2}},
         "Warrior soldiers have no attack range"},
        {"no row", [&] { rows.erase(rows.begin() + 3); }, {{UnitClass::Archer, 2}}, "no soldier behaviour row for Archer"},
        {"a speed spread as large as the speed", [&] { rows[0].CONST_SPEED_OF_MOVE_DISPERSION = 50; },
         {{UnitClass::Warrior, 2}}, "Warrior soldiers could stand still or walk backwards"},
        {"a class nobody can find", [&] { gm->unitClasses.erase(UnitClass::Knight); }, {{UnitClass::Knight, 2}},
         "no unit class record for Knight"},
        {"an empty roster", [] {}, {}, "StartBattle: ally or enemy roster is empty."},
        {"no camera", [&] { IBattleCameraController::Current() = nullptr; }, {{UnitClass::Warrior, 2}},
         "StartBattle: camera controller is not available."},
    };
    for (const Case& c : cases) {
        c.breakIt();
        // A fresh capture for each case, so a message left by an earlier case cannot satisfy this
        // one.
        LogCapture log;
        // The enemy roster is valid and has 3 soldiers, unlike the 8 on the field, so a start that
        // wrongly took effect would show in the count.
        EXPECT_FALSE(Start(Roster(c.allies), Roster({{UnitClass::Warrior, 3}}))) << c.name;
        EXPECT_TRUE(log.Contains(c.message, LogLevel::Error)) << c.name;
        EXPECT_EQ(bm->ActiveEnemyCount(), 8) << c.name;
        EXPECT_EQ(bm->CorpseCount(), corpseCount) << c.name;
        EXPECT_FALSE(bm->_battleMap->activeSelf()) << c.name;
        // Everything is restored whichever part was broken, so the cases stay independent of their
        // order. The assignment to the Knight entry also brings it back after the case that erased
        // it.
        rows = savedRows;
        bm->battleWarriorTemplates = savedTemplates;
        gm->unitClasses[UnitClass::Knight] = UnitClassSO::LoadForClass(UnitClass::Knight);
        IBattleCameraController::Current() = &camera;
    }
    // An upgrade multiplies a stack's health past what the class's own value shows.
    UnitClassSO upgradedKnight = *UnitClassSO::LoadForClass(UnitClass::Knight);
    // 2e9 still fits a 32-bit whole number, whose limit is 2147483647. The upgrade on the stack
    // lifts it past that, and the reported value begins with 22, so the check must use the
    // upgraded health and not the class value.
    for (auto& [stat, value] : upgradedKnight.baseStats)
        if (stat == upgradedKnight.statHealth) value = 2e9f;
    gm->unitClasses[UnitClass::Knight] = &upgradedKnight;
    {
        LogCapture log;
        // The roster is built from a stack here because the upgrade belongs to the stack.
        EXPECT_FALSE(Start(BattleRosterSnapshot::FromGarrisonUnitsDeployable("x", {Stack(UnitClass::Knight, 2, {0})}),
                           Roster({{UnitClass::Warrior, 3}})));
        EXPECT_TRUE(log.Contains("Knight soldiers have a Health of 22", LogLevel::Error));
        EXPECT_EQ(bm->ActiveEnemyCount(), 8);
    }
    // Puts the loaded record back, so the manager does not keep a pointer to a local of this test.
    gm->unitClasses[UnitClass::Knight] = UnitClassSO::LoadForClass(UnitClass::Knight);
    // A missing battle map is refused, not a crash.
    Object::Destroy(bm->_battleMap.get());
    // Destruction is not immediate; the frame lets it go through before the start is tried.
    Frames(1);
    LogCapture log;
    EXPECT_FALSE(Start(Roster({{UnitClass::Warrior, 2}}), Roster({{UnitClass::Warrior, 2}})));
    EXPECT_TRUE(log.Contains("StartBattle: battle map is not assigned.", LogLevel::Error));
    // Two more frames run with the map gone, to show that the refusal leaves nothing behind that
    // fails later.
    Frames(2);
}

// Each seeker stands at the origin and picks among the same three enemies, so a different choice
// can only come from its class's score.
TEST_F(BattleTest, TargetsAtCombatStartFollowEachClassesScore) {
    bm->battleFormationPickMode = BattleFormationPickMode::ManualInspector;
    ASSERT_TRUE(Start(Roster({{UnitClass::Archer, 1}, {UnitClass::Cavalry, 1}, {UnitClass::Warrior, 1}}),
                      Roster({{UnitClass::Warrior, 3}})));
    auto& enemies = bm->AllNPCs[RelationshipType::Enemy];
    ASSERT_EQ(enemies.size(), 3u);
    // Straight ahead but far, or near but off to the side.
    enemies[0]->transform().SetPosition({0, 10, 0});
    enemies[1]->transform().SetPosition({6, 4, 0});
    enemies[2]->transform().SetPosition({30, 0.5f, 0});
    struct Case {
        UnitClass seeker;
        int best;
    };
    for (const Case& c : {Case{UnitClass::Archer, 1}, Case{UnitClass::Cavalry, 0}, Case{UnitClass::Warrior, 1}}) {
        GameObject* go = MakeSoldierObject(c.seeker, nullptr);
        go->SetActive(true);
        auto* seeker = go->GetComponent<BattleWarrior>();
        seeker->ConfigureForRosterEntry(Stack(c.seeker, 1), {"x", 0, 0});
        // Sets the side and the position, and so follows the configuring, which gives the soldier
        // its stack.
        seeker->PrepareForSpawn(RelationshipType::Ally, {0, 0, 0});
        EXPECT_EQ(bm->GetBestNPC(RelationshipType::Enemy, seeker), enemies[c.best]) << UnitClassName(c.seeker);
    }
    // With no soldier on the other side, combat start only drops the locks.
    bm->DeleteAllNPC();
    ASSERT_TRUE(bm->AllNPCs[RelationshipType::Enemy].empty());
    // Nothing is expected of these two calls except that they return normally when the target list
    // is empty.
    bm->ReassignAllBattleTargets();
    bm->SetEnemiesToAllNPC();
}

// The same tap is tried in both phases: no effect in planning, 13 hit points in combat.
TEST_F(BattleTest, TapsDuringPlanningDoNothingAndCancelResetsEverything) {
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 4}}), Roster({{UnitClass::Warrior, 4}})));
    BattleWarrior* enemy = bm->AllNPCs[RelationshipType::Enemy].front();
    int hp = enemy->CurrentHitPoints();
    enemy->OnPointerClick();
    EXPECT_EQ(enemy->CurrentHitPoints(), hp);
    bm->BeginCombat();
    enemy->OnPointerClick();
    EXPECT_EQ(enemy->CurrentHitPoints(), hp - 13);

    EXPECT_TRUE(bm->CancelActiveBattleWithoutResult());
    EXPECT_FALSE(bm->IsCombatActive());
    EXPECT_FALSE(bm->_battleMap->activeSelf());
    EXPECT_EQ(bm->GetCurrentActiveCount(), 0);
    EXPECT_EQ(bm->ActiveAllyCap(), 0);
    // Both sides go back to the pool on a cancel: 4 + 4 = 8.
    EXPECT_EQ(bm->PooledCount(UnitClass::Warrior), 8);
    // The last camera call undoes the \"stop following\" made at the start.
    EXPECT_EQ(camera.calls.back(), "follow");
    LogCapture log;
    // A second cancel finds no battle; it returns false and logs nothing.
    EXPECT_FALSE(bm->CancelActiveBattleWithoutResult());
    EXPECT_TRUE(log.Lines().empty());
    // The next battle reuses the pooled soldiers.
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 4}}), Roster({{UnitClass::Warrior, 4}})));
    // Only the 4 enemies are drawn from the pool of 8, because allies are not placed until combat
    // begins.
    EXPECT_EQ(bm->PooledCount(UnitClass::Warrior), 4);
}

// Takes the whole way from a screen point through the raycaster to the soldier, where the test
// above calls the click handler directly.
TEST_F(BattleTest, ATapOnTheScreenStrikesTheEnemySoldierUnderIt) {
    Screen::SetSize(1280, 720);
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform().SetPosition({-500, 500, -10});
    // An orthographic size of 18 is half the view's height, so 720 pixels cover 36 units.
    camObject->AddComponent<Camera>()->orthographicSize = 18;  // 20 pixels per world unit
    camObject->AddComponent<Physics2DRaycaster>();
    EventSystem* events = UiFactory::CreateEventSystem();
    // Input reading is switched off so that only the pointer events fed in below count.
    events->readInputModule = false;
    bm->battleFormationPickMode = BattleFormationPickMode::ManualInspector;  // a layout that stays on screen
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 2}}), Roster({{UnitClass::Warrior, 2}})));
    bm->BeginCombat();
    BattleWarrior* enemy = bm->AllNPCs[RelationshipType::Enemy].front();
    int hp = enemy->CurrentHitPoints();
    // The soldiers have just been placed; their colliders must be brought to the same positions
    // before a ray can hit them.
    Physics2D::SyncTransforms();
    Vector3 p = enemy->Position();
    // World to screen by hand: the camera at (-500, 500) maps to the middle of the screen, (640,
    // 360). A soldier at (-498, 503) would be at (680, 420).
    Vector2 screen{640 + (p.x + 500) * 20, 360 + (p.y - 500) * 20};
    // A click needs a press and a release by the same pointer, so both are sent at the same point.
    events->ProcessPointer({0, screen, PointerPhase::Down, true});
    events->ProcessPointer({0, screen, PointerPhase::Up, true});
    EXPECT_EQ(enemy->CurrentHitPoints(), hp - 13);
}

TEST_F(BattleTest, TintComesFromTheTileUnderThePartyOrTheFallback) {
    // Plain black counts as a tile without a usable colour, not as a dark terrain.
    BattleTileData grass{{0.2f, 0.6f, 0.2f, 1}}, black{{0, 0, 0, 1}};
    BattleMapTile grassTile{&grass}, blackTile{&black};
    bm->battleTile = &grassTile;
    EXPECT_EQ(bm->BattleTileTerrainColor()->g, 0.6f);
    {
        LogCapture log;
        // The unusable tile replaces the grass one: the renderer takes the neutral colour, and the
        // controller reports no terrain colour at all instead of the fallback.
        bm->ApplyTileStyle(&blackTile);
        EXPECT_TRUE(log.Contains("No usable TileSO terrain color", LogLevel::Warning));
        EXPECT_EQ(bm->battleMapRenderer->color.r, BattleManager::NeutralTerrainColorFallback.r);
        EXPECT_FALSE(bm->BattleTileTerrainColor().has_value());
    }
    // Null is not treated like an unusable tile: no neutral colour here, the assigned battle tile
    // is used.
    bm->ApplyTileStyle(nullptr);  // the battle tile stands in
    EXPECT_EQ(bm->battleMapRenderer->color.g, 0.6f);
    // A start without a party or map keeps the tint and leaves no active tile.
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 2}}), Roster({{UnitClass::Warrior, 2}})));
    bm->CancelActiveBattleWithoutResult();
    EXPECT_EQ(bm->battleMapRenderer->color.g, 0.6f);
    EXPECT_EQ(bm->BattleTileTerrainColor()->g, 0.6f);
}

TEST_F(BattleTest, TheFieldIsGrassWideEnoughAndSoldiersAreDrawnLargerThanTheirBodies) {
    // Without a map the field is tinted as grassland, and the bands take that tint.
    std::optional<Color> tint = bm->BattleTileTerrainColor();
    ASSERT_TRUE(tint.has_value());
    EXPECT_GT(tint->g, tint->r);
    EXPECT_GT(tint->g, tint->b);
    EXPECT_EQ(bm->battleMapRenderer->color.g, tint->g);

    // The camera, at the battle zoom or its widest, on a tall-screen phone, at any corner of its
    // box, sees only ground.
    Bounds ground = bm->battleMapRenderer->bounds();
    Bounds box = bm->battleConfiner->GetComponent<BoxVolume>()->bounds();
    // The view's half width is size * 20 / 9, for a 20:9 screen: 40 by 18 at the battle zoom and
    // about 71 by 32 at the widest.
    for (float size : {18.0f, 32.0f}) {
        Vector2 half{size * 20 / 9, size};
        // Two opposite corners are enough. The low one tests the left and bottom edges, the high
        // one the right and top, and x and y do not affect each other.
        for (Vector3 corner : {box.min(), box.max()}) {
            SCOPED_TRACE(size);
            EXPECT_LE(ground.min().x, corner.x - half.x);
            EXPECT_GE(ground.max().x, corner.x + half.x);
            EXPECT_LE(ground.min().y, corner.y - half.y);
            EXPECT_GE(ground.max().y, corner.y + half.y);
        }
    }

    // The picture grows, the body keeps its radius.
    for (UnitClass c : AllUnitClasses) {
        SCOPED_TRACE(UnitClassName(c));
        GameObject* go = MakeSoldierObject(c, nullptr, 0.25f);
        go->SetActive(true);
        auto* warrior = go->GetComponent<BattleWarrior>();
        ASSERT_NE(warrior->_spriteRenderer, nullptr);
        EXPECT_FLOAT_EQ(go->GetComponent<CircleCollider2D>()->radius(), 0.25f);
        // `lossyScale` takes the parents into account, so this also fails if the root were scaled
        // too, which would enlarge the picture a second time.
        EXPECT_FLOAT_EQ(warrior->_spriteRenderer->transform().lossyScale().x, SoldierVisualScale);
        float drawn = warrior->_spriteRenderer->bounds().size().x;
        EXPECT_GT(drawn, 0.8f) << "a soldier reads at the battle zoom";
        // The figure fills about 0.6 of its picture: with formation cells 1.2 apart, neighbours
        // stay apart while the picture's box stays under 2.
        EXPECT_LT(drawn, 2.0f) << "neighbours in a formation stay apart";
        Object::Destroy(go);
    }
}

}  // namespace
}  // namespace vask::test
