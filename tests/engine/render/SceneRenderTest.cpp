// Offscreen rendering of a known scene: what lands at known pixels, batching, blend modes, render
// scale and screenshots.
#include <cstdio>

#include "RenderTestSupport.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/text/TextRenderer.h"

namespace vask::test {

namespace {
// Draws small scenes through a real GL context into a hidden 160 x 120 window and checks single
// pixels of the frame read back. The tests set up a camera and objects first, call RenderFrames,
// then sample by world point with PixelAtWorld or by frame pixel with At. The world conversion
// holds only for a camera of size 6 at the origin, which is why the scenes use MakeCamera(6).
// Counters such as the draw calls and the label's layouts are read after the frame, since they
// tell how the picture was made, which pixels cannot.
const Color Background{0.1f, 0.1f, 0.1f, 1};
}

class SceneRenderTest : public GlRenderTest {
protected:
    // Two overlapping 4x4 squares: red in Default, blue in "Front" with a lower order, so the layer
    // must win over the order; a half-transparent green square; a yellow line; a magenta mesh; a label.
    void BuildScene() {
        // Size 6 is half the view's height, so the view spans y -6 to 6 and, at 160 x 120, x -8 to
        // 8. The probe points in the tests rely on this.
        cam = MakeCamera(6);
        cam->backgroundColor = Background;
        int front = SortingLayer::Add("Front");
        // Four texels at one pixel per unit make a square 4 units wide. Centred at x -5 and -3,
        // red covers -7 to -3 and blue -5 to -1, so they overlap between -5 and -3.
        square = Sprite::Create(SolidTexture(4, 4, Color::White()), {0.5f, 0.5f}, 1);
        MakeSprite("Red", square, {-5, 3, 0}, Color::Red())->sortingOrder = 10;
        auto* blue = MakeSprite("Blue", square, {-3, 3, 0}, Color::Blue());
        blue->sortingLayerID = front;
        blue->sortingOrder = -5;
        MakeSprite("Tinted", square, {3, 3, 0}, Color{0, 1, 0, 0.5f})->sortingOrder = 10;

        // At width 0.6 the line covers y -2.3 to -1.7, clear of the squares above and of the mesh
        // and label below.
        auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
        line->positions = {{-7, -2, 0}, {7, -2, 0}};
        line->SetWidth(0.6f);
        line->SetColor({1, 1, 0, 1});

        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = {{4, -5, 0}, {7, -5, 0}, {7, -3.5f, 0}, {4, -3.5f, 0}};
        mesh->colors = std::vector<Color>(4, Color{1, 0, 1, 1});
        mesh->triangles = {0, 1, 2, 0, 2, 3};
        auto* mr = GameObject::Create("Mesh")->AddComponent<MeshRenderer>();
        mr->mesh = mesh;

        // Made after the line and the mesh on purpose: all three keep the default layer and order,
        // so creation decides. A label between the other two would split their shared draw call.
        GameObject* label = GameObject::Create("Label");
        label->transform().SetPosition({-4, -4.5f, 0});
        text = label->AddComponent<TextRenderer>();
        text->text = "HHHH";
        text->settings.fontSize = 1.5f;
    }
    // Set by BuildScene or by the test itself; the label pointer stays null in tests that build
    // their own scene.
    Camera* cam = nullptr;
    std::shared_ptr<Sprite> square;
    TextRenderer* text = nullptr;
};

// Each probe sits well inside a shape or clearly off it, so edge pixels do not matter. The tinted
// square is plain alpha blending: half of the 0.1 grey plus half of pure green gives 0.05, 0.55,
// 0.05.
TEST_F(SceneRenderTest, KnownSceneLandsAtKnownPixels) {
    BuildScene();
    Picture frame = RenderFrames();
    ASSERT_EQ(frame.width, Width);
    ASSERT_EQ(frame.height, Height);

    EXPECT_TRUE(Near(PixelAtWorld(frame, 0, 0), Background)) << "background";
    EXPECT_TRUE(Near(PixelAtWorld(frame, -6.5f, 3), Color::Red())) << "red square alone";
    EXPECT_TRUE(Near(PixelAtWorld(frame, -4, 3), Color::Blue())) << "the Front layer draws over Default";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 3, 3), Color{0.05f, 0.55f, 0.05f}, 4.0f / 255)) << "half-green over grey";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 0, -2), {1, 1, 0})) << "line strip";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 0, -2.5f), Background)) << "line is 0.6 wide";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 5.5f, -4.25f), {1, 0, 1})) << "mesh";

    // The label: bright glyph pixels inside its box, none outside it.
    int bright = 0;
    // The label stands at world (-4, -4.5), which is pixel (40, 15). This box around it ends at
    // row 29, below the yellow line, which starts near row 37 and would also count as bright red.
    for (int y = 5; y < 30; ++y)
        for (int x = 20; x < 60; ++x)
            if ((frame.At(x, y) & 0xff) > 200) ++bright;
    EXPECT_GT(bright, 20);
    EXPECT_EQ(text->layoutCount(), 1);

    // In draw order: line and mesh (white texture, default material: one call), the label, then the
    // three squares (one texture, one material), which follow each other across the two layers.
    EXPECT_EQ(Graphics::stats().sceneDrawCalls, 3);
}

// The same font at the same pixel size must come back from Font::Load, or its glyph counter would
// say nothing about the label. Size 1.5 at 96 pixels per unit gives 144. Adding an exclamation
// mark costs one new layout but only one new glyph, because H is already rasterised.
TEST_F(SceneRenderTest, UnchangedTextIsNotLaidOutOrRasterisedAgain) {
    BuildScene();
    RenderFrames(1);
    auto font = Font::Load(Font::DefaultName, static_cast<int>(std::lround(1.5f * 96)));
    ASSERT_TRUE(font);
    int glyphs = font->glyphsRasterised();
    RenderFrames(5);
    EXPECT_EQ(text->layoutCount(), 1);
    EXPECT_EQ(font->glyphsRasterised(), glyphs);
    text->text = "HHHH!";
    RenderFrames(1);
    EXPECT_EQ(text->layoutCount(), 2);
    EXPECT_EQ(font->glyphsRasterised(), glyphs + 1);
}

// The view ends at x 8, so the sprite at 100 is culled. The other one would cover the origin, but
// its layer's bit is cleared in the camera's mask. The count of 6 is the scene itself: three
// squares, line, mesh and label.
TEST_F(SceneRenderTest, HiddenCulledAndMaskedRenderersAreNotDrawn) {
    BuildScene();
    GameObject* far = GameObject::Create("Far");
    far->transform().SetPosition({100, 0, 0});
    far->AddComponent<SpriteRenderer>()->sprite = square;
    GameObject* masked = GameObject::Create("Masked");
    masked->layer = 5;
    masked->AddComponent<SpriteRenderer>()->sprite = square;  // at the origin, over the background
    cam->cullingMask &= ~(1u << 5);
    Picture frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, 0, 0), Background));
    EXPECT_EQ(Graphics::stats().renderers, 6);
}

// Four squares of 4 units at x -6, -2, 2 and 6 fill the view's width side by side, each blended
// with the 0.2 grey behind it by its own material.
TEST_F(SceneRenderTest, CustomSpriteShaderBlendParameters) {
    cam = MakeCamera(6);
    cam->backgroundColor = {0.2f, 0.2f, 0.2f, 1};
    square = Sprite::Create(SolidTexture(4, 4, Color::White()), {0.5f, 0.5f}, 1);
    struct Case {
        const char* name;
        int src, dst, op;
        Color tint;
        Color expected;
    };
    // Expected values follow from the grey: Add gives 0.2 + 0.5 = 0.7, Multiply 0.2 x 0.5 = 0.1,
    // Subtract takes the tint from the background, 0.2 - 0.1 = 0.1, and Lighten keeps the larger
    // of 0.5 and 0.2.
    const Case cases[] = {
        {"Add", 1, 1, 0, {0.5f, 0, 0, 1}, {0.7f, 0.2f, 0.2f}},
        {"Multiply", 2, 10, 0, {0.5f, 1, 1, 1}, {0.1f, 0.2f, 0.2f}},
        {"Subtract", 1, 1, 2, {0.1f, 0.1f, 0, 1}, {0.1f, 0.1f, 0.2f}},
        {"Lighten", 1, 1, 4, {0.5f, 0, 0, 1}, {0.5f, 0.2f, 0.2f}},
    };
    std::vector<SpriteRenderer*> renderers;
    float x = -6;
    for (const Case& c : cases) {
        auto* r = MakeSprite(c.name, square, {x, 0, 0}, c.tint);
        // One material per case, since blend settings belong to the material and a shared one
        // would leave every square with the last case's values.
        r->sharedMaterial = Material::Create("Custom/2D_Sprite_Shader");
        ASSERT_TRUE(r->sharedMaterial);
        r->sharedMaterial->SetInt("_SourceBlend", c.src);
        r->sharedMaterial->SetInt("_DestinationBlend", c.dst);
        r->sharedMaterial->SetInt("_BlendOp", c.op);
        x += 4;
    }
    Picture frame = RenderFrames();
    x = -6;
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(PixelAtWorld(frame, x, 0), c.expected, 3.0f / 255)) << c.name;
        x += 4;
    }
}

// The block's red replaces the material's green; multiplied together they would give black. The
// sprites share texture and material, so the second draw call comes from the block alone.
TEST_F(SceneRenderTest, PropertyBlockOverridesTheMaterialForOneRenderer) {
    cam = MakeCamera(6);
    square = Sprite::Create(SolidTexture(4, 4, Color::White()), {0.5f, 0.5f}, 1);
    auto shared = Material::Create(Shader::DefaultName);
    shared->SetColor({0, 1, 0, 1});
    auto* a = MakeSprite("A", square, {-4, 0, 0});
    auto* b = MakeSprite("B", square, {4, 0, 0});
    a->sharedMaterial = b->sharedMaterial = shared;
    MaterialPropertyBlock block;
    block.SetColor("_Color", {1, 0, 0, 1});
    b->SetPropertyBlock(block);
    Picture frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, -4, 0), Color::Green()));
    EXPECT_TRUE(Near(PixelAtWorld(frame, 4, 0), Color::Red()));
    EXPECT_EQ(Graphics::stats().sceneDrawCalls, 2);
}

// Two texels at 0.25 pixels per unit make each texel 4 units wide, so x -2 and 2 fall in the
// middle of the red and the blue one. The unchanged handle shows that the second upload reused the
// same device texture.
TEST_F(SceneRenderTest, TexturesReuploadInPlaceAndFilterAsAsked) {
    cam = MakeCamera(6);
    auto tex = SolidTexture(2, 1, Color::Red());
    tex->SetPixel(1, 0, Color::Blue());
    tex->Apply();
    MakeSprite("Pair", Sprite::Create(tex, {0.5f, 0.5f}, 0.25f), {0, 0, 0});  // 8 x 4 units
    Picture frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, -2, 0), Color::Red())) << "point filtering keeps texels sharp";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 2, 0), Color::Blue()));
    uint32_t handle = tex->deviceHandle;
    tex->Fill(Color::Green());
    tex->Apply();
    frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, -2, 0), Color::Green()));
    EXPECT_EQ(tex->deviceHandle, handle);
}

TEST_F(SceneRenderTest, RenderScaleKeepsTheSceneInPlaceAndTheOverlaySharp) {
    BuildScene();
    // Only this test lowers the scale; the fixture's SetUp puts it back to 1 before the next one.
    QualitySettings::SetRenderScale(0.5f);
    // Pixel (80, 60) is the world origin, where the scene shows plain background, so green there
    // can only come from the overlay and column 79 must stay untouched.
    Graphics::overlay().AddQuad(nullptr, {80, 60, 10, 10}, {0, 0, 1, 1}, Color::Green());
    Picture frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, -6.5f, 3), Color::Red()));
    EXPECT_TRUE(Near(PixelAtWorld(frame, 5.5f, -4.25f), {1, 0, 1}));
    EXPECT_TRUE(Near(At(frame, 80, 60), Color::Green())) << "overlay pixels start exactly at their rectangle";
    EXPECT_TRUE(Near(At(frame, 79, 60), Background));
}

TEST_F(SceneRenderTest, OverlayDrawsOverTheSceneInOrderAndClips) {
    BuildScene();
    auto& overlay = Graphics::overlay();
    // The last argument is the order: red is added first but, with 2 against 1, still ends up on
    // top.
    overlay.AddQuad(nullptr, {0, 0, 40, 40}, {0, 0, 1, 1}, Color::Red(), nullptr, 2);
    overlay.AddQuad(nullptr, {0, 0, 40, 40}, {0, 0, 1, 1}, Color::Blue(), nullptr, 1);  // under the red
    // The quad spans x 90 to 129 and y 0 to 39, but only its part inside x 100 to 109 and y 0 to 9
    // may show. The two clipped probes lie left of that area and above it.
    overlay.PushClipRect({100, 0, 10, 10});
    overlay.AddQuad(nullptr, {90, 0, 40, 40}, {0, 0, 1, 1}, Color::Green());
    overlay.PopClipRect();
    Picture frame = RenderFrames();
    auto at = [&](int x, int y) { return At(frame, x, y); };
    EXPECT_TRUE(Near(at(20, 20), Color::Red()));
    EXPECT_TRUE(Near(at(105, 5), Color::Green()));
    EXPECT_FALSE(Near(at(95, 5), Color::Green())) << "clipped";
    EXPECT_FALSE(Near(at(105, 15), Color::Green())) << "clipped";
}

// Sampling the loaded file with PixelAtWorld also checks its row order: upside down, the point at
// y 3 would read y -3, where there is only background.
TEST_F(SceneRenderTest, ScreenshotWritesTheLastFrameAsPng) {
    BuildScene();
    RenderFrames(2);
    std::string path = data.File("shots/frame.png");
    ASSERT_TRUE(Graphics::SaveScreenshot(path));
    auto saved = Assets::LoadPictureFile(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, Width);
    EXPECT_TRUE(Near(PixelAtWorld(*saved, -6.5f, 3), Color::Red()));
    EXPECT_TRUE(Near(PixelAtWorld(*saved, 0, 0), Background));
}

}  // namespace vask::test
