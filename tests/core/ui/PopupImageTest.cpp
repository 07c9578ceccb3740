// Popups: the open-menu count and the screen lock across Main popups, forced hide and show by type,
// panels that override forcing, hidden positions and popups without a campaign manager.
#include <string>
#include <vector>

#include "CoreUiTestSupport.h"

namespace vask::test {
namespace {

// Drives PopupImage through show, hide and force calls and checks where it ends up, whether it
// counts as an open menu and how the screen lock reacts. Tests build popups with MakePopup, let
// slides finish with Settle and read results from the popup and from host, which keeps the running
// count and a list of the separate deltas. The fixture installs a campaign manager because popups
// neither count nor dim without one, as the last test shows. On the 1280 by 720 canvas a 400 by
// 300 popup hides 360 + 150 = 510 units below the centre.
class PopupImageTest : public CoreUiTest {
protected:
    void SetUp() override {
        CoreUiTest::SetUp();
        InstallCampaignManager();
    }
    bool LockActive() const { return host.lock->gameObject()->activeSelf(); }
    float LockAlpha() const { return host.lock->color.a; }
};

struct OrderCase {
    const char* name;
    std::vector<std::string> ops;  // "+A" shows A, "-A" hides A
};

// The six cases are every order in which two popups can each open once and then close once: 4! /
// (2! * 2!) = 6.
TEST_F(PopupImageTest, TwoMainPopupsCountAndDimInEveryOrder) {
    const std::vector<OrderCase> cases = {
        {"A B, close A then B", {"+A", "+B", "-A", "-B"}}, {"A B, close B then A", {"+A", "+B", "-B", "-A"}},
        {"A alone, then B alone", {"+A", "-A", "+B", "-B"}}, {"B A, close A then B", {"+B", "+A", "-A", "-B"}},
        {"B A, close B then A", {"+B", "+A", "-B", "-A"}},   {"B alone, then A alone", {"+B", "-B", "+A", "-A"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        PopupImage* a = MakePopup("A");
        PopupImage* b = MakePopup("B");
        Settle();
        // The expected count, kept by hand beside host.count. After "+A", "+B", "-A" it is 1, so
        // the lock must still stand at half.
        int open = 0;
        for (size_t i = 0; i < c.ops.size(); ++i) {
            const std::string& op = c.ops[i];
            SCOPED_TRACE(op);
            PopupImage* p = op[1] == 'A' ? a : b;
            if (op[0] == '+') {
                p->ShowPopup();
                ++open;
            } else {
                p->HidePopup(false);
                --open;
            }
            EXPECT_EQ(host.count, open) << "the count follows at once";
            if (i + 1 == c.ops.size()) {
                Frames(5);  // the last close: the lock stays up until the slide ends
                EXPECT_TRUE(LockActive());
                // An alpha strictly between 0 and 0.5 shows that the fade has begun and is not yet
                // over.
                EXPECT_GT(LockAlpha(), 0.0f);
                EXPECT_LT(LockAlpha(), 0.5f);
            }
            Settle();
            EXPECT_EQ(p->IsShown(), op[0] == '+');
            EXPECT_EQ(p->overlayCounted(), op[0] == '+');
            EXPECT_TRUE(VecNear(Pos(p), op[0] == '+' ? Vector2{0, 0} : Vector2{0, -510}));
            // One open popup and two give the same 0.5: the lock follows whether the count is
            // above zero, not how large it is.
            EXPECT_NEAR(LockAlpha(), open > 0 ? 0.5f : 0.0f, 1e-4f);
            EXPECT_EQ(LockActive(), open > 0);
        }
        for (int d : host.deltas) EXPECT_TRUE(d == 1 || d == -1);
        Object::Destroy(a->gameObject());
        Object::Destroy(b->gameObject());
        // Destroyed objects get a frame to go away, and the deltas are cleared, so that the next
        // order starts fresh and is judged on its own.
        Frames(1);
        host.deltas.clear();
    }
}

TEST_F(PopupImageTest, ShowingTwiceCountsOnceAndHidingTwiceUncountsOnce) {
    PopupImage* p = MakePopup("Panel");
    Settle();
    p->ShowPopup();
    p->ShowPopup();
    Settle();
    EXPECT_EQ(host.count, 1);
    p->HidePopup(false);
    p->HidePopup(false);
    Settle();
    EXPECT_EQ(host.count, 0);
    // The exact list rules out a second 1 or -1 from the repeated calls, which the final count of
    // 0 could not do alone.
    EXPECT_EQ(host.deltas, (std::vector<int>{1, -1}));
    EXPECT_FALSE(LockActive());
}

TEST_F(PopupImageTest, HidingANeverShownPopupDoesNothing) {
    PopupImage* p = MakePopup("Panel");
    Settle();
    // A place that is neither the shown {0, 0} nor the hidden {0, -510} gives away any move, even
    // one to a spot where the popup normally rests.
    p->GetComponent<RectTransform>()->SetAnchoredPosition({12, 34});
    p->HidePopup(false);
    Settle();
    EXPECT_TRUE(VecNear(Pos(p), {12, 34}));
    EXPECT_TRUE(host.deltas.empty());
}

TEST_F(PopupImageTest, AnInitiallyShownPopupHoldsNoCountAndHidesWithoutTouchingIt) {
    // The last argument makes the popup start shown. It never reported an opening, so its hide
    // must not report a closing, or the count would fall to -1.
    PopupImage* p = MakePopup("Shown", PopupType::Main, false, Direction::Down, {400, 300}, nullptr, false);
    Settle();
    EXPECT_TRUE(p->IsShown());
    EXPECT_FALSE(p->overlayCounted());
    EXPECT_TRUE(VecNear(Pos(p), {0, 0}));
    p->HidePopup(false);
    Settle();
    EXPECT_TRUE(host.deltas.empty());
    EXPECT_TRUE(VecNear(Pos(p), {0, -510}));
}

TEST_F(PopupImageTest, ForcedUIActsOnOneTypeAndOverridePanelsIgnoreIt) {
    PopupImage* battle1 = MakePopup("Battle1", PopupType::Battle);
    PopupImage* battle2 = MakePopup("Battle2", PopupType::Battle);
    PopupImage* battleKeep = MakePopup("BattleKeep", PopupType::Battle, true);
    PopupImage* main = MakePopup("Main");
    PopupImage* fixed = MakePopup("Static", PopupType::Static);
    PopupImage* fixedOverride = MakePopup("StaticOverride", PopupType::Static, true);
    Settle();
    // Four popups are shown here, yet the count checked below is 1, and it comes from the Main
    // one.
    for (PopupImage* p : {battle1, battle2, battleKeep, main}) p->ShowPopup();
    Settle();

    // The first argument picks the popup type; the second hides when true and shows when false, as
    // the two events in this test demonstrate.
    EventBusService::OnForcedUI.Raise(PopupType::Battle, true);
    Settle();
    EXPECT_FALSE(battle1->IsShown());
    EXPECT_FALSE(battle2->IsShown());
    EXPECT_TRUE(battleKeep->IsShown()) << "overrideForce ignores the bus";
    EXPECT_TRUE(main->IsShown());
    EXPECT_EQ(host.count, 1) << "Battle popups never touch the count";

    EventBusService::OnForcedUI.Raise(PopupType::Static, false);
    Settle();
    EXPECT_TRUE(fixed->IsShown());
    EXPECT_FALSE(fixedOverride->IsShown());
    EXPECT_TRUE(VecNear(Pos(fixed), {0, 0}));

    // The forced operations for buttons follow the same rule.
    fixedOverride->ForceShowPopup();
    battleKeep->ForceHidePopup(true);
    Settle();
    EXPECT_FALSE(fixedOverride->IsShown());
    EXPECT_TRUE(battleKeep->IsShown());

    // A disabled popup still hears the bus; a destroyed one no longer does.
    battle1->SetEnabled(false);
    EventBusService::OnForcedUI.Raise(PopupType::Battle, false);
    // No frame runs between the event and this check, so the shown state changes inside Raise
    // itself and does not wait for the slide.
    EXPECT_TRUE(battle1->IsShown());
    int handlers = EventBusService::OnForcedUI.HandlerCount();
    Object::Destroy(battle2->gameObject());
    Frames(1);
    EXPECT_EQ(EventBusService::OnForcedUI.HandlerCount(), handlers - 1);
    // Six popups were made and one destroyed. The disabled battle1 is still in the list, just as
    // it still hears the bus.
    EXPECT_EQ(PopupImage::ActivePopups().size(), 5u);
}

TEST_F(PopupImageTest, HideAllSkipsOverridePanelsUnlessToldAndSlidesInstantly) {
    PopupImage* main = MakePopup("Main");
    PopupImage* keep = MakePopup("Keep", PopupType::Static, true, Direction::Left);
    PopupImage* battle = MakePopup("Battle", PopupType::Battle, false, Direction::Up);
    Settle();
    for (PopupImage* p : {main, keep, battle}) p->ShowPopup();
    Settle();

    // The second argument decides about override panels: false leaves Keep standing, true in the
    // later call takes it as well.
    PopupImage::HideAll(true, false);
    Frames(1);
    EXPECT_FALSE(main->IsShown());
    EXPECT_FALSE(battle->IsShown());
    EXPECT_TRUE(keep->IsShown());
    EXPECT_TRUE(VecNear(Pos(main), {0, -510})) << "an instant hide lands in one frame";
    EXPECT_TRUE(VecNear(Pos(battle), {0, 510}));
    EXPECT_FALSE(LockActive());

    PopupImage::HideAll(true, true);
    Frames(1);
    EXPECT_FALSE(keep->IsShown());
    // Keep leaves to the left by half the canvas plus half its own width: 640 + 200 = 840.
    EXPECT_TRUE(VecNear(Pos(keep), {-840, 0}));
    EXPECT_EQ(host.count, 0);
}

TEST_F(PopupImageTest, HiddenPositionLeavesThroughTheChosenEdge) {
    RectTransform* parent = UiFactory::CreateRect("Parent", root(), {1000, 600});
    struct Case {
        Direction direction;
        Vector2 hidden;
    };
    // Each distance is half the parent, half the popup and the extra offset: 500 + 200 + 20 = 720
    // sideways and 300 + 150 + 20 = 470 up or down.
    const Case cases[] = {
        {Direction::Left, {-720, 0}}, {Direction::Right, {720, 0}}, {Direction::Up, {0, 470}}, {Direction::Down, {0, -470}}};
    for (const Case& c : cases) {
        PopupImage* p = MakePopup("P", PopupType::Static, false, c.direction, {400, 300}, parent);
        p->extraHiddenOffset = 20;
        EXPECT_TRUE(VecNear(p->GetHiddenPosition(), c.hidden)) << static_cast<int>(c.direction);
        // The offset moves the hidden place by the same vector as the shown one, so the length of
        // the slide does not change.
        p->centerOffset = {5, 7};
        EXPECT_TRUE(VecNear(p->GetHiddenPosition(), c.hidden + Vector2{5, 7}));
        Object::Destroy(p->gameObject());
    }
    Frames(1);

    // Outside the UI tree a popup measures against the main canvas, or hides in place without one.
    GameObject* loose = GameObject::CreateInactive("Loose");
    RectTransform::Ensure(loose)->SetSizeDelta({400, 300});
    auto* p = loose->AddComponent<PopupImage>();
    p->direction = Direction::Right;
    p->centerOffset = {3, 4};
    loose->SetActive(true);
    // This is 843: the offset of 3, half of the 1280 wide main canvas and half of the 400 wide
    // popup. The popup's own parent plays no part because there is none.
    EXPECT_TRUE(VecNear(p->GetHiddenPosition(), {3 + 640 + 200, 4}));
    host.canvas = nullptr;
    EXPECT_TRUE(VecNear(p->GetHiddenPosition(), {3, 4}));
}

TEST_F(PopupImageTest, AuthoringAidsToggleBetweenTheTwoPlaces) {
    PopupImage* p = MakePopup("Panel");
    Settle();
    RectTransform* rect = p->GetComponent<RectTransform>();
    rect->SetAnchoredPosition({10, 20});
    // Despite its name this call does not just read: it stores the rectangle's present place in
    // centerOffset, which the toggle below then uses as the shown place.
    p->GetCurrentPosition();
    EXPECT_TRUE(VecNear(p->centerOffset, {10, 20}));
    // From the shown place the first call goes to the hidden one, 20 - 510 = -490, and the second
    // comes back.
    p->EditorPopup();
    EXPECT_TRUE(VecNear(rect->anchoredPosition(), {10, 20 - 510}));
    p->EditorPopup();
    EXPECT_TRUE(VecNear(rect->anchoredPosition(), {10, 20}));
}

// Runs on CoreUiTest and not on PopupImageTest, whose SetUp would install the campaign manager
// this case has to do without.
TEST_F(CoreUiTest, PopupsWithoutACampaignManagerNeitherCountNorDim) {
    // No registry yet (the main menu before the game scene): a hook alone is not enough.
    IPopupOverlayHost::SetCurrent(&host);
    // The lock exists and starts clear, so an alpha still at 0 after ShowPopup means that nothing
    // dimmed it, not that there was nothing to dim.
    host.lock = UiFactory::CreateImage("ScreenLock", root(), {1280, 720}, Color{0, 0, 0, 0});
    PopupImage* p = MakePopup("Dialog");
    Settle();
    p->ShowPopup();
    Settle();
    EXPECT_TRUE(p->IsShown());
    EXPECT_TRUE(VecNear(Pos(p), {0, 0}));
    EXPECT_FALSE(p->overlayCounted());
    EXPECT_NEAR(host.lock->color.a, 0.0f, 1e-6f);
    p->HidePopup(false);
    Settle();
    EXPECT_TRUE(VecNear(Pos(p), {0, -510}));
    EXPECT_TRUE(host.deltas.empty());
}

}  // namespace
}  // namespace vask::test
