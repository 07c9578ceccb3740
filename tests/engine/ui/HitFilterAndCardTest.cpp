// Hit filters on a graphic's object, the forced refresh of every canvas, and the advertisement card
// of the ad stand-in: it takes every tap, and tells whether it was closed early.
#include "UiTestSupport.h"
#include "engine/ui/AdCard.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RaycastFilter.h"

namespace vask::test {
namespace {

// Lets taps through inside a round hole, as the tutorial's dimming overlay does.
class HoleFilter : public Component, public IRaycastFilter {
public:
    Vector2 centre{640, 360};
    float radius = 100;
    // True means the graphic takes the hit. A point exactly on the rim counts as inside the hole
    // and passes through. The point is compared in screen units, so the camera is not needed:
    // (640, 600) is 240 from the centre and is caught.
    bool IsRaycastLocationValid(Vector2 p, const Camera*) const override { return Vector2::Distance(p, centre) > radius; }
};

class HitFilterAndCardTest : public UiTest {
protected:
    // Takes the midpoint of corners 0 and 2, which must be diagonally opposite for this to be the
    // centre.
    static Vector2 Centre(RectTransform* rt) {
        auto c = rt->GetWorldCorners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
};

TEST_F(HitFilterAndCardTest, AFilterThatRefusesPassesTheTapToWhatLiesBelow) {
    Button* below = UiFactory::CreateButton("below", root(), "Below", {200, 80});
    int clicks = 0;
    below->onClick.AddListener([&] { ++clicks; });
    // Made after the button and covering the whole screen, so it lies on top and takes the hit
    // unless its filter refuses.
    Image* overlay = Box("overlay", {0, 0}, {1280, 720});
    auto* hole = overlay->gameObject()->AddComponent<HoleFilter>();
    Frames(1);

    struct Case {
        const char* name;
        Vector2 point;
        bool filterOn;
        const char* top;
    };
    const Case cases[] = {
        {"inside the hole: the button below", {640, 360}, true, "below"},
        {"outside the hole: the overlay catches it", {640, 600}, true, "overlay"},
        {"a disabled filter is not asked", {640, 360}, false, "overlay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hole->SetEnabled(c.filterOn);
        EXPECT_EQ(TopAt(c.point), c.top);
    }
    // The last case left the filter off, and the button can be reached only with it on.
    hole->SetEnabled(true);
    Tap({640, 360});
    EXPECT_EQ(clicks, 1);
    Tap({640, 600});
    EXPECT_EQ(clicks, 1);
}

TEST_F(HitFilterAndCardTest, ForcingTheCanvasesAppliesPendingLayoutsAtOnce) {
    RectTransform* row = UiFactory::CreateRect("row", root(), {600, 100});
    // With forced expansion the child would be stretched across the row instead of taking its
    // preferred 120.
    row->gameObject()->AddComponent<HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
    // Settles the row's own first layout, so that what is pending below comes from the added
    // child.
    Frames(1);
    RectTransform* added = UiFactory::CreateRect("added", row, {30, 30});
    added->gameObject()->AddComponent<LayoutElement>()->SetPreferredWidth(120);
    EXPECT_GT(LayoutRebuilder::pendingCount(), 0);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(LayoutRebuilder::pendingCount(), 0);
    EXPECT_FLOAT_EQ(added->rect().width, 120);
}

TEST_F(HitFilterAndCardTest, TheCardTakesEveryTapAndNothingBelowHearsIt) {
    Button* below = UiFactory::CreateButton("below", root(), "Below", {200, 80});
    int clicks = 0;
    below->onClick.AddListener([&] { ++clicks; });
    AdCard* card = AdCard::Show({});
    Frames(1);
    // The first point lies right over the button, and the other two are 5 units from opposite
    // corners, so the card must cover the screen to its edges.
    for (Vector2 p : {Vector2{640, 360}, Vector2{5, 5}, Vector2{1275, 715}}) {
        Tap(p);
        EXPECT_TRUE(events->IsPointerOverUI(p));
        EXPECT_NE(TopAt(p), "below");
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(AdCard::Current(), card);
}

TEST_F(HitFilterAndCardTest, TheCardSaysWhetherItWasClosedEarlyOrWatchedToTheEnd) {
    for (bool watch : {false, true}) {
        SCOPED_TRACE(watch ? "watched" : "closed early");
        std::vector<bool> closes;
        AdCard* card = AdCard::Show([&](bool watched) { closes.push_back(watched); });
        // Counts 60 frames to a second, with two more so that rounding cannot leave the countdown
        // just short. The early case closes after about one second.
        Frames(watch ? static_cast<int>(AdCard::CountdownSeconds * 60) + 2 : 60);
        EXPECT_EQ(card->countdownEnded(), watch);
        // Taken before the first tap, because the second tap needs the same point while the card
        // is closing.
        Vector2 close = Centre(card->closeButton()->GetComponent<RectTransform>());
        Tap(close);
        Tap(close);  // the card is already closing: nothing more
        Frames(1);
        // Comparing the whole list also checks that two taps give a single report.
        EXPECT_EQ(closes, std::vector<bool>{watch});
        EXPECT_EQ(AdCard::Current(), nullptr);
        EXPECT_EQ(Engine::Find("AdCard"), nullptr);
    }
}

TEST_F(HitFilterAndCardTest, ACardDestroyedWithItsSceneCountsAsClosedEarly) {
    std::vector<bool> closes;
    AdCard* card = AdCard::Show([&](bool watched) { closes.push_back(watched); });
    Frames(1);
    // The close button is not used here, so the report has to come from the card's own
    // destruction, once and with false.
    Object::Destroy(card->gameObject());
    Frames(1);
    EXPECT_EQ(closes, std::vector<bool>{false});
}

TEST_F(HitFilterAndCardTest, TheCountdownRunsOnUnscaledTimeWhileTheGameIsPaused) {
    // Time scale 0 stops scaled time, so a countdown that used it would not end however many
    // frames ran.
    Time::SetTimeScale(0);
    AdCard* card = AdCard::Show({});
    Frames(static_cast<int>(AdCard::CountdownSeconds * 60) + 2);
    EXPECT_TRUE(card->countdownEnded());
    // The scale is global state, so it is put back for whatever runs next.
    Time::SetTimeScale(1);
}

}  // namespace
}  // namespace vask::test
