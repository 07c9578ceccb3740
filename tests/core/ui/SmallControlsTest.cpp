// Small UI controls: the segmented slider's lit bars, the pointer jiggle and the selector buttons.
#include <vector>

#include "CoreUiTestSupport.h"
#include "core/ui/ButtonCustomBold.h"
#include "core/ui/SegmentedSlider.h"
#include "core/ui/UIJiggle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace vask::test {
namespace {

// Exercises three small controls, from a bare calculation up to simulated pointer input. The first
// test feeds LitBarCount a table and needs no scene. The others build controls on a canvas, add
// the component to a switched-off object, set it up and switch it on, then change the slider or
// move the pointer and step frames until the tweens are over. The selector buttons affect one
// another through their common parent, so their main test presses several in turn and looks at the
// whole group.
TEST(SegmentedSliderBars, LitBarCountTable) {
    struct Case {
        float value, min, max;
        int bars;
        bool round;
        int lit;
    };
    // The count is the value's share of the range times the number of bars. For 6.25 of 10 over 4
    // bars that is 2.5, which gives 2 both ways because a half goes to the even neighbour; 8.75
    // gives 3.5, so 3 floored and 4 rounded. An empty range has no share to take and lights
    // nothing.
    const Case cases[] = {
        {5, 0, 10, 4, false, 2},     {5, 0, 10, 4, true, 2},
        {6.25f, 0, 10, 4, true, 2},  // 2.5 rounds to even
        {6.25f, 0, 10, 4, false, 2},
        {8.75f, 0, 10, 4, true, 4},  // 3.5 rounds to even
        {8.75f, 0, 10, 4, false, 3},
        {10, 0, 10, 4, false, 4},    {10, 0, 10, 4, true, 4},   // the maximum lights every bar
        {3, 3, 3, 4, false, 0},      {3, 3, 3, 4, true, 0},     // min equals max lights none
        {-2, 0, 10, 4, false, 0},    {12, 0, 10, 4, false, 4},  // clamped
        {0.5f, 0, 1, 5, false, 2},   {5, 0, 10, 0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentedSlider::LitBarCount(c.value, c.min, c.max, c.bars, c.round), c.lit)
            << c.value << " in " << c.min << ".." << c.max << " over " << c.bars << (c.round ? " rounding" : " flooring");
}

class SmallControlsTest : public CoreUiTest {};

TEST_F(SmallControlsTest, SegmentedSliderLightsBarsWhileEnabled) {
    Slider* slider = UiFactory::CreateSlider("Volume", root());
    slider->SetMaxValue(10);
    RectTransform* holder = UiFactory::CreateRect("Bars", root(), {200, 20});
    std::vector<Image*> images;
    for (int i = 0; i < 4; ++i) images.push_back(UiFactory::CreateImage("Bar", holder, {40, 20}));
    UiFactory::CreateRect("Spacer", holder, {10, 20});  // no image: not a bar

    GameObject* go = slider->gameObject();
    // The object is off while the component is added, so the bars are collected and the rounding
    // chosen before it starts to follow the slider.
    go->SetActive(false);
    auto* segments = go->AddComponent<SegmentedSlider>();
    // Nothing in this test assigns the slider field; the reset finds the Slider on the same
    // object, as the check below confirms.
    segments->ResetToDefaults();
    segments->barsHolder = holder->gameObject();
    segments->FillBars();
    segments->roundInsteadOfFloor = true;
    // The holder has five children, but FillBars takes only those with an Image, so the spacer is
    // left out.
    ASSERT_EQ(segments->bars.size(), 4u);
    EXPECT_EQ(segments->slider.get(), slider);
    go->SetActive(true);

    // A bar is lit when its Image component is enabled; the object itself stays active either way.
    auto lit = [&] {
        std::vector<bool> on;
        for (Image* i : images) on.push_back(i->enabled());
        return on;
    };
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, false}));
    // 8.75 of 10 over four bars is 3.5 and rounds to 4. Flooring would leave the last bar dark, so
    // this also shows that roundInsteadOfFloor is used.
    slider->SetValue(8.75f);
    EXPECT_EQ(lit(), (std::vector<bool>{true, true, true, true}));
    slider->SetValue(6.25f);
    EXPECT_EQ(lit(), (std::vector<bool>{true, true, false, false}));

    segments->SetEnabled(false);
    slider->SetValue(10);
    EXPECT_EQ(lit(), (std::vector<bool>{true, true, false, false})) << "it stops following while disabled";
    segments->SetEnabled(true);
    EXPECT_EQ(lit(), (std::vector<bool>{true, true, true, true})) << "and catches up when enabled";
    EXPECT_EQ(slider->onValueChanged.listenerCount(), 1);
    segments->OnValidate();
    EXPECT_EQ(slider->onValueChanged.listenerCount(), 1) << "listening again does not listen twice";
}

TEST_F(SmallControlsTest, JiggleOnEnterAndExitPlaysOnceAndReturnsToItsScale) {
    Image* card = UiFactory::CreateImage("Card", root(), {200, 100});
    // A scale other than 1 shows that the jiggle returns to the remembered originalScale and not
    // to a fixed 1.
    card->transform().SetLocalScale({2, 2, 1});
    GameObject* go = card->gameObject();
    go->SetActive(false);
    auto* jiggle = go->AddComponent<UIJiggle>();
    jiggle->rt = card->rectTransform();
    go->SetActive(true);
    EXPECT_FLOAT_EQ(jiggle->originalScale.x, 2);

    // The pointer passes over the card quickly: enter, then exit.
    Move({640, 360});
    Tween first = jiggle->tween;
    ASSERT_TRUE(first.IsPlaying());
    Frames(3);
    Move({10, 10});
    EXPECT_TRUE(jiggle->tween == first) << "a running jiggle is not restarted";
    Frames(40);
    EXPECT_FALSE(jiggle->tween.IsActive());
    EXPECT_NEAR(card->transform().localScale().x, 2, 1e-4f);

    // Absolute mode: 10 units on a 100-high card peak at 1.1.
    jiggle->isJiggleRelative = false;
    jiggle->jiggleAdditional = 10;
    jiggle->Giggle();
    // The peak is 1 + 10 / 100. It is worked out inside Giggle, so it can be read without stepping
    // a frame.
    EXPECT_NEAR(jiggle->jiggleScale, 1.1f, 1e-5f);
    EXPECT_FALSE(jiggle->tween == first) << "a finished jiggle can play again";
}

class SelectorTest : public CoreUiTest {
protected:
    const Color Default{0.5f, 0.5f, 0.5f, 1}, Selected{1, 0.8f, 0, 1}, Deselected{0.2f, 0.2f, 0.2f, 1};
    // Builds one choice, with the filler and colours set while the object is off so that they are
    // known when the component starts. mainImage and buttonGroup are not assigned here; the
    // component finds them itself, which the first selector test relies on.
    ButtonCustomBold* MakeButton(RectTransform* group, float x, bool withFiller = true) {
        Button* b = UiFactory::CreateButton("Choice", group, "", {200, 80});
        b->rectTransform()->SetAnchoredPosition({x, 0});
        // The button's own state tinting is off, so the colours read later come from
        // ButtonCustomBold alone.
        b->transition = Selectable::Transition::None;
        GameObject* go = b->gameObject();
        Image* filler = withFiller ? UiFactory::CreateImage("Filler", b->rectTransform(), {200, 10}) : nullptr;
        // The filler lies over the button and must not take the pointer hits meant for it.
        if (filler) filler->raycastTarget = false;
        go->SetActive(false);
        auto* bold = go->AddComponent<ButtonCustomBold>();
        bold->fillerImage = filler;
        bold->defaultColor = Default;
        bold->selectedColor = Selected;
        bold->deselectedColor = Deselected;
        go->SetActive(true);
        return bold;
    }
    // Goes through simulated pointer input at the button's centre instead of calling the
    // component, so hit testing and event delivery are part of the test.
    void Press(ButtonCustomBold* b) {
        Vector2 p = b->GetComponent<RectTransform>()->WorldRect().center();
        Down(p);
        Up(p);
    }
    // The filler grows by its horizontal scale: 0 is collapsed, 1 is full width.
    static float Fill(ButtonCustomBold* b) { return b->fillerImage->transform().localScale().x; }
    static float Scale(ButtonCustomBold* b) { return b->transform().localScale().x; }
};

TEST_F(SelectorTest, PressingAThenBMovesTheSelectionAndAKeepsItsSize) {
    RectTransform* group = UiFactory::CreateRect("Group", root(), {800, 100});
    // Buttons 200 wide at -250, 0 and 250 leave gaps of 50, so a press on one centre cannot touch
    // a neighbour.
    ButtonCustomBold* a = MakeButton(group, -250);
    ButtonCustomBold* b = MakeButton(group, 0);
    ButtonCustomBold* c = MakeButton(group, 250);
    EXPECT_EQ(a->buttonGroup.get(), group->gameObject());
    EXPECT_FLOAT_EQ(Fill(a), 0) << "fillers start collapsed";
    EXPECT_TRUE(ColorNear(a->fillerImage->color, Selected));
    EXPECT_TRUE(ColorNear(a->mainImage->color, Default));

    Press(a);
    // Twenty frames let the tweens finish, so end values can be compared.
    Frames(20);
    EXPECT_NEAR(Fill(a), 1, 1e-4f);
    EXPECT_NEAR(Scale(a), 1.1f, 1e-4f);
    EXPECT_NEAR(Fill(b), 0, 1e-4f);
    EXPECT_TRUE(ColorNear(b->mainImage->color, Deselected));

    Press(b);
    Frames(20);
    // Losing the selection takes back the filler and the colour but not the scale, so A and B both
    // stand at 1.1 from here on.
    EXPECT_NEAR(Fill(a), 0, 1e-4f) << "A's filler collapses";
    EXPECT_TRUE(ColorNear(a->mainImage->color, Deselected));
    EXPECT_NEAR(Scale(a), 1.1f, 1e-4f) << "A keeps its pressed size";
    EXPECT_NEAR(Fill(b), 1, 1e-4f);
    EXPECT_NEAR(Scale(b), 1.1f, 1e-4f);
    EXPECT_NEAR(Fill(c), 0, 1e-4f);
    EXPECT_NEAR(Scale(c), 1, 1e-4f);

    // Pressing elsewhere deselects B: every background back to its default, every filler collapsed.
    Down({20, 700});
    Up({20, 700});
    Frames(20);
    for (ButtonCustomBold* x : {a, b, c}) {
        EXPECT_NEAR(Fill(x), 0, 1e-4f);
        EXPECT_TRUE(ColorNear(x->mainImage->color, Default));
    }
    EXPECT_NEAR(Scale(b), 1.1f, 1e-4f);
}

TEST_F(SelectorTest, AButtonWithoutAFillerIgnoresPresses) {
    RectTransform* group = UiFactory::CreateRect("Group", root(), {800, 100});
    ButtonCustomBold* plain = MakeButton(group, 0, false);
    // The component is present but its fillerImage is null; the press must then leave both size
    // and colour as they were.
    Press(plain);
    Frames(20);
    EXPECT_NEAR(Scale(plain), 1, 1e-6f);
    EXPECT_TRUE(ColorNear(plain->mainImage->color, Default));
}

}  // namespace
}  // namespace vask::test
