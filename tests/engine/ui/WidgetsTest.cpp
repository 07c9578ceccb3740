// Controls driven by pointer events: buttons, selection, sliders, toggles, text fields and
// drop-downs, and the listener lists behind their events.
#include "UiTestSupport.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"

namespace vask::test {

::testing::AssertionResult ColorNear(Color a, Color b) {
    if (std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f && std::abs(a.a - b.a) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ")";
}

class WidgetsTest : public UiTest {
protected:
    static Vector2 Centre(Component* c) {
        return c->gameObject()->GetComponent<RectTransform>()->WorldRect().center();
    }
};

TEST_F(WidgetsTest, ButtonClicksOnlyWhenPressedAndReleasedOverIt) {
    Button* a = UiFactory::CreateButton("A", root(), "A", {200, 80});
    Button* b = UiFactory::CreateButton("B", root(), "B", {200, 80});
    b->rectTransform()->SetAnchoredPosition({300, 0});
    int clicksA = 0, clicksB = 0;
    a->onClick.AddListener([&] { ++clicksA; });
    b->onClick.AddListener([&] { ++clicksB; });

    Tap(Centre(a));
    EXPECT_EQ(clicksA, 1);
    // Pressed on A, released on B: neither clicks.
    Down(Centre(a), 1, true);
    Up(Centre(b), 1, true);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0);
    // Pressed on A, slid off and back on: still a click.
    Down(Centre(a));
    Move({10, 10});
    Move(Centre(a) + Vector2{5, 0});
    Up(Centre(a) + Vector2{5, 0});
    EXPECT_EQ(clicksA, 2);
    // A tap on the label child reaches the button behind it (the label is no raycast target).
    Tap(Centre(a) + Vector2{60, 0});
    EXPECT_EQ(clicksA, 3);

    a->SetInteractable(false);
    Tap(Centre(a));
    EXPECT_EQ(clicksA, 3);
    a->SetInteractable(true);
    auto* group = root()->gameObject()->AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    Tap(Centre(a));
    Tap(Centre(b));
    EXPECT_EQ(clicksA + clicksB, 3) << "a non-interactable group above switches its buttons off";
    group->SetInteractable(true);
    Tap(Centre(b));
    EXPECT_EQ(clicksB, 1);
}

// A finger whose release was lost presses again: the old press ends, and the new one is followed
// through to its release (a click, and the button no longer looks pressed).
TEST_F(WidgetsTest, TouchPressedAgainWithoutItsReleaseIsStillFollowed) {
    Button* a = UiFactory::CreateButton("A", root(), "A", {200, 80});
    int clicks = 0;
    a->onClick.AddListener([&] { ++clicks; });
    Down(Centre(a), 3, true);
    Down(Centre(a), 3, true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(a->IsPressed());
    Up(Centre(a), 3, true);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(a->IsPressed());
    EXPECT_EQ(events->ObjectUnderPointer(3), nullptr);
}

// The event system switched off while a button is held and hovered (a loading screen taking
// over): the button is let go and left, not stuck pressed; a click that switches the system off
// from its own handler sends nothing afterwards.
TEST_F(WidgetsTest, EventSystemSwitchedOffMidPressLetsGoOfItsButtons) {
    Button* a = UiFactory::CreateButton("A", root(), "A", {200, 80});
    auto* rec = a->gameObject()->AddComponent<EventRecorder>();
    Down(Centre(a));
    ASSERT_TRUE(a->IsPressed());
    events->gameObject()->SetActive(false);
    EXPECT_FALSE(a->IsPressed());
    EXPECT_EQ(a->currentSelectionState(), SelectionState::Selected);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"enter", "select", "down", "up", "exit"}));
    events->gameObject()->SetActive(true);

    rec->log.clear();
    a->onClick.AddListener([this] { events->gameObject()->SetActive(false); });
    Down(Centre(a));
    Up(Centre(a));
    // The button's own listener runs first and switches the system off: the pointer leaves there.
    EXPECT_EQ(rec->log, (std::vector<std::string>{"enter", "down", "up", "exit", "click"}));
    EXPECT_FALSE(a->IsPressed());
}

TEST_F(WidgetsTest, ButtonStatesTintItsGraphic) {
    Button* button = UiFactory::CreateButton("tinted", root(), "Go");
    ColorBlock colors;
    colors.normalColor = {1, 1, 1, 1};
    colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    colors.selectedColor = {0.8f, 0.8f, 1, 1};
    colors.disabledColor = {0.5f, 0.5f, 0.5f, 0.4f};
    colors.fadeDuration = 0.1f;
    button->SetColors(colors);
    Graphic* g = button->targetGraphic.get();
    ASSERT_NE(g, nullptr);
    const Color own = g->color;
    auto settle = [&] { Frames(12); };  // past the 0.1 s fade

    Move(Centre(button), 0, false);  // the mouse hovers
    settle();
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Highlighted);
    EXPECT_TRUE(ColorNear(g->tint(), colors.highlightedColor));
    Down(Centre(button), 0, false);
    settle();
    EXPECT_TRUE(ColorNear(g->tint(), colors.pressedColor));
    Up(Centre(button), 0, false);
    settle();
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Selected) << "a press selects";
    Move({5, 5}, 0, false);
    Down({5, 5}, 0, false);
    Up({5, 5}, 0, false);
    settle();
    EXPECT_TRUE(ColorNear(g->tint(), colors.normalColor)) << "pressing empty space deselects";
    auto* group = button->gameObject()->AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    settle();
    EXPECT_TRUE(ColorNear(g->tint(), colors.disabledColor));
    EXPECT_EQ(g->color, own) << "the graphic's own colour is left alone";
}

TEST_F(WidgetsTest, PointerAndSelectionEventsArriveInOrder) {
    Button* a = UiFactory::CreateButton("A", root(), "A");
    Button* b = UiFactory::CreateButton("B", root(), "B");
    b->rectTransform()->SetAnchoredPosition({300, 0});
    auto* ra = a->gameObject()->AddComponent<EventRecorder>();
    auto* rb = b->gameObject()->AddComponent<EventRecorder>();

    Move(Centre(a), 0, false);
    Down(Centre(a), 0, false);
    Up(Centre(a), 0, false);
    // The button selects itself as it takes the press, before later components hear of it.
    EXPECT_EQ(ra->log, (std::vector<std::string>{"enter", "select", "down", "up", "click"}));
    ra->log.clear();
    // Hovering to B and pressing it: A is left, then loses the selection before B's press.
    Move(Centre(b), 0, false);
    Down(Centre(b), 0, false);
    Up(Centre(b), 0, false);
    EXPECT_EQ(ra->log, (std::vector<std::string>{"exit", "deselect"}));
    EXPECT_EQ(rb->log, (std::vector<std::string>{"enter", "select", "down", "up", "click"}));
    EXPECT_EQ(events->currentSelectedGameObject(), b->gameObject());

    // A finger enters on press and leaves on release; the already selected button is not selected again.
    rb->log.clear();
    Tap(Centre(b), 3, true);
    EXPECT_EQ(rb->log, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
}

TEST_F(WidgetsTest, SliderFollowsPressAndDragAndNotifiesChanges) {
    Slider* slider = UiFactory::CreateSlider("volume", root(), {440, 40});
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // The handle slides over the middle 400 pixels (the handle area is inset by half a handle).
    Rect track = slider->handleRect->parentRect()->WorldRect();
    ASSERT_NEAR(track.width, 400, 1e-3f);
    auto at = [&](float t) { return Vector2{track.x + track.width * t, track.center().y}; };

    Down(at(0.25f), 2, true);
    EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
    Move(at(0.75f), 2, true);
    EXPECT_NEAR(slider->value(), 7.5f, 1e-4f);
    Move(at(1.5f), 2, true);
    EXPECT_EQ(slider->value(), 10) << "clamped at the end of the track";
    Up(at(1.5f), 2, true);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[1], 7.5f, 1e-4f);

    // The handle and fill show the value.
    slider->SetValueWithoutNotify(4);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_NEAR(slider->normalizedValue(), 0.4f, 1e-5f);
    EXPECT_NEAR(slider->handleRect->WorldRect().center().x, at(0.4f).x, 1e-2f);
    EXPECT_NEAR(slider->fillRect->anchorMax().x, 0.4f, 1e-5f);

    slider->SetWholeNumbers(true);
    Down(at(0.66f), 2, true);
    Up(at(0.66f), 2, true);
    EXPECT_EQ(slider->value(), 7) << "6.6 rounds to whole numbers";
    slider->SetValue(7);
    EXPECT_EQ(seen.back(), 7);
    size_t before = seen.size();
    slider->SetValue(7);
    EXPECT_EQ(seen.size(), before) << "no change, no event";
    slider->SetMaxValue(5);
    EXPECT_EQ(slider->value(), 5) << "a new range clamps the value, with an event";
    EXPECT_EQ(seen.back(), 5);
    slider->SetMinValue(5);
    EXPECT_EQ(slider->normalizedValue(), 0) << "an empty range reads as 0";
}

TEST_F(WidgetsTest, TogglesInAGroupKeepExactlyOneOn) {
    auto* group = root()->gameObject()->AddComponent<ToggleGroup>();
    std::vector<Toggle*> t;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        Toggle* toggle = UiFactory::CreateToggle("t" + std::to_string(i), root(), "Option");
        toggle->rectTransform()->SetAnchoredPosition({0, -100.0f * i});
        toggle->SetIsOnWithoutNotify(i == 0);
        toggle->SetGroup(group);
        toggle->onValueChanged.AddListener([&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        t.push_back(toggle);
    }
    Frames(1);
    Tap(Centre(t[2]));
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_TRUE(t[2]->isOn());
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_EQ(t[2]->graphic->tint().a, 1);
    EXPECT_EQ(t[0]->graphic->tint().a, 0) << "the check mark of an off toggle is hidden";

    changes.clear();
    Tap(Centre(t[2]));
    EXPECT_TRUE(t[2]->isOn()) << "the last one on cannot be switched off";
    t[1]->SetIsOnWithoutNotify(true);
    EXPECT_FALSE(t[2]->isOn());
    EXPECT_EQ(changes, (std::vector<std::string>{"2+"}));

    group->SetAllowSwitchOff(true);
    Tap(Centre(t[1]));
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(WidgetsTest, InputFieldEditsWithinItsRules) {
    InputField* field = UiFactory::CreateInputField("name", root(), "Enter a name");
    std::vector<std::string> changed, ended, submitted;
    field->onValueChanged.AddListener([&](const std::string& s) { changed.push_back(s); });
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    field->onSubmit.AddListener([&](const std::string& s) { submitted.push_back(s); });
    field->SetCharacterLimit(5);
    EXPECT_TRUE(field->placeholder->enabled());

    events->SendTextInput("ignored");  // not selected yet
    Tap(Centre(field));
    ASSERT_TRUE(field->isFocused());
    events->SendTextInput("Ab");
    events->SendTextInput("cdéfg");
    EXPECT_EQ(field->text(), "Abcdé") << "five code points, the limit";
    EXPECT_EQ(field->textComponent->text(), "Abcdé");
    EXPECT_FALSE(field->placeholder->enabled());
    events->SendKey(UiKey::Backspace);
    events->SendKey(UiKey::Home);
    events->SendKey(UiKey::Delete);
    EXPECT_EQ(field->text(), "bcd");
    EXPECT_EQ(changed, (std::vector<std::string>{"Ab", "Abcdé", "Abcd", "bcd"}));
    events->SendKey(UiKey::Return);
    EXPECT_EQ(submitted, (std::vector<std::string>{"bcd"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"bcd"}));
    EXPECT_FALSE(field->isFocused());

    // Escape puts the old text back; a tap elsewhere ends the edit as it stands.
    Tap(Centre(field));
    events->SendTextInput("xy");
    events->SendKey(UiKey::Escape);
    EXPECT_EQ(field->text(), "bcd");
    EXPECT_EQ(ended.back(), "bcd");
    Tap(Centre(field));
    events->SendTextInput("e");
    Tap({5, 5});
    EXPECT_EQ(ended.back(), "bcde");
    EXPECT_EQ(ended.size(), 3u);

    // Content types filter typed and set text.
    field->SetContentType(InputField::ContentType::IntegerNumber);
    EXPECT_EQ(field->text(), "") << "letters do not survive the switch to a number field";
    Tap(Centre(field));
    events->SendTextInput("-1a2-3");
    EXPECT_EQ(field->text(), "-123");
    field->SetTextWithoutNotify("42x");
    EXPECT_EQ(field->text(), "42");
    EXPECT_EQ(changed.back(), "-123");
    field->gameObject()->SetActive(false);  // switching a field off mid-edit ends the edit
    EXPECT_EQ(ended.back(), "42");
    EXPECT_FALSE(field->isFocused());
}

TEST_F(WidgetsTest, DropdownOpensPicksAndCloses) {
    Dropdown* dd = UiFactory::CreateDropdown("language", root(), {"English", "Français", "Deutsch"});
    std::vector<int> picks;
    dd->onValueChanged.AddListener([&](int i) { picks.push_back(i); });
    EXPECT_EQ(dd->captionText->text(), "English");
    Frames(1);

    Tap(Centre(dd));
    ASSERT_TRUE(dd->IsExpanded());
    ASSERT_EQ(dd->items().size(), 3u);
    Frames(1);
    Vector2 third = dd->items()[2]->GetComponent<RectTransform>()->WorldRect().center();
    EXPECT_LT(third.y, Centre(dd).y) << "the list opens below";
    Tap(third);
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(dd->captionText->text(), "Deutsch");
    EXPECT_EQ(picks, (std::vector<int>{2}));
    Frames(1);

    // A tap outside closes it without a pick; a button below is not pressed through it.
    int behind = 0;
    Button* other = UiFactory::CreateButton("other", root(), "x", {100, 100});
    other->rectTransform()->SetAnchoredPosition({-500, -250});
    other->onClick.AddListener([&] { ++behind; });
    Tap(Centre(dd));
    ASSERT_TRUE(dd->IsExpanded());
    Tap(Centre(other));
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(behind, 0);
    EXPECT_EQ(picks.size(), 1u);
    dd->SetValueWithoutNotify(0);
    EXPECT_EQ(dd->captionText->text(), "English");
    EXPECT_EQ(picks.size(), 1u);
}

TEST(UiEventTest, ListenersAreHeldOnceAndMayLeaveWhileRunning) {
    struct Owner {
        int calls = 0;
        void OnValue(int) { ++calls; }
    } owner;
    UiEvent<int> e;
    e.RemoveListener(&owner, &Owner::OnValue);
    e.AddListener(&owner, &Owner::OnValue);
    e.RemoveListener(&owner, &Owner::OnValue);
    e.AddListener(&owner, &Owner::OnValue);
    int selfRemoving = 0, id = 0;
    id = e.AddListener([&](int) {
        ++selfRemoving;
        e.RemoveListener(id);
        e.AddListener([&](int) { selfRemoving += 100; });  // waits for the next Invoke
    });
    e.Invoke(1);
    e.Invoke(2);
    EXPECT_EQ(owner.calls, 2);
    EXPECT_EQ(selfRemoving, 101);
    EXPECT_EQ(e.listenerCount(), 2);
    e.RemoveAllListeners();
    e.Invoke(3);
    EXPECT_EQ(owner.calls, 2);
}

}  // namespace vask::test
