// The player's placements during planning: the deploy zone, swipe spacing, taking soldiers back,
// the caps, the placement modes and the battlefield's touch input.
#include <gtest/gtest.h>

#include <SDL.h>

#include "BattleTestSupport.h"
#include "battle/BattlePlanningMapDeployInput.h"
#include "core/EventBusService.h"
#include "engine/input/Input.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"

namespace vask::test {
namespace {

using Relationships::RelationshipType;

// Input::SetScreenSize, the test camera and Finger share this size. They must agree, or a finger
// sent at a world point would come back as another point.
constexpr int ScreenW = 1280, ScreenH = 720;
// The test camera: the screen centre looks at (-500, 493), 20 pixels to a world unit.
constexpr float PixelsPerUnit = 20;
// The view is 64 by 36 units, x -532 to -468 and y 475 to 511. It reaches past the deploy zone on
// every side, so taps outside the zone are still on the screen.
const Vector2 LookAt{-500, 493};

class ProjectingCamera : public RecordingBattleCamera {
public:
    // Projection succeeds for every point and gives z 0, so a refusal in these tests comes from
    // the battle code. Pan calls are still recorded by the base class.
    bool TryScreenToGameplayPlane(Vector2 s, Vector3& world) const override {
        world = {LookAt.x + (s.x - ScreenW / 2.0f) / PixelsPerUnit, LookAt.y + (s.y - ScreenH / 2.0f) / PixelsPerUnit, 0};
        return true;
    }
};

// The inverse of the camera's projection: world (-510, 490) becomes pixel (440, 300), counted from
// the bottom left.
Vector2 ScreenOf(float x, float y) {
    return {(x - LookAt.x) * PixelsPerUnit + ScreenW / 2.0f, (y - LookAt.y) * PixelsPerUnit + ScreenH / 2.0f};
}

// SDL gives touch positions as fractions of the window with y growing downwards, while screen
// points here grow upwards, hence the division and the flip. A y of 180 is sent as 1 - 180/720 =
// 0.75. The device id is fixed, so fingers differ by id alone.
void Finger(Uint32 type, SDL_FingerID id, Vector2 screen) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = id;
    e.tfinger.x = screen.x / ScreenW;
    e.tfinger.y = 1.0f - screen.y / ScreenH;
    PlatformEvents::Dispatch(e);
}

class PlanningDeployTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        // The camera is a member of the fixture, so each test records into a fresh list of calls.
        IBattleCameraController::Current() = &projecting;
        Input::Install();
        Input::SetScreenSize(ScreenW, ScreenH);
        Input::SetMousePresent(false);
        placedEvents = 0;
        EventBusService::OnPlayerPlacedUnit.Add(this, [this] { ++placedEvents; });
    }
    void TearDown() override {
        // Some tests end with a finger still down. The reset keeps it from counting as a second
        // finger in the next test.
        Input::ResetState();
        BattleTest::TearDown();
    }
    // The player's garrison of two stacks, registered, and a battle against a small enemy.
    void StartAgainst(int warriors = 10, int archers = 5, int enemies = 20) {
        // Zero archers leave just the warriors to count: sizes 2 and 0 give one soldier left to
        // deploy after one placement.
        player = MakeGarrison("Player", {Stack(UnitClass::Warrior, warriors), Stack(UnitClass::Archer, archers)});
        Frames(1);
        ASSERT_TRUE(Start(BattleRosterSnapshot::FromGarrisonDeployable("Player"), Roster({{UnitClass::Warrior, enemies}})));
        ASSERT_TRUE(bm->IsInPlanningPhase());
    }
    // This is the manager's live list, not a copy. Placements append to it, so back() is the
    // newest soldier, and a size to compare with must be taken before the call.
    std::vector<BattleWarrior*>& Allies() { return bm->AllNPCs[RelationshipType::Ally]; }
    BattleUnitOrigin OriginOf(BattleWarrior* w) {
        BattleUnitOrigin o;
        EXPECT_TRUE(w->TryGetBattleOrigin(o));
        return o;
    }

    ProjectingCamera projecting;
    Garrison* player = nullptr;
    // Counts the placement events since SetUp. Tests compare it with the number of soldiers
    // placed, and removals must leave it alone.
    int placedEvents = 0;
};

// The zone: the confiner box (x -522..-478, y 486..500) inset by 0.5 on every side.
TEST_F(PlanningDeployTest, PlacementsLandInsideTheZoneAndTapsOutsideItLandOnItsEdge) {
    StartAgainst();
    Bounds zone;
    ASSERT_TRUE(bm->TryGetPlayerDeployBounds(zone));
    EXPECT_FLOAT_EQ(zone.min().x, -521.5f);
    EXPECT_FLOAT_EQ(zone.max().y, 499.5f);

    struct Case {
        Vector3 world;
        // The two entry points differ outside the zone: a world position is refused, while a
        // screen tap is moved to the nearest point of the zone. A case inside the zone therefore
        // adds two soldiers, and one outside adds one.
        bool placesByWorld;
        Vector3 landsAt;  // for a tap at that point
    };
    const Case cases[] = {
        {{-500, 490, 0}, true, {-500, 490, 0}},
        {{-521.5f, 486.5f, 3}, true, {-521.5f, 486.5f, 0}},  // the edge is inside; z is dropped
        {{-530, 490, 0}, false, {-521.5f, 490, 0}},
        {{-470, 510, 0}, false, {-478.5f, 499.5f, 0}},
        {{-500, 480, 0}, false, {-500, 486.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.world.x, c.world.y));
        size_t before = Allies().size();
        EXPECT_EQ(bm->TryDeployPlanningAllyAtWorldPosition(c.world), c.placesByWorld);
        if (c.placesByWorld) {
            Vector3 p = Allies().back()->transform().position();
            EXPECT_NEAR(p.x, c.landsAt.x, 1e-3f);
            EXPECT_NEAR(p.y, c.landsAt.y, 1e-3f);
            EXPECT_EQ(p.z, 0);
        }
        // The trip through pixels and back rounds a little, so positions are compared with a
        // tolerance.
        ASSERT_TRUE(bm->TryDeployPlanningAllyAtScreenPoint(ScreenOf(c.world.x, c.world.y)));
        ASSERT_EQ(Allies().size(), before + (c.placesByWorld ? 2 : 1));
        Vector3 p = Allies().back()->transform().position();
        EXPECT_NEAR(p.x, c.landsAt.x, 1e-3f);
        EXPECT_NEAR(p.y, c.landsAt.y, 1e-3f);
    }
    // Two cases add two soldiers and three add one, 7 in all, which leaves 8 of the 15 and should
    // have raised 7 events.
    EXPECT_EQ(bm->RemainingAlliesToDeploy(), 15 - static_cast<int>(Allies().size()));
    EXPECT_EQ(placedEvents, static_cast<int>(Allies().size()));
}

TEST_F(PlanningDeployTest, SwipePathPlacesOneSoldierPerFullSpacingAndNoneAtItsStart) {
    struct Case {
        float length, spacing;
        // The count is the length divided by the spacing, rounded down: 3.7 / 1.2 gives 3, at 1.2,
        // 2.4 and 3.6. A soldier may stand right at the end of the path, as with 1.2 / 1.2.
        int placed;
        float firstAt, stepping;
    };
    const Case cases[] = {
        {1.1f, 1.2f, 0, 0, 0},  {1.2f, 1.2f, 1, 1.2f, 1.2f}, {3.7f, 1.2f, 3, 1.2f, 1.2f},
        {0.35f, 0.01f, 3, 0.1f, 0.1f},  // the spacing is at least 0.1
        {6.0f, 2.0f, 3, 2.0f, 2.0f},
    };
    // The cases place 10 soldiers in all, so 40 warriors keep an empty roster from cutting a path
    // short.
    StartAgainst(40, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("length {} spacing {}", c.length, c.spacing));
        size_t before = Allies().size();
        // Diagonal, so that both axes count towards the length.
        float d = c.length / std::sqrt(2.0f);
        // The end lies 5 higher in z to show that height adds no length. If it did, the first path
        // would measure about 5.1 and place four soldiers instead of none.
        Vector3 from{-510, 488, 0}, to{-510 + d, 488 + d, 5};
        EXPECT_EQ(bm->TryDeployPlanningAlliesAlongWorldPath(from, to, c.spacing), c.placed);
        ASSERT_EQ(Allies().size(), before + c.placed);
        for (int k = 0; k < c.placed; ++k) {
            Vector3 p = Allies()[before + k]->transform().position();
            // Projects the soldier's offset onto the diagonal, which gives the distance walked
            // from the start of the path.
            float along = ((p.x - from.x) + (p.y - from.y)) / std::sqrt(2.0f);
            EXPECT_NEAR(along, c.firstAt + k * c.stepping, 1e-3f);
        }
        bm->DeleteAllNPC();
        bm->RestorePlanningEntry({});  // an entry without a unit changes nothing
    }
}

TEST_F(PlanningDeployTest, SwipeStopsAtTheFirstRefusalAndKeepsWhatItPlaced) {
    StartAgainst(3, 0);
    // Ten units at 1.2 have room for 8 soldiers, but the roster holds 3. The result is the number
    // really placed, and a second path with nothing left returns 0.
    EXPECT_EQ(bm->TryDeployPlanningAlliesAlongWorldPath({-515, 490, 0}, {-505, 490, 0}, 1.2f), 3);
    EXPECT_EQ(Allies().size(), 3u);
    EXPECT_EQ(bm->TryDeployPlanningAlliesAlongWorldPath({-515, 492, 0}, {-505, 492, 0}, 1.2f), 0);
}

TEST_F(PlanningDeployTest, RemovalTakesTheNearestAllyWithinThreeQuartersOfAUnitAndGivesItBack) {
    StartAgainst(4, 4);
    ASSERT_TRUE(bm->TryDeployPlanningAllyAtWorldPosition({-510, 490, 0}));
    ASSERT_TRUE(bm->TryDeployPlanningAllyAtWorldPosition({-509, 490, 0}));
    BattleWarrior* first = Allies()[0];
    BattleWarrior* second = Allies()[1];
    // Origin and class are read now because the first soldier is removed below and must not be
    // touched afterwards.
    BattleUnitOrigin firstOrigin = OriginOf(first);
    UnitClass firstClass = first->GetUnitClass();
    int events = placedEvents;

    struct Case {
        Vector3 at;
        BattleWarrior* found;
    };
    // The limit is 0.75 in three dimensions: 0.74 away is found, 0.76 is not. At x -508.9 the
    // second soldier is 0.1 away and the first 1.1, so the nearer one wins.
    const Case cases[] = {
        {{-510, 490.74f, 0}, first}, {{-510, 490.76f, 0}, nullptr}, {{-509.5f, 490, 0}, first},  // a tie: first placed
        {{-508.9f, 490, 0}, second}, {{-510, 490, 0.8f}, nullptr},                             // z counts
    };
    for (const Case& c : cases) {
        BattleWarrior* w = nullptr;
        EXPECT_EQ(bm->TryGetPlanningAllyAtWorldPoint(c.at, w), c.found != nullptr);
        EXPECT_EQ(w, c.found);
    }

    // Both soldiers are about 0.58 away, so the tie again goes to the first placed. Of 8 soldiers
    // 2 were placed and 1 comes back, which leaves 7 to deploy.
    ASSERT_TRUE(bm->TryRemovePlanningAllyAtWorldPoint({-509.5f, 490.3f, 0}));
    EXPECT_EQ(Allies().size(), 1u);
    EXPECT_EQ(bm->RemainingAlliesToDeploy(), 7);
    EXPECT_EQ(placedEvents, events);  // removing raises nothing
    EXPECT_FALSE(bm->TryRemovePlanningAllyAtWorldPoint({-515, 495, 0}));

    // The removed soldier's kind and origin come back first.
    ASSERT_TRUE(bm->TryDeployPlanningAllyAtWorldPosition({-500, 495, 0}));
    EXPECT_EQ(Allies().back()->GetUnitClass(), firstClass);
    EXPECT_EQ(OriginOf(Allies().back()), firstOrigin);
    EXPECT_EQ(placedEvents, events + 1);
}

TEST_F(PlanningDeployTest, RemovalNeedsTheOriginStackInTheLiveGarrison) {
    StartAgainst(2, 0);
    ASSERT_TRUE(bm->TryDeployPlanningAllyAtWorldPosition({-510, 490, 0}));
    // Emptying the garrison after the placement takes away the stack the soldier came from. The
    // removal must then fail as a whole: the soldier stays on the field and the count stays at 1.
    player->garrisonUnits.Clear();
    EXPECT_FALSE(bm->TryRemovePlanningAllyAtWorldPoint({-510, 490, 0}));
    EXPECT_EQ(Allies().size(), 1u);
    EXPECT_EQ(bm->RemainingAlliesToDeploy(), 1);
}

TEST_F(PlanningDeployTest, AllyCapRefusesPlacementsUntilOneIsRemoved) {
    // 500 against 20 at high quality: the player may field 300 at once.
    StartAgainst(500, 0);
    ASSERT_EQ(bm->ActiveAllyCap(), 300);
    EXPECT_EQ(bm->AvailablePlanningAllySlots(), 300);
    // The grid has 40 columns and 8 rows, x -520 to -481 and y 487 to 497.5. Every spot is inside
    // the zone, so the refusal that follows can only come from the cap.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(bm->TryDeployPlanningAllyAtWorldPosition({-520 + (i % 40) * 1.0f, 487 + (i / 40) * 1.5f, 0}));
    EXPECT_EQ(bm->AvailablePlanningAllySlots(), 0);
    EXPECT_FALSE(bm->TryDeployPlanningAllyAtWorldPosition({-500, 490, 0}));
    // The removed soldier frees a slot and returns to the roster, which makes 201 waiting. The
    // next placement takes both back to a full field and 200 waiting.
    ASSERT_TRUE(bm->TryRemovePlanningAlly(Allies()[5]));
    EXPECT_TRUE(bm->TryDeployPlanningAllyAtWorldPosition({-500, 490, 0}));
    // The deployable snapshot is limited by the free slots, so it is empty at the cap, while the
    // remaining snapshot still counts everyone not yet placed.
    EXPECT_EQ(bm->GetPlanningDeployableAllySnapshot()->RemainingCount(), 0);
    EXPECT_EQ(bm->GetPlanningRemainingAllySnapshot()->RemainingCount(), 200);
}

TEST_F(PlanningDeployTest, DequeueWithASelectionTakesOnlyThatKind) {
    StartAgainst(3, 2);
    // The selection names a kind and its own count is no limit: a stack of 1 is enough to take
    // both archers, and the third request fails because the roster has none left.
    auto archer = Stack(UnitClass::Archer, 1);
    auto levelled = Stack(UnitClass::Archer, 1, {0});
    BattleRosterSpawnEntry e;
    EXPECT_FALSE(bm->TryDequeuePlanningAllyEntry(levelled, e));  // no archer of that level
    EXPECT_TRUE(bm->TryDequeuePlanningAllyEntry(archer, e));
    EXPECT_EQ(e.Unit->unitClassEnum, UnitClass::Archer);
    EXPECT_TRUE(bm->TryDequeuePlanningAllyEntry(archer, e));
    EXPECT_FALSE(bm->TryDequeuePlanningAllyEntry(archer, e));
    // Without a selection any kind will do, and just warriors are left.
    EXPECT_TRUE(bm->TryDequeuePlanningAllyEntry(nullptr, e));
    EXPECT_EQ(e.Unit->unitClassEnum, UnitClass::Warrior);
    // Stacks of 1 and 9 are the same kind, since the count plays no part in the comparison.
    EXPECT_TRUE(BattleManager::AreSamePlanningUnit(archer.get(), Stack(UnitClass::Archer, 9).get()));
    EXPECT_FALSE(BattleManager::AreSamePlanningUnit(archer.get(), nullptr));
}

TEST_F(PlanningDeployTest, NothingIsPlacedOutsidePlanning) {
    StartAgainst(3, 0);
    bm->BeginCombat();
    // The point is inside the zone and soldiers are left, so the phase alone is the reason for the
    // refusal. The same holds for the screen point below, as the test camera projects every point.
    EXPECT_FALSE(bm->TryDeployPlanningAllyAtWorldPosition({-500, 490, 0}));
    EXPECT_EQ(bm->TryDeployPlanningAlliesAlongWorldPath({-510, 490, 0}, {-500, 490, 0}, 1.2f), 0);
    Vector3 w;
    EXPECT_FALSE(bm->TryGetPlanningWorldPositionFromScreenPoint(ScreenOf(-500, 490), w));
}

TEST_F(PlanningDeployTest, ModeTogglesSetTheModeAndThePan) {
    Canvas* canvas = UiFactory::CreateCanvas();
    Toggle* tap = UiFactory::CreateToggle("tap", canvas->rectTransform(), "Tap");
    Toggle* swipe = UiFactory::CreateToggle("swipe", canvas->rectTransform(), "Swipe");
    Toggle* remove = UiFactory::CreateToggle("remove", canvas->rectTransform(), "Remove");
    Toggle* other = UiFactory::CreateToggle("other", canvas->rectTransform(), "Other");
    bm->tapToggle = tap;
    bm->swipeToggle = swipe;
    bm->removeToggle = remove;

    // Drops what was recorded during set-up, so that the list compared below holds just the calls
    // made by the toggles.
    projecting.calls.clear();
    bm->OnPlacementModeToggleChanged(swipe);
    EXPECT_EQ(bm->PlacementMode(), PlayerUnitPlacementMode::SwipePlace);
    bm->OnPlacementModeToggleChanged(other);  // not one of the three: the mode stays
    EXPECT_EQ(bm->PlacementMode(), PlayerUnitPlacementMode::SwipePlace);
    bm->OnPlacementModeToggleChanged(remove);
    EXPECT_EQ(bm->PlacementMode(), PlayerUnitPlacementMode::SwipeRemove);
    tap->SetIsOnWithoutNotify(false);
    bm->OnPlacementModeToggleChanged(tap);  // switched off: ignored
    EXPECT_EQ(bm->PlacementMode(), PlayerUnitPlacementMode::SwipeRemove);
    tap->SetIsOnWithoutNotify(true);
    bm->OnPlacementModeToggleChanged(tap);
    EXPECT_EQ(bm->PlacementMode(), PlayerUnitPlacementMode::TapPlace);
    // Four entries for five calls: the unknown toggle applies the pan of the unchanged mode again,
    // and the one switched off does nothing. Panning is on just for tap placement, as a swipe
    // would otherwise move the map too.
    EXPECT_EQ(projecting.calls, (std::vector<std::string>{"pan off", "pan off", "pan off", "pan on"}));

    bm->playerUnitPlacementMode = PlayerUnitPlacementMode::SwipePlace;
    // A toggle that reports back while the controller sets it changes nothing.
    swipe->onValueChanged.AddListener([this, tap](bool) { bm->OnPlacementModeToggleChanged(tap); });
    // Works the other way round from the calls above: the mode is given, and the toggles are set
    // to match it.
    bm->SyncPlacementModeToggles();
    EXPECT_FALSE(tap->isOn());
    EXPECT_TRUE(swipe->isOn());
    EXPECT_FALSE(remove->isOn());
    EXPECT_EQ(bm->PlacementMode(), PlayerUnitPlacementMode::SwipePlace);
}

// ---- Touch input ----

class PlanningInputTest : public PlanningDeployTest {
protected:
    void SetUp() override {
        PlanningDeployTest::SetUp();
        GameObject* go = GameObject::CreateInactive("DeployInput");
        input = go->AddComponent<BattlePlanningMapDeployInput>();
        go->SetActive(true);
    }
    void Frame() { Engine::Step(Time::FixedDeltaTime); }
    // A finger that goes down, moves through the points (one frame each) and lifts.
    void Gesture(SDL_FingerID id, std::vector<Vector2> path) {
        // Each event gets a frame of its own, so that press, moves and lift are seen one after the
        // other. The path needs at least one point, and a single point makes a tap without
        // movement.
        Finger(SDL_FINGERDOWN, id, path.front());
        Frame();
        for (size_t i = 1; i < path.size(); ++i) {
            Finger(SDL_FINGERMOTION, id, path[i]);
            Frame();
        }
        Finger(SDL_FINGERUP, id, path.back());
        // Two frames let the lift be handled in full before another gesture uses the same finger
        // id.
        Frame();
        Frame();
    }
    BattlePlanningMapDeployInput* input = nullptr;
};

TEST_F(PlanningInputTest, TapPlacesOnlyForShortMovesWithOneFinger) {
    StartAgainst(10, 0);
    // The fixture does not set this field, so the component has found the manager by itself.
    EXPECT_EQ(input->battleManager.get(), bm);
    Vector2 at = ScreenOf(-500, 490);
    struct Case {
        float moveX;
        size_t placed;
    };
    // The tap distance is 40 pixels: 39.9 still counts as a tap, 40.5 is a drag and places nothing
    // in this mode.
    for (Case c : {Case{0, 1}, Case{39.9f, 1}, Case{40.5f, 0}, Case{120, 0}}) {
        SCOPED_TRACE(c.moveX);
        size_t before = Allies().size();
        Gesture(1, {at, {at.x + c.moveX, at.y}});
        EXPECT_EQ(Allies().size(), before + c.placed);
    }
    // A second finger resting on the screen: the tap places nothing.
    size_t before = Allies().size();
    Finger(SDL_FINGERDOWN, 2, ScreenOf(-510, 495));
    Frame();
    Gesture(1, {at});
    EXPECT_EQ(Allies().size(), before);
    Finger(SDL_FINGERUP, 2, ScreenOf(-510, 495));
    Frame();
    Frame();
    EXPECT_EQ(input->trackedTouchCount(), 0);
}

TEST_F(PlanningInputTest, TapOverTheInterfacePlacesNothing) {
    StartAgainst(10, 0);
    Canvas* canvas = UiFactory::CreateCanvas("HUD", {ScreenW, ScreenH});
    UiFactory::CreateEventSystem();
    Image* panel = UiFactory::CreateImage("Panel", canvas->rectTransform(), {400, 200});
    Frame();
    Vector2 centre{ScreenW / 2.0f, ScreenH / 2.0f};
    EXPECT_TRUE(BattlePlanningMapDeployInput::IsScreenPositionOverUi(centre));
    Gesture(1, {centre});
    EXPECT_TRUE(Allies().empty());
    // The same tap works once the panel is hidden, which shows that the panel caused the refusal.
    // The screen centre is world (-500, 493), well inside the zone.
    panel->gameObject()->SetActive(false);
    Frame();
    Gesture(1, {centre});
    EXPECT_EQ(Allies().size(), 1u);
}

TEST_F(PlanningInputTest, SwipePlacesFromBeyondTheTapDistanceThenEverySpacing) {
    StartAgainst(20, 0);
    bm->playerUnitPlacementMode = PlayerUnitPlacementMode::SwipePlace;
    // 20 pixels a unit: the tap distance is 2 units. Moves of 1, 2.5, 3.0, 4.95 and 6.3 units.
    float x0 = -515, y = 490;
    Gesture(1, {ScreenOf(x0, y), ScreenOf(x0 + 1, y), ScreenOf(x0 + 2.5f, y), ScreenOf(x0 + 3.0f, y),
                ScreenOf(x0 + 4.95f, y), ScreenOf(x0 + 6.3f, y)});
    // First at 2.5 (beyond the tap distance); 3.0 is short of a spacing; from 2.5 to 4.95 fits two
    // spacings (3.7, 4.9); from 4.95 to 6.3 one (6.15).
    std::vector<float> xs;
    for (BattleWarrior* w : Allies()) xs.push_back(w->transform().position().x - x0);
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_NEAR(xs[0], 2.5f, 1e-3f);
    EXPECT_NEAR(xs[1], 3.7f, 1e-3f);
    EXPECT_NEAR(xs[2], 4.9f, 1e-3f);
    // The spacing is 1.2 and is measured from the finger's position at the last move that placed
    // something, here 4.95. Measured from the last soldier at 4.9 it would give 6.1. A move that
    // places nothing, like the one to 3.0, leaves the starting point where it was.
    EXPECT_NEAR(xs[3], 6.15f, 1e-3f);
}

TEST_F(PlanningInputTest, SwipeRemoveTakesSoldiersUnderTheFingerAndASecondFingerStopsBoth) {
    StartAgainst(20, 0);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(bm->TryDeployPlanningAllyAtWorldPosition({-515.0f + i, 490, 0}));
    bm->playerUnitPlacementMode = PlayerUnitPlacementMode::SwipeRemove;
    // Starts on the first soldier: nothing until the finger is beyond the tap distance (at 2.5).
    Gesture(1, {ScreenOf(-515, 490), ScreenOf(-514, 490), ScreenOf(-512.5f, 490), ScreenOf(-511, 490)});
    EXPECT_EQ(Allies().size(), 4u);  // the soldiers at -513 (within 0.75 of -512.5) and -511 went
    EXPECT_EQ(placedEvents, 6);

    // This finger rests away from the soldiers and stays down to the end of the test, so it blocks
    // both the removal and the placement below.
    Finger(SDL_FINGERDOWN, 2, ScreenOf(-500, 499));
    Frame();
    Gesture(1, {ScreenOf(-515, 490), ScreenOf(-512, 490), ScreenOf(-510, 490)});
    EXPECT_EQ(Allies().size(), 4u);

    bm->playerUnitPlacementMode = PlayerUnitPlacementMode::SwipePlace;
    // Each move is 5 units over free ground with 16 soldiers left or more, so one finger alone
    // would have placed some.
    Gesture(1, {ScreenOf(-505, 488), ScreenOf(-500, 488), ScreenOf(-495, 488)});
    EXPECT_EQ(Allies().size(), 4u);
}

}  // namespace
}  // namespace vask::test
