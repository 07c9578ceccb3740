// The party: taps that walk and drags that do not, releases over the interface, chase targets
// picked by tap circles, the fixed-step walk at terrain speed, chases, teleports and the developer key.
#include <gtest/gtest.h>

#include <vector>

#include "PartyTestSupport.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"
#include "map/MapManager.h"
#include "map/MapTile.h"
#include "map/TileSO.h"

namespace vask::test {
namespace {

// Stand-ins for the strategic layer's chase targets.
class TestArmy : public Component {
public:
    // Cleared by a test to make the link refuse this army while its collider still lies under the
    // tap.
    bool canInteract = true;
};
class TestSquad : public Component {
public:
    // The same switch for squads; the link answers null when it is off.
    bool canEngage = true;
};

// Walks from the collider's own object up through its parents and returns the transform that
// carries the component. The nearest T decides: if the check refuses it, the result is null and no
// higher parent is tried.
template <class T, class Check>
Transform* NearestAncestorWith(Collider2D& collider, Check ok) {
    for (Transform* t = &collider.transform(); t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return ok(*c) ? &c->transform() : nullptr;
    return nullptr;
}

// Adds fake armies and squads to the party fixture, and steps the walk by hand so that distances
// can be worked out exactly.
class PartyMovementTest : public PartyTest {
protected:
    // The links are filled after the base SetUp because that call resets them to empty. The base
    // TearDown resets them again, so they do not leak into other suites.
    void SetUp() override {
        PartyTest::SetUp();
        PartyChaseLinks::Current().interactableCampaignArmyOf = [](Collider2D& c) {
            return NearestAncestorWith<TestArmy>(c, [](TestArmy& a) { return a.canInteract; });
        };
        PartyChaseLinks::Current().engageableSquadOf = [](Collider2D& c) {
            return NearestAncestorWith<TestSquad>(c, [](TestSquad& s) { return s.canEngage; });
        };
    }
    // A chase target whose collider sits on a child, as the real markers' do.
    template <class T>
    T* Target(const std::string& name, Vector2 at, float radius = 0.1f) {
        // The component goes on the root and the collider on its child, so a pick has to climb one
        // level. The transforms are synced at once so that overlap queries find the new collider
        // without waiting for a physics step.
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        GameObject* body = GameObject::Create("Collider", &go->transform());
        body->AddComponent<CircleCollider2D>(radius)->SetIsTrigger(true);
        Physics2D::SyncTransforms();
        return go->AddComponent<T>();
    }
    // Calls the fixed update directly, so n is the exact number of walking steps made by this
    // call.
    static void Steps(PlayerController* party, int n) {
        for (int i = 0; i < n; ++i) party->ManagedFixedUpdate();
    }
};

TEST_F(PartyMovementTest, APressAndReleaseWalkOnlyWhenThePointerMovedLessThanTenPixels) {
    struct Case {
        const char* name;
        float dragPixels;
        bool walks;
    };
    // The limit is exclusive: 9 pixels still count as a tap and 10 no longer do.
    for (const Case& c : {Case{"still", 0, true}, Case{"9 px", 9, true}, Case{"10 px", 10, false},
                          Case{"a long drag", 80, false}}) {
        SCOPED_TRACE(c.name);
        PlayerController* party = MakeParty({-3, -2, 0});
        Vector2 from = ScreenOf({2, 1});
        // The pointer moves straight up, so the vertical offset is the whole distance.
        Drag(from, from + Vector2{0, c.dragPixels});
        EXPECT_EQ(party->IsMoving(), c.walks);
        if (c.walks) {
            // The party walks to the release point and not to the press. For 9 pixels the press at
            // (784, 432) ends at (784, 441), which is world (2, 1.125).
            Vector2 expected = WorldOf(from + Vector2{0, c.dragPixels});
            EXPECT_NEAR(party->moveTargetPosition().x, expected.x, 1e-3f);
            EXPECT_NEAR(party->moveTargetPosition().y, expected.y, 1e-3f);
        }
        // Removes the token so that the next case starts with a single party.
        Gone(party->gameObject());
    }
}

TEST_F(PartyMovementTest, AReleaseOverTheInterfaceDoesNothingEvenAfterAPressOnTheMap) {
    PlayerController* party = MakeParty();
    UiFactory::CreateEventSystem();
    Canvas* canvas = UiFactory::CreateCanvas("HUD", {1280, 720});
    UiFactory::CreateImage("Panel", canvas->rectTransform(), {200, 200});  // screen 540..740 x 260..460
    // Gives the new canvas a frame before the pointer is tested against it.
    Frames(1);
    Drag({745, 360}, {736, 360});  // 9 px: a tap, but it ends on the panel
    EXPECT_FALSE(party->IsMoving());
    // Measured from the earlier press at (745, 360), this release at (745, 300) is 60 pixels away
    // and so no tap. At y = 360 the stale start would sit right under the release and the party
    // would walk.
    Drag({736, 300}, {745, 300});  // pressed on the panel, released on the map
    EXPECT_FALSE(party->IsMoving()) << "the press was never recorded, so the start is stale";
    // Both ends lie clear of the panel, which shows that the ignored releases did not block later
    // taps.
    Tap({900, 600});
    EXPECT_TRUE(party->IsMoving());
}

TEST_F(PartyMovementTest, TapsChaseArmiesFirstThenSquadsAndOtherwiseWalk) {
    struct Case {
        const char* name;
        bool army, armyInteracts, squad;
        Vector2 squadAt;
        int soldiers;
        const char* chased;  // null: a plain walk to the tap
    };
    // Armies are looked for within 0.75 of the tap and squads within 0.35. The army stands 0.6
    // away, which the wider circle reaches and the narrower one would not. With 0 soldiers no
    // chase starts, even with an army in reach.
    const Case cases[] = {
        {"army and squad both caught: the army", true, true, true, {0.2f, 0}, 5, "army"},
        {"army that cannot be interacted with: the squad", true, false, true, {0.2f, 0}, 5, "squad"},
        {"army alone, no units: plain walk", true, true, false, {}, 0, nullptr},
        {"squad within 0.75 but outside 0.35: plain walk", false, false, true, {0.5f, 0}, 5, nullptr},
        {"squad within 0.35", false, false, true, {0.3f, 0}, 5, "squad"},
    };
    const Vector2 tap{3, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerController* party = MakeParty({-3, -2, 0}, c.soldiers);
        std::vector<GameObject*> made;
        if (c.army) {
            auto* army = Target<TestArmy>("army", tap + Vector2{0, 0.6f});
            army->canInteract = c.armyInteracts;
            made.push_back(army->gameObject());
        }
        // The collider is tiny so that the distance to its centre practically decides: at 0.3 the
        // squad is inside the 0.35 circle, at 0.5 it is outside.
        if (c.squad) made.push_back(Target<TestSquad>("squad", tap + c.squadAt, 0.01f)->gameObject());
        TapWorld(tap);
        // A chase counts as moving too, so this holds in every case; the chase target below tells
        // the two apart.
        EXPECT_TRUE(party->IsMoving());
        Transform* chased = party->FollowEngagementTarget();
        if (c.chased) {
            // Stops the test here on a null target, because the next line reads its name.
            ASSERT_NE(chased, nullptr);
            EXPECT_EQ(chased->gameObject()->name, c.chased);
        } else {
            EXPECT_EQ(chased, nullptr);
            EXPECT_NEAR(party->moveTargetPosition().x, tap.x, 1e-3f);
            EXPECT_NEAR(party->moveTargetPosition().y, tap.y, 1e-3f);
        }
        Gone(party->gameObject());
        // The targets of this case must be gone from the physics world before the next tap, or
        // they would be picked again.
        for (GameObject* go : made) Gone(go);
        Physics2D::SyncTransforms();
    }
}

TEST_F(PartyMovementTest, PickersKeepTheNearestTargetAndTheFirstReportedOnATieAndSkipThePartysOwnCollider) {
    // The party stands far from the picked points so that its own collider stays out of the
    // queries.
    PlayerController* party = MakeParty({10, 10, 0});
    Target<TestArmy>("far", {0.5f, 0});
    // Created after the farther army, so a picker that simply took the first target made would
    // fail here.
    Target<TestArmy>("near", {0.2f, 0});
    Transform* picked = nullptr;
    ASSERT_TRUE(party->TryPickCampaignArmyAtWorld({0, 0, 0}, picked));
    EXPECT_EQ(picked->gameObject()->name, "near");

    // Both stand 0.2 from (-3, 0), one on each side, which makes the tie.
    Target<TestArmy>("left", {-3.2f, 0});
    Target<TestArmy>("right", {-2.8f, 0});
    std::vector<Collider2D*> reported;
    // The test asks for the reported order instead of assuming one. The centre and radius must
    // equal those the picker uses, otherwise the first entry could differ.
    Physics2D::OverlapCircle({-3, 0}, 0.75f, reported);
    ASSERT_EQ(reported.size(), 2u);
    ASSERT_TRUE(party->TryPickCampaignArmyAtWorld({-3, 0, 0}, picked));
    // The collider is on the child, so its parent is the army expected as the pick.
    EXPECT_EQ(picked, &reported[0]->transform().parent()->gameObject()->transform());

    // A squad collider on an object tagged "Player" is never a squad to chase.
    auto* squad = Target<TestSquad>("squad", {5, 5});
    // Child 0 is the collider object made by Target. The tag goes there because it is the object
    // the overlap query reports.
    squad->transform().GetChild(0)->gameObject()->tag = "Player";
    EXPECT_FALSE(party->TryPickEngagementSquadAtWorld({5, 5, 0}, picked));
    // A failed pick clears the output; until now it still held the army picked above.
    EXPECT_EQ(picked, nullptr);
    EXPECT_FALSE(party->TryPickEngagementSquadAtWorld({50, 50, 0}, picked));
}

TEST_F(PartyMovementTest, WalksLandExactlyOnTheTargetWithinOneStepAndEndAtTheArrivalDistance) {
    // One step is 5.5 * 0.02 = 0.11 world units off the map (no map: speed factor 1).
    struct Case {
        const char* name;
        float distance;
        int steps;
        float endX;  // where it stops
    };
    // Arrival means 0.08 or less remaining after a step. For 0.2 the first step leaves 0.09, so a
    // second one is needed, and it is shortened to land on the target. For 0.29 two full steps
    // reach 0.22 and leave 0.07, which ends the walk there.
    for (const Case& c : {Case{"0.05: one step, on the target", 0.05f, 1, 0.05f},
                          Case{"0.2: two steps, the second lands on it", 0.2f, 2, 0.2f},
                          Case{"0.29: stops at 0.22, within 0.08 of it", 0.29f, 2, 0.22f}}) {
        SCOPED_TRACE(c.name);
        PlayerController* party = MakeParty({0, 0, 4});
        party->StartMovingTo({c.distance, 0, -7});  // the target's z never moves the party off its plane
        // One step before the expected end the party must still be moving, which pins the step
        // count from both sides.
        Steps(party, c.steps - 1);
        EXPECT_TRUE(party->IsMoving());
        Steps(party, 1);
        EXPECT_FALSE(party->IsMoving());
        Vector3 p = party->transform().position();
        // A shortened last step puts the party on the target itself, so exact equality is right
        // here; the sum of full steps only matches within rounding.
        if (c.endX == c.distance) EXPECT_EQ(p.x, c.distance) << "exactly";
        else EXPECT_NEAR(p.x, c.endX, 1e-5f);
        EXPECT_EQ(p.z, 4);
        Gone(party->gameObject());
    }
}

TEST_F(PartyMovementTest, TheWalkGoesAtTheSpeedOfTheTerrainUnderTheParty) {
    GameObject* mapObject = GameObject::CreateInactive("Map");
    auto* map = mapObject->AddComponent<MapManager>();
    mapObject->SetActive(true);
    auto* grid = GameObject::Create("Grid")->AddComponent<Grid>();
    Tilemap* layer = grid->CreateLayer("Layer");
    map->grids.push_back(grid);
    // The grid has to be in the map's list before its layers are collected.
    map->FillGridLayers();
    TileSO road;
    road.movementSpeed = 1.5f;
    MapTile roadTile{"road"};
    roadTile.tileData = &road;
    layer->SetTile({0, 0, 0}, &roadTile);

    struct Case {
        const char* name;
        Vector3 from;
        float stepLength;
    };
    // The plain step of 0.11 is multiplied by the terrain's factor: 0.11 * 1.5 = 0.165 on the road
    // and 0.11 * 0.5 = 0.055 where a map exists but has no tile. That differs from having no map
    // at all, where the factor is 1.
    for (const Case& c : {Case{"road: 1.5", {0.1f, 0.5f, 0}, 0.165f}, Case{"no tile: half speed", {5.1f, 0.5f, 0}, 0.055f}}) {
        SCOPED_TRACE(c.name);
        PlayerController* party = MakeParty(c.from);
        // The target is 2 units away, far beyond one step, so the step is neither shortened nor
        // the last one.
        party->StartMovingTo(c.from + Vector3{2, 0, 0});
        party->ManagedFixedUpdate();
        EXPECT_NEAR(party->transform().position().x - c.from.x, c.stepLength, 1e-5f);
        Gone(party->gameObject());
    }
}

TEST_F(PartyMovementTest, AChaseFollowsItsTargetAndIsDroppedWhenTheArmyHasNoUnits) {
    PlayerController* party = MakeParty({0, 0, 0});
    auto* squad = Target<TestSquad>("squad", {1, 0});
    TapWorld({1, 0});
    ASSERT_EQ(party->FollowEngagementTarget(), &squad->transform());

    // It keeps following and does not stop on reaching it.
    for (int i = 0; i < 20; ++i) party->ManagedFixedUpdate();
    // Twenty steps could cover 2.2 units, but each is limited by the distance left, so the party
    // rests exactly on the squad.
    EXPECT_EQ(party->transform().position().x, 1);
    EXPECT_TRUE(party->IsMoving());
    squad->transform().SetPosition({1, 2});
    for (int i = 0; i < 5; ++i) party->ManagedFixedUpdate();
    // Five steps of 0.11 towards the new position make 0.55, so the target's position is read
    // again while chasing.
    EXPECT_NEAR(party->transform().position().y, 0.55f, 1e-4f);
    EXPECT_TRUE(party->IsMoving());

    // The army's last soldier is lost: the chase is dropped and the party walks on to where the
    // target was last seen, then stops.
    GameManager::Current()->GetGarrison("Player")->UpdateGarrisonUnitList({});
    // Moved after the soldiers are gone and before the next step: that step must drop the chase
    // without taking over this position, so the walk goes on to (1, 2).
    squad->transform().SetPosition({-5, -5});
    party->ManagedFixedUpdate();
    EXPECT_EQ(party->FollowEngagementTarget(), nullptr);
    // From y = 0.55 there are 1.45 units left; 13 steps in all bring the party to 1.98, within the
    // arrival distance, so 30 are ample.
    for (int i = 0; i < 30; ++i) party->ManagedFixedUpdate();
    EXPECT_FALSE(party->IsMoving());
    EXPECT_NEAR(party->transform().position().y, 2, 0.08f + 1e-4f);

    // A chased object that is destroyed is no chase target any more.
    auto* other = Target<TestSquad>("other", {3, 3});
    // The army needs units again, otherwise the next tap would be a plain walk.
    GameManager::Current()->GetGarrison("Player")->UpdateGarrisonUnitList({Stack(UnitClass::Warrior, 2)});
    TapWorld({3, 3});
    ASSERT_NE(party->FollowEngagementTarget(), nullptr);
    Gone(other->gameObject());
    // The stored target must read as null once its object is destroyed, before any further step is
    // made.
    EXPECT_EQ(party->FollowEngagementTarget(), nullptr);
    party->ManagedFixedUpdate();
    EXPECT_TRUE(party->IsMoving()) << "walks on to the last chased point";
}

TEST_F(PartyMovementTest, TheDeveloperKeyArmsOneTeleportThatKeepsThePartysDepth) {
    PlayerController* party = MakeParty({0, 0, 2});
    SyntheticInput::KeyDown(SDL_SCANCODE_LCTRL);
    // The key state is read in the update, so the teleport is armed one frame after the press.
    Frames(1);
    EXPECT_TRUE(party->teleportArmed());
    TapWorld({3, -2});
    Vector3 p = party->transform().position();
    EXPECT_NEAR(p.x, 3, 1e-3f);
    EXPECT_NEAR(p.y, -2, 1e-3f);
    EXPECT_EQ(p.z, 2);
    // The tap is used up by the teleport and starts no walk.
    EXPECT_FALSE(party->IsMoving());
    // Still held: the next tap walks.
    TapWorld({0, 0});
    // Holding the key does not arm a second teleport; one would have left the party standing
    // still.
    EXPECT_TRUE(party->IsMoving());
    SyntheticInput::KeyUp(SDL_SCANCODE_LCTRL);
    Frames(1);
    EXPECT_FALSE(party->teleportArmed());
}

TEST_F(PartyMovementTest, WithoutACameraTapsDoNothing) {
    PlayerController* party = MakeParty();
    Gone(camera->gameObject());
    // TapWorld works out its pixels by fixed arithmetic and not through the camera, so the pointer
    // events still arrive.
    TapWorld({2, 2});
    EXPECT_FALSE(party->IsMoving());
    // Starts as a non-zero value so that the zero checked below must have been written by the
    // failing call.
    Vector3 out{1, 1, 1};
    EXPECT_FALSE(party->TryGetMoveWorldPositionFromPointer({10, 10}, out));
    EXPECT_EQ(out, (Vector3{0, 0, 0}));
}

}  // namespace
}  // namespace vask::test
