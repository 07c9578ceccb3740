// Fixtures for the shared widgets: a fresh engine with a 1280 x 720 screen and a canvas of that
// reference size (one canvas unit per pixel), an event system driven by hand, the service registry
// and a stand-in campaign manager that holds the open-menu count and the screen lock.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/ui/PopupImage.h"
#include "core/ui/PopupOverlayHost.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace vask::test {

// Counts like the campaign manager: +1 or -1 only, never below 0.
class FakeOverlayHost : public IPopupOverlayHost {
public:
    int count = 0;
    std::vector<int> deltas;  // every call, also refused ones
    Image* lock = nullptr;
    GameObject* canvas = nullptr;

    int OpenMenuCount() const override { return count; }
    void ChangeMenuOverlaysCount(int delta) override {
        deltas.push_back(delta);
        if (delta == 1 || delta == -1) count = std::max(0, count + delta);
    }
    Image* ScreenLock() const override { return lock; }
    GameObject* MainCanvas() const override { return canvas; }
};

class CoreUiTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1280, 720);
        canvas = UiFactory::CreateCanvas("Canvas", {1280, 720});
        events = UiFactory::CreateEventSystem();
        events->readInputModule = false;
    }
    void TearDown() override {
        IPopupOverlayHost::ClearCurrent(&host);
        Engine::Reset();
        Tweens::KillAll();
        EventBusService::ClearAllHandlers();
        SingletonService::ResetCurrent();
        Time::SetTimeScale(1);
        Screen::SetSize(1280, 720);
        EngineTest::TearDown();
    }
    RectTransform* root() const { return canvas->rectTransform(); }

    // The registry and a campaign manager with a full-screen black lock, inactive and clear.
    void InstallCampaignManager() {
        SingletonService::Initialize();
        host.lock = UiFactory::CreateImage("ScreenLock", root(), {1280, 720}, Color{0, 0, 0, 0});
        host.lock->rectTransform()->StretchToParent();
        host.lock->gameObject()->SetActive(false);
        host.canvas = canvas->gameObject();
        IPopupOverlayHost::SetCurrent(&host);
    }

    // A popup panel built the way a scene builder does: fields set before it wakes.
    PopupImage* MakePopup(const std::string& name, PopupType type = PopupType::Main, bool overrideForce = false,
                          Direction direction = Direction::Down, Vector2 size = {400, 300},
                          RectTransform* parent = nullptr, bool initiallyHidden = true) {
        Image* panel = UiFactory::CreateImage(name, parent ? parent : root(), size, Color::Red());
        GameObject* go = panel->gameObject();
        go->SetActive(false);
        auto* popup = go->AddComponent<PopupImage>();
        popup->popupType = type;
        popup->overrideForce = overrideForce;
        popup->direction = direction;
        popup->isInitiallyHidden = initiallyHidden;
        go->SetActive(true);
        return popup;
    }

    // Pointer events straight into the event system (screen pixels).
    void Down(Vector2 p) { events->ProcessPointer({0, p, PointerPhase::Down, true}); }
    void Move(Vector2 p) { events->ProcessPointer({0, p, PointerPhase::Move, false}); }
    void Up(Vector2 p) { events->ProcessPointer({0, p, PointerPhase::Up, true}); }

    static Vector2 Pos(PopupImage* p) { return p->GetComponent<RectTransform>()->anchoredPosition(); }
    // Long enough for any slide or fade of these widgets to finish.
    static void Settle() { Frames(40); }

    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
    FakeOverlayHost host;
};

inline ::testing::AssertionResult VecNear(Vector2 a, Vector2 b, float tol = 0.01f) {
    if (std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

inline ::testing::AssertionResult ColorNear(Color a, Color b, float tol = 0.01f) {
    if (std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
        std::abs(a.a - b.a) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") is not ("
                                         << b.r << ", " << b.g << ", " << b.b << ", " << b.a << ")";
}

}  // namespace vask::test
