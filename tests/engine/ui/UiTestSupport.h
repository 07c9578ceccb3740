// A fresh engine with a 1280 x 720 screen, a canvas at that reference size (one canvas unit per
// pixel) and an event system driven directly by pointer events.
#pragma once

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace vask::test {

// Gives each UI test its own canvas and event system, and helpers that place images and feed
// pointer events straight into that system. Box positions and pointer positions meet in screen
// pixels: a box at (-200, 0) under the root is hit at (440, 360). Tests can raycast through TopAt
// or call the event system themselves, and both leave their results in the same list.
class UiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1280, 720);
        canvas = UiFactory::CreateCanvas("Canvas", {1280, 720});
        events = UiFactory::CreateEventSystem();
        events->readInputModule = false;
    }
    void TearDown() override {
        // Engine objects go before the base class tears down. The screen size is static and
        // outlives a test, so one that narrowed the screen must not pass that on.
        Engine::Reset();
        Screen::SetSize(1280, 720);
        EngineTest::TearDown();
    }
    RectTransform* root() const { return canvas->rectTransform(); }

    // An image of size at pos (anchored position from the parent's centre).
    Image* Box(const std::string& name, Vector2 pos, Vector2 size, RectTransform* parent = nullptr) {
        // A null parent means the canvas root.
        Image* img = UiFactory::CreateImage(name, parent ? parent : root(), size);
        img->rectTransform()->SetAnchoredPosition(pos);
        return img;
    }
    // The id tells pointers apart: a press and its release must use the same one to form a click.
    void Down(Vector2 p, int id = 0, bool touch = false) { events->ProcessPointer({id, p, PointerPhase::Down, touch}); }
    void Move(Vector2 p, int id = 0, bool touch = false) { events->ProcessPointer({id, p, PointerPhase::Move, touch}); }
    void Up(Vector2 p, int id = 0, bool touch = false) { events->ProcessPointer({id, p, PointerPhase::Up, touch}); }
    // Unlike the single steps above, a tap is a finger by default, not a mouse.
    void Tap(Vector2 p, int id = 0, bool touch = true) {
        Down(p, id, touch);
        Up(p, id, touch);
    }
    // The front-most object under the point, by name ("" for none).
    std::string TopAt(Vector2 p) {
        // Replaces what hits held before, so read earlier results first.
        events->RaycastAll(p, hits);
        return hits.empty() ? std::string() : hits.front().gameObject->name;
    }

    // Not owned here: set in SetUp and not to be used once TearDown has reset the engine.
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
    std::vector<RaycastResult> hits;
};

// Records the pointer and selection events an object receives.
class EventRecorder : public Component,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerEnterHandler,
                      public IPointerExitHandler,
                      public IPointerClickHandler,
                      public ISelectHandler,
                      public IDeselectHandler {
public:
    // In order of arrival. Tests compare the whole list, so an extra or missing event fails too,
    // and clear it between steps.
    std::vector<std::string> log;
    void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
    void OnPointerEnter(PointerEventData&) override { log.push_back("enter"); }
    void OnPointerExit(PointerEventData&) override { log.push_back("exit"); }
    void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
    void OnSelect(BaseEventData&) override { log.push_back("select"); }
    void OnDeselect(BaseEventData&) override { log.push_back("deselect"); }
};

// Each of the four numbers may differ by up to tol. A NaN fails every comparison and so counts as
// a mismatch.
inline ::testing::AssertionResult RectNear(Rect a, Rect b, float tol = 0.01f) {
    if (std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.width - b.width) <= tol &&
        std::abs(a.height - b.height) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.width << ", " << a.height
                                         << ") is not (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height
                                         << ")";
}

}  // namespace vask::test
