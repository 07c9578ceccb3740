// Taps on world objects: colliders seen through the camera take pointer clicks behind the canvases,
// and never count as over the UI.
#include "UiTestSupport.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Physics2DRaycaster.h"

namespace vask::test {

class WorldTapTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Screen centre (640, 360) is world (0, 0); 72 pixels per world unit.
        GameObject* camObject = GameObject::Create("Main Camera");
        camObject->tag = "MainCamera";
        camObject->transform().SetPosition({0, 0, -10});
        camera = camObject->AddComponent<Camera>();
        camera->orthographicSize = 5;
        raycaster = camObject->AddComponent<Physics2DRaycaster>();
    }
    // A world object with a box collider and a click recorder.
    EventRecorder* WorldObject(const std::string& name, Vector2 at, Vector2 size = {1, 1}) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        go->AddComponent<BoxCollider2D>(size);
        return go->AddComponent<EventRecorder>();
    }
    static Vector2 ScreenOf(Vector2 world) { return {640 + world.x * 72, 360 + world.y * 72}; }
    static bool Clicked(const EventRecorder* r) {
        return std::find(r->log.begin(), r->log.end(), "click") != r->log.end();
    }

    Camera* camera = nullptr;
    Physics2DRaycaster* raycaster = nullptr;
};

TEST_F(WorldTapTest, ClickGoesToThePanelOverAColliderAndToTheColliderElsewhere) {
    EventRecorder* underPanel = WorldObject("settlement", {0, 0});
    EventRecorder* open = WorldObject("soldier", {4, 0});
    Image* panel = Box("panel", {0, 0}, {200, 200});
    auto* panelLog = panel->gameObject()->AddComponent<EventRecorder>();
    Physics2D::SyncTransforms();

    struct Case {
        const char* name;
        Vector2 screen;
        const char* top;
        bool overUI;
    };
    const Case cases[] = {
        {"panel over the settlement", ScreenOf({0, 0}), "panel", true},
        {"soldier in the open", ScreenOf({4, 0}), "soldier", false},
        {"empty ground", ScreenOf({-4, 3}), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TopAt(c.screen), c.top);
        EXPECT_EQ(events->IsPointerOverUI(c.screen), c.overUI);
        events->RaycastInterface(c.screen, hits);
        EXPECT_EQ(hits.empty(), !c.overUI);  // the interface-only query never lists a world object
    }
    // Under the panel both hits are listed, the panel first.
    events->RaycastAll(ScreenOf({0, 0}), hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].gameObject, underPanel->gameObject());
    EXPECT_EQ(hits[1].collider, underPanel->GetComponent<BoxCollider2D>());
    EXPECT_NEAR(hits[1].worldPosition.x, 0, 1e-3f);

    Tap(ScreenOf({0, 0}));
    EXPECT_TRUE(Clicked(panelLog));
    EXPECT_FALSE(Clicked(underPanel));
    // A pointer resting on the soldier is over it, but not over the UI; on the panel it is.
    Move(ScreenOf({4, 0}));
    EXPECT_EQ(events->ObjectUnderPointer(0), open->gameObject());
    EXPECT_FALSE(events->IsPointerOverGameObject(0));
    Move(ScreenOf({0, 0}));
    EXPECT_TRUE(events->IsPointerOverGameObject(0));
    Move({5, 5});
    open->log.clear();
    Tap(ScreenOf({4.3f, 0.2f}));
    EXPECT_TRUE(Clicked(open));
    EXPECT_EQ(open->log, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));

    // With the panel gone the settlement takes the tap.
    panel->gameObject()->SetActive(false);
    Tap(ScreenOf({0, 0}));
    EXPECT_TRUE(Clicked(underPanel));
}

TEST_F(WorldTapTest, FrontRendererWinsAndAChildColliderReachesItsParentsHandler) {
    // A soldier whose collider sits on a child: the click goes up to the soldier.
    GameObject* soldier = GameObject::Create("soldier");
    auto* soldierLog = soldier->AddComponent<EventRecorder>();
    GameObject* hitBox = GameObject::Create("hitbox", &soldier->transform());
    hitBox->AddComponent<CircleCollider2D>(0.5f);
    // A settlement drawn over the soldier at the same place, then one drawn under it.
    EventRecorder* front = WorldObject("front", {0, 0}, {2, 2});
    front->gameObject()->AddComponent<SpriteRenderer>()->sortingOrder = 5;
    Physics2D::SyncTransforms();
    EXPECT_EQ(TopAt(ScreenOf({0, 0})), "front");
    front->GetComponent<SpriteRenderer>()->sortingOrder = -5;
    EXPECT_EQ(TopAt(ScreenOf({0, 0})), "hitbox");  // no renderer ranks as order 0; newer first among ties
    Tap(ScreenOf({0, 0}));
    EXPECT_TRUE(Clicked(soldierLog));
    EXPECT_FALSE(Clicked(front));

    // Layers outside the raycaster's mask or the camera's culling mask are not tapped.
    hitBox->layer = 6;
    front->gameObject()->layer = 7;
    Physics2D::SyncTransforms();
    raycaster->eventMask = ~LayerMask::Of(6);
    camera->cullingMask = ~(1u << 7);
    EXPECT_EQ(TopAt(ScreenOf({0, 0})), "");
}

}  // namespace vask::test
