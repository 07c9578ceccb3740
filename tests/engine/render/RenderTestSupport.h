// Fixtures for the render tests: a fresh engine with the null renderer (recording its draw lists), or
// a small hidden window with a real GLES context on SDL's offscreen driver.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>

#include "TestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"

namespace vask::test {

// A hidden window of that size with a real GLES context on the offscreen driver; false where no GL
// context exists (the caller skips).
inline bool OpenOffscreenWindow(int width, int height) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);  // never a real display, even when run by hand
    WindowSettings w;
    w.width = width;
    w.height = height;
    w.visible = false;
    w.resizable = false;
    return Graphics::OpenWindow(w);
}

// The frame drawn so far; with VASK_SHOT_DIR set it is also written there as `shotName`, for a look
// by eye.
inline Picture PresentAndRead(const char* shotName) {
    Graphics::Present();
    std::optional<Picture> p = Graphics::ReadFrame();
    EXPECT_TRUE(p.has_value());
    if (const char* dir = std::getenv("VASK_SHOT_DIR"); dir && p) Assets::SavePicturePng(*p, Files::Join(dir, shotName));
    return p ? *p : Picture{};
}

class HeadlessRenderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SortingLayer::ResetToDefault();
        QualitySettings::SetRenderScale(1);
        Graphics::UseNullRenderer(true);
        Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        Engine::Reset();
        Graphics::UseNullRenderer(false);
        SortingLayer::ResetToDefault();
        EngineTest::TearDown();
    }

    static std::shared_ptr<Texture> SolidTexture(int w, int h, Color c, FilterMode f = FilterMode::Point) {
        auto t = Texture::Create(w, h, f);
        t->Fill(c);
        return t;
    }
    // A camera tagged "MainCamera" at (x, y, -10).
    static Camera* MakeCamera(float size, Vector2 at = {0, 0}) {
        GameObject* go = GameObject::Create("Main Camera");
        go->tag = "MainCamera";
        go->transform().SetPosition({at.x, at.y, -10});
        Camera* cam = go->AddComponent<Camera>();
        cam->orthographicSize = size;
        return cam;
    }
    static SpriteRenderer* MakeSprite(const char* name, const std::shared_ptr<Sprite>& sprite, Vector3 at,
                                      Color color = Color::White()) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(at);
        auto* r = go->AddComponent<SpriteRenderer>();
        r->sprite = sprite;
        r->color = color;
        return r;
    }
};

// A 160 x 120 window on the offscreen driver; tests skip (with the reason) where no GL context exists.
class GlRenderTest : public HeadlessRenderTest {
protected:
    static constexpr int Width = 160, Height = 120;
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        if (!OpenOffscreenWindow(Width, Height)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    }
    void TearDown() override {
        Engine::Reset();
        Graphics::Close();
        HeadlessRenderTest::TearDown();
    }
    // Draws frames and returns the last one.
    Picture RenderFrames(int frames = 1) {
        Engine::StepFrames(frames);
        Graphics::Present();
        auto p = Graphics::ReadFrame();
        EXPECT_TRUE(p.has_value());
        return p ? *p : Picture{};
    }
    static Color At(const Picture& p, int x, int y) {
        uint32_t v = p.At(x, y);
        return Color::FromBytes(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >> 24);
    }
    // World point to the frame's pixel for a camera of size 6 at the origin (10 px per unit).
    static Color PixelAtWorld(const Picture& p, float wx, float wy) {
        return At(p, static_cast<int>((wx + 8) * 10), static_cast<int>((wy + 6) * 10));
    }
};

// Colours compare within about two bytes per channel.
inline ::testing::AssertionResult Near(Color a, Color b, float tolerance = 2.5f / 255) {
    if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ") is not (" << b.r << ", "
                                         << b.g << ", " << b.b << ")";
}

}  // namespace vask::test
