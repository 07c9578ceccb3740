// Hit testing: draw order, nested canvas groups, blocked raycasts, masks, alpha hit tests and
// several canvases.
#include "UiTestSupport.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/TextLabel.h"

namespace vask::test {

class RaycastTest : public UiTest {};

TEST_F(RaycastTest, FrontMostHitComesFirstThroughNestedGroups) {
    // Screen centre is (640, 360); every box below is placed relative to it.
    Image* panel = Box("panel", {0, 0}, {800, 400});
    auto* panelGroup = panel->gameObject()->AddComponent<CanvasGroup>();
    Image* buttonA = Box("buttonA", {-200, 0}, {200, 100}, panel->rectTransform());
    Box("overlap", {-120, 0}, {100, 100}, panel->rectTransform());  // a later sibling: in front

    // A subtree that lets taps through, with a child group that takes them again.
    RectTransform* passRoot = UiFactory::CreateRect("passRoot", panel->rectTransform(), {300, 300}, {200, 0});
    auto* pass = passRoot->gameObject()->AddComponent<CanvasGroup>();
    pass->SetBlocksRaycasts(false);
    Box("ghost", {0, 100}, {100, 80}, passRoot);
    Image* solidInGhost = Box("solid", {0, -100}, {100, 80}, passRoot);
    auto* own = solidInGhost->gameObject()->AddComponent<CanvasGroup>();
    own->SetIgnoreParentGroups(true);

    Image* decoration = Box("decoration", {-300, 150}, {100, 60}, panel->rectTransform());
    decoration->raycastTarget = false;
    Image* hidden = Box("hidden", {300, 150}, {100, 60}, panel->rectTransform());
    hidden->gameObject()->SetActive(false);

    struct Case {
        const char* name;
        Vector2 point;
        const char* top;
    };
    const Case cases[] = {
        {"button alone", {640 - 280, 360}, "buttonA"},
        {"overlap covers the button", {640 - 120, 360}, "overlap"},
        {"ghost lets taps through to the panel", {840, 460}, "panel"},
        {"child group ignoring its parent blocks again", {840, 260}, "solid"},
        {"no raycast target: the panel behind", {340, 510}, "panel"},
        {"inactive object: the panel behind", {940, 510}, "panel"},
        {"outside everything", {50, 50}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TopAt(c.point), c.top);
        EXPECT_EQ(events->IsPointerOverUI(c.point), std::string(c.top) != "");
    }
    // Every hit under the point, front to back.
    events->RaycastAll({640 - 120, 360}, hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[1].gameObject, buttonA->gameObject());
    EXPECT_EQ(hits[2].gameObject, panel->gameObject());

    // The whole panel stops taking taps, except the child that ignores its parents.
    panelGroup->SetBlocksRaycasts(false);
    EXPECT_EQ(TopAt({640 - 280, 360}), "");
    EXPECT_EQ(TopAt({840, 260}), "solid");
    own->SetIgnoreParentGroups(false);
    EXPECT_EQ(TopAt({840, 260}), "");
}

TEST_F(RaycastTest, MasksAlphaAndCanvasOrderDecideHits) {
    // A mask 200 wide whose content is 600 wide: only the visible part takes taps.
    RectTransform* viewport = UiFactory::CreateRect("viewport", root(), {200, 100}, {-300, 0});
    auto* mask = viewport->gameObject()->AddComponent<RectMask2D>();
    Box("content", {0, 0}, {600, 100}, viewport);
    EXPECT_EQ(TopAt({340, 360}), "content");
    EXPECT_EQ(TopAt({460, 360}), "") << "outside the mask";
    mask->SetPadding({150, 0, 0, 0});  // left inset hides most of it
    EXPECT_EQ(TopAt({300, 360}), "");
    EXPECT_EQ(TopAt({420, 360}), "content");

    // Left half of the sprite is transparent; with a threshold taps there go through.
    auto tex = Texture::Create(4, 2, FilterMode::Point);
    tex->Fill(Color::White());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, Color::Clear());
    Image* back = Box("back", {300, 0}, {300, 200});
    Image* icon = Box("icon", {300, 0}, {200, 100});
    icon->SetSprite(Sprite::Create(tex));
    EXPECT_EQ(TopAt({900, 360}), "icon");
    icon->alphaHitTestMinimumThreshold = 0.5f;
    EXPECT_EQ(TopAt({900, 360}), "back") << "transparent half";
    EXPECT_EQ(TopAt({1000, 360}), "icon") << "opaque half";
    (void)back;

    // A later canvas with a higher order answers first, whatever the creation order.
    Canvas* popup = UiFactory::CreateCanvas("popup", {1280, 720}, 10);
    Canvas* under = UiFactory::CreateCanvas("under", {1280, 720}, -5);
    UiFactory::CreateImage("popupCard", popup->rectTransform(), {100, 100});
    UiFactory::CreateImage("underCard", under->rectTransform(), {100, 100});
    events->RaycastAll({640, 360}, hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject->name, "popupCard");
    EXPECT_EQ(hits[1].gameObject->name, "underCard");
    popup->gameObject()->SetActive(false);
    EXPECT_EQ(TopAt({640, 360}), "underCard");
}

TEST_F(RaycastTest, TextLabelsCountAsUiAndEmptyObjectsDoNot) {
    RectTransform* empty = UiFactory::CreateRect("empty holder", root(), {400, 400});
    EXPECT_FALSE(events->IsPointerOverUI({640, 360})) << "a rectangle without a graphic is not UI";
    TextLabel* label = UiFactory::CreateText("label", empty, "Hello", 32, {200, 60});
    EXPECT_TRUE(events->IsPointerOverUI({640, 360}));
    label->SetEnabled(false);
    EXPECT_FALSE(events->IsPointerOverUI({640, 360}));
}

}  // namespace vask::test
