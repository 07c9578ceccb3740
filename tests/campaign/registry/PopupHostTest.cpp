// Main popups count as open menus in the campaign manager and fade its screen lock.
#include <gtest/gtest.h>

#include "RegistryTestSupport.h"
#include "core/ui/PopupImage.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"

namespace vask::test {
namespace {

using PopupHostTest = RegistryTest;

// Takes one main popup through show and hide beside a live campaign manager, and checks that the
// manager's menu count and screen lock follow it and that the overlay host goes when the manager
// does.
TEST_F(PopupHostTest, MainPopupsReportToTheCampaignManager) {
    Screen::SetSize(1280, 720);
    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1280, 720});
    GameManager* gm = MakeGameManager();
    Image* lock = UiFactory::CreateImage("ScreenLock", canvas->rectTransform(), {1280, 720}, Color{0, 0, 0, 0});
    lock->gameObject()->SetActive(false);
    gm->screenLock = lock;
    gm->mainCanvas = canvas->gameObject();
    EXPECT_EQ(IPopupOverlayHost::Current(), gm);

    Image* panel = UiFactory::CreateImage("Panel", canvas->rectTransform(), {400, 300}, Color::Red());
    // Kept inactive until popupType is set, so the popup is already a main one when it first
    // becomes active.
    panel->gameObject()->SetActive(false);
    auto* popup = panel->gameObject()->AddComponent<PopupImage>();
    popup->popupType = PopupType::Main;
    panel->gameObject()->SetActive(true);
    Frames(2);

    popup->ShowPopup();
    // Enough frames for the fade to end: the lock's alpha goes from 0 to 0.5.
    Frames(60);
    EXPECT_EQ(gm->openMenuCount, 1);
    EXPECT_TRUE(lock->gameObject()->activeSelf());
    EXPECT_NEAR(lock->color.a, 0.5f, 0.01f);

    popup->HidePopup(false);
    Frames(60);
    EXPECT_EQ(gm->openMenuCount, 0);
    EXPECT_FALSE(lock->gameObject()->activeSelf());

    Object::Destroy(gm->gameObject());
    // Destruction is complete only after a frame, so the host is checked after it.
    Frames(1);
    EXPECT_EQ(IPopupOverlayHost::Current(), nullptr);
    Tweens::KillAll();
}

}  // namespace
}  // namespace vask::test
