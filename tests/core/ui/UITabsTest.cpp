// The tab carousel: index rules, button titles and roles at every page, the row position, steps
// and direct slides, a slide stopped midway, and titles that follow the language.
#include <string>
#include <vector>

#include "CoreUiTestSupport.h"
#include "core/ui/UITabs.h"
#include "engine/locale/Localization.h"
#include "engine/platform/Files.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/TextLabel.h"

namespace vask::test {
namespace {

// Drives a live tab carousel frame by frame and checks what it shows and where it stands. A test
// calls Build for a scene with the wanted number of pages, moves between pages by method calls or
// by invoking a button's click event, then reads labels and positions through the control's left,
// centre and right roles. The roles are kept apart from the three physical buttons, because an
// animated step hands the buttons round while the fixture's pointers stay put. Page changes are
// collected in order, so a test can tell a late, repeated or missing event from a correct one.
const std::string Prev = "<sprite name=\"IconArrowRight\" tint=1> ";
const std::string Next = " <sprite name=\"IconArrowLeft\" tint=1>";

class UITabsTest : public CoreUiTest {
protected:
    void SetUp() override {
        CoreUiTest::SetUp();
        // Both languages hold the same four keys, t0 to t3, so a test can switch locale and expect
        // a different title for the same page. The files are written before the folder is named,
        // so whichever localization call reads first finds complete tables.
        Files::WriteText(locales.File("Locales.json"),
                         R"({"defaultLocale":"en","locales":[{"code":"en","name":"English"},{"code":"de","name":"Deutsch"}]})");
        Files::WriteText(locales.File("en/Market.json"), R"({"t0":"Units","t1":"Supplies","t2":"Gear","t3":"Maps"})");
        Files::WriteText(locales.File("de/Market.json"), R"({"t0":"Truppen","t1":"Vorrat","t2":"Ausrüstung","t3":"Karten"})");
        Localization::SetTableFolder(locales.path());
        Localization::Reset();
    }
    void TearDown() override {
        CoreUiTest::TearDown();
        // Localization is set through static calls, so the folder chosen in SetUp would outlast
        // this fixture and reach later tests unless it is replaced here.
        Localization::SetTableFolder("");
        Localization::Reset();
    }

    // A 900-wide viewport whose row has spacing 20 and left padding 10; three 160-wide buttons in a
    // 1000-wide mask at x -400, 0 and 400.
    UITabs* Build(int pageCount) {
        RectTransform* mask = UiFactory::CreateRect("NavMask", root(), {1000, 100}, {0, 300});
        left = UiFactory::CreateButton("Left", mask, "", {160, 80});
        center = UiFactory::CreateButton("Center", mask, "", {160, 80});
        right = UiFactory::CreateButton("Right", mask, "", {160, 80});
        left->rectTransform()->SetAnchoredPosition({-400, 0});
        right->rectTransform()->SetAnchoredPosition({400, 0});
        viewport = UiFactory::CreateRect("Viewport", root(), {900, 400});
        row = UiFactory::CreateRect("Row", viewport, {900, 400});
        row->SetAnchors({0, 0}, {1, 1});
        // The pivot on the left edge makes the row's x the position of that edge. Page 0 starts
        // after the padding of 10, so the row stands at -10 when page 0 fills the viewport.
        row->SetPivot({0, 0.5f});
        auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        // Spacing and viewport width together give the distance between pages: 900 + 20 = 920. The
        // expected row positions in the tests follow from this and the padding, so changing either
        // number changes them all.
        group->SetSpacing(20);
        group->SetPadding({10, 0, 0, 0});

        // The object stays inactive until every field is filled, so the control does not start
        // with missing buttons or an empty page list.
        GameObject* go = GameObject::CreateInactive("Tabs", &root()->transform());
        RectTransform::Ensure(go)->SetSizeDelta({1000, 600});
        auto* tabs = go->AddComponent<UITabs>();
        for (int i = 0; i < pageCount; ++i) {
            UITabs::Tab tab;
            // The tables hold titles for t0 to t3, so a page count above 4 would produce pages
            // without a translated title.
            tab._title = LocalizedString("Market", "t" + std::to_string(i));
            // The pages are made 300 wide, unlike the 900-wide viewport, so that a later width of
            // 900 can come only from the control fitting them.
            tab.content = UiFactory::CreateRect("Page" + std::to_string(i), row, {300, 400});
            tabs->tabs.push_back(tab);
        }
        tabs->tabsViewport = viewport;
        tabs->tabsContainer = row;
        tabs->navigationMask = mask;
        tabs->leftButton = left;
        tabs->centerButton = center;
        tabs->rightButton = right;
        // The handler is attached before activation, so an event raised during start-up would be
        // recorded too and would upset the exact lists the tests compare.
        tabs->TabChanged.Add(this, [this](int i) { changes.push_back(i); });
        go->SetActive(true);
        Frames(1);  // Start initialises
        return tabs;
    }
    // A missing label gives a marker text instead of an empty string, so it cannot pass for a side
    // button whose title is meant to be empty.
    static std::string Label(const UITabs::NavItem& item) { return item.text ? item.text->text() : "<none>"; }
    static Vector2 At(const UITabs::NavItem& item) { return item.rect->anchoredPosition(); }
    static bool On(const UITabs::NavItem& item) { return item.button->interactable(); }
    void SettleSlide() { Frames(30); }  // 0.5 s, longer than a 0.35 s slide

    TempDataFolder locales;
    // These point to the physical buttons in their starting places. After a rotation they no
    // longer match the roles of the same names, which is how the tests see which button went
    // where.
    Button *left = nullptr, *center = nullptr, *right = nullptr;
    RectTransform *viewport = nullptr, *row = nullptr;
    std::vector<int> changes;
};

TEST_F(UITabsTest, EveryPageShowsItsNeighboursTitlesAndOnlyTheWaysThatExist) {
    UITabs* tabs = Build(4);
    ASSERT_TRUE(tabs->IsInitialized());
    struct Row {
        int index;
        std::string left, center, right;
        bool leftShown, rightShown;
    };
    // Rows are looked up by page index, so the row for page i must stand at position i.
    const Row rows[] = {
        {0, "", "Units", "Supplies" + Next, false, true},
        {1, Prev + "Units", "Supplies", "Gear" + Next, true, true},
        {2, Prev + "Supplies", "Gear", "Maps" + Next, true, true},
        {3, Prev + "Gear", "Maps", "", true, false},
    };
    // Jumping in an order that visits each page once, without animation.
    for (int index : {0, 2, 1, 3}) {
        const Row& r = rows[index];
        SCOPED_TRACE(index);
        tabs->SetTab(index, false);
        EXPECT_EQ(tabs->CurrentIndex(), index);
        EXPECT_EQ(Label(tabs->leftRole()), r.left);
        EXPECT_EQ(Label(tabs->centerRole()), r.center);
        EXPECT_EQ(Label(tabs->rightRole()), r.right);
        EXPECT_EQ(On(tabs->leftRole()), r.leftShown);
        EXPECT_EQ(On(tabs->rightRole()), r.rightShown);
        // The centre names the page already shown and leads nowhere, so it is not clickable on any
        // page.
        EXPECT_FALSE(On(tabs->centerRole()));
        // Hidden side buttons wait beyond the mask: 1000 / 2 + 160 + 40 = 700 past their place.
        EXPECT_TRUE(VecNear(At(tabs->leftRole()), r.leftShown ? Vector2{-400, 0} : Vector2{-1100, 0}));
        EXPECT_TRUE(VecNear(At(tabs->rightRole()), r.rightShown ? Vector2{400, 0} : Vector2{1100, 0}));
        // For page 2 the row stands at -(920 * 2 + 10) = -1850, and for page 1 at -930.
        EXPECT_NEAR(row->anchoredPosition().x, -(920.0f * static_cast<float>(index) + 10), 0.01f);
    }
    EXPECT_EQ(changes, (std::vector<int>{2, 1, 3})) << "page 0 was already current";
    // The current page is 3 by now, so the target is worked out from the index passed in and not
    // from where the row stands.
    EXPECT_NEAR(tabs->GetTabsTargetX(2), -1850, 0.01f);
    EXPECT_NEAR(tabs->GetNavTravelDistance(tabs->rightRole()), 700, 0.01f);

    // Invalid and current indices are ignored silently.
    tabs->SetTab(3, true);
    tabs->SetTab(7, false);
    tabs->SetTab(-1, true);
    EXPECT_EQ(changes.size(), 3u);

    // Pages were fitted to the viewport.
    EXPECT_NEAR(tabs->tabs[1].content->rect().width, 900, 0.01f);
}

TEST_F(UITabsTest, IndexRulesAndNavigationTargets) {
    UITabs* tabs = Build(3);
    struct Case {
        int i;
        bool valid, prev, next;
    };
    // The neighbour rules look at the index beside the given one, even when the given one is
    // invalid. From -1 the next index is 0, which exists; from 3 the previous is 2, which exists
    // too.
    for (const Case& c : {Case{-1, false, false, true}, Case{0, true, false, true}, Case{1, true, true, true},
                          Case{2, true, true, false}, Case{3, false, true, false}}) {
        EXPECT_EQ(tabs->IsValidIndex(c.i), c.valid) << c.i;
        EXPECT_EQ(tabs->HasPrev(c.i), c.prev) << c.i;
        EXPECT_EQ(tabs->HasNext(c.i), c.next) << c.i;
    }
    // The last page is chosen because it covers the four answers at once: the current page, a
    // neighbour, a missing neighbour and a page too far away for a button.
    tabs->SetTab(2, false);
    EXPECT_EQ(tabs->GetNavigationTargetRectForTab(2), center->rectTransform());
    EXPECT_EQ(tabs->GetNavigationTargetRectForTab(1), left->rectTransform());
    EXPECT_EQ(tabs->GetNavigationTargetRectForTab(3), nullptr) << "no page after the last";
    EXPECT_EQ(tabs->GetNavigationTargetRectForTab(0), nullptr) << "two away has no button";
    // The result points at the element in the control's own list, not at a copy, so it is good
    // only while that list is not reallocated.
    EXPECT_EQ(tabs->CurrentTab(), &tabs->tabs[2]);
}

TEST_F(UITabsTest, OneTabShowsOnlyItsTitle) {
    UITabs* tabs = Build(1);
    EXPECT_EQ(Label(tabs->centerRole()), "Units");
    EXPECT_EQ(Label(tabs->leftRole()), "");
    EXPECT_EQ(Label(tabs->rightRole()), "");
    EXPECT_FALSE(On(tabs->leftRole()));
    EXPECT_FALSE(On(tabs->rightRole()));
    EXPECT_TRUE(VecNear(At(tabs->leftRole()), {-1100, 0}));
    EXPECT_TRUE(VecNear(At(tabs->rightRole()), {1100, 0}));
    tabs->NextTab();
    tabs->PreviousTab();
    EXPECT_FALSE(tabs->IsAnimating());
    // The change event comes at the end of a slide, so the test waits out a full slide before it
    // trusts the empty list.
    SettleSlide();
    EXPECT_TRUE(changes.empty());
}

TEST_F(UITabsTest, AStepRotatesTheButtonsAndIgnoresTapsWhileItRuns) {
    UITabs* tabs = Build(3);
    Time::SetTimeScale(0);  // the slides run on unscaled time
    right->onClick.Invoke();  // the right button's action
    EXPECT_TRUE(tabs->IsAnimating());
    EXPECT_FALSE(On(tabs->leftRole()));
    EXPECT_FALSE(On(tabs->rightRole()));
    EXPECT_EQ(Label(tabs->centerRole()), Prev + "Units") << "the old centre already reads as the way back";
    // Both calls name a page that could be valid, and the second asks for no animation, yet
    // neither may interrupt or queue behind the running step. The final index of 1 shows that they
    // were dropped.
    tabs->NextTab();  // a second quick tap
    tabs->SetTab(2, false);
    // At 60 frames a second ten frames are about 0.17 s, roughly half of the 0.35 s slide.
    Frames(10);
    EXPECT_TRUE(tabs->IsAnimating());
    EXPECT_TRUE(changes.empty()) << "raised only at the end";
    SettleSlide();

    EXPECT_FALSE(tabs->IsAnimating());
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_EQ(changes, (std::vector<int>{1}));
    EXPECT_EQ(tabs->leftRole().button.get(), center) << "old centre -> left";
    EXPECT_EQ(tabs->centerRole().button.get(), right) << "old right -> centre";
    EXPECT_EQ(tabs->rightRole().button.get(), left) << "old left recycled on the right";
    EXPECT_EQ(Label(tabs->leftRole()), Prev + "Units");
    EXPECT_EQ(Label(tabs->centerRole()), "Supplies");
    EXPECT_EQ(Label(tabs->rightRole()), "Gear" + Next);
    EXPECT_TRUE(VecNear(At(tabs->leftRole()), {-400, 0}));
    EXPECT_TRUE(VecNear(At(tabs->centerRole()), {0, 0}));
    EXPECT_TRUE(VecNear(At(tabs->rightRole()), {400, 0}));
    EXPECT_NEAR(row->anchoredPosition().x, -930, 0.01f);

    // The actions moved with the roles: the recycled button now goes forward, the centre nowhere.
    left->onClick.Invoke();
    SettleSlide();
    EXPECT_EQ(tabs->CurrentIndex(), 2);
    EXPECT_EQ(Label(tabs->rightRole()), "");
    EXPECT_FALSE(On(tabs->rightRole()));
    EXPECT_TRUE(VecNear(At(tabs->rightRole()), {1100, 0}));

    // And back: the old left slides into the centre.
    Button* wayBack = tabs->leftRole().button.get();
    wayBack->onClick.Invoke();
    SettleSlide();
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_EQ(tabs->centerRole().button.get(), wayBack);
    EXPECT_EQ(Label(tabs->rightRole()), "Gear" + Next);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 1}));
}

TEST_F(UITabsTest, AJumpSlidesOnlyThePages) {
    UITabs* tabs = Build(4);
    // Page 2 is two away from page 0, so no side button stands for it and the buttons have no
    // rotation to perform.
    tabs->SetTab(2, true);
    Frames(8);
    EXPECT_TRUE(VecNear(At(tabs->leftRole()), {-1100, 0})) << "buttons stay while the pages move";
    EXPECT_TRUE(VecNear(At(tabs->centerRole()), {0, 0}));
    // The row must be strictly between its start at -10 and its goal at -1850, which proves that
    // it is sliding and has neither waited nor jumped.
    EXPECT_LT(row->anchoredPosition().x, -10.0f);
    EXPECT_GT(row->anchoredPosition().x, -1850.0f);
    EXPECT_TRUE(changes.empty());
    SettleSlide();
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_EQ(tabs->centerRole().button.get(), center) << "no rotation on a jump";
    EXPECT_EQ(Label(tabs->centerRole()), "Gear");
    EXPECT_TRUE(VecNear(At(tabs->leftRole()), {-400, 0}));
    EXPECT_NEAR(row->anchoredPosition().x, -1850, 0.01f);
}

TEST_F(UITabsTest, ASlideStoppedMidwayDoesNotLeaveTheCarouselStuck) {
    UITabs* tabs = Build(3);
    tabs->NextTab();
    Frames(6);
    ASSERT_TRUE(tabs->IsAnimating());
    // Stopping the slide must undo the step: the index was not yet changed and no event was
    // raised, so the row and buttons have to return to the page that is still current.
    Tweens::Kill(tabs);  // stopped from outside before it completes
    EXPECT_FALSE(tabs->IsAnimating());
    EXPECT_EQ(tabs->CurrentIndex(), 0);
    EXPECT_NEAR(row->anchoredPosition().x, -10, 0.01f) << "the row is back at the page it stayed on";
    EXPECT_TRUE(VecNear(At(tabs->rightRole()), {400, 0}));
    EXPECT_TRUE(On(tabs->rightRole()));
    EXPECT_TRUE(changes.empty());

    tabs->NextTab();
    SettleSlide();
    EXPECT_EQ(tabs->CurrentIndex(), 1);
    EXPECT_EQ(changes, (std::vector<int>{1}));

    tabs->SetTab(0, true);
    Frames(3);
    // The second round stops every tween instead of those of one target, and the control must be
    // free again at once, without a frame in between.
    Tweens::KillAll();
    EXPECT_FALSE(tabs->IsAnimating());
    tabs->SetTab(2, false);
    EXPECT_EQ(tabs->CurrentIndex(), 2);
}

TEST_F(UITabsTest, TitlesFollowTheLanguageWithoutMoving) {
    UITabs* tabs = Build(3);
    tabs->SetTab(1, false);
    // Positions are copied by value before the switch, since the roles would report the new ones
    // afterwards.
    Vector2 before[3] = {At(tabs->leftRole()), At(tabs->centerRole()), At(tabs->rightRole())};
    ASSERT_TRUE(Localization::SelectLocale("de"));
    // No frame runs between the switch and these checks, so the titles must be renewed within the
    // locale change itself.
    EXPECT_EQ(Label(tabs->leftRole()), Prev + "Truppen");
    EXPECT_EQ(Label(tabs->centerRole()), "Vorrat");
    EXPECT_EQ(Label(tabs->rightRole()), "Ausrüstung" + Next);
    EXPECT_TRUE(VecNear(At(tabs->leftRole()), before[0]));
    EXPECT_TRUE(VecNear(At(tabs->centerRole()), before[1]));
    EXPECT_TRUE(VecNear(At(tabs->rightRole()), before[2]));
    EXPECT_FALSE(tabs->IsAnimating());

    // While disabled the control stops listening.
    tabs->SetEnabled(false);
    ASSERT_TRUE(Localization::SelectLocale("en"));
    EXPECT_EQ(Label(tabs->centerRole()), "Vorrat");
    // Enabling must read the titles afresh, because the change to English happened while the
    // control was not listening and no further event will come.
    tabs->SetEnabled(true);
    EXPECT_EQ(Label(tabs->centerRole()), "Supplies");
}

}  // namespace
}  // namespace vask::test
