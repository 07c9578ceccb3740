// Draw order (sorting layer, order, then creation) and batching into draw calls, on the null
// renderer's recorded draw lists: no GL needed.
#include "RenderTestSupport.h"
#include "engine/render/Renderer.h"

namespace vask::test {

// Checks how visible renderers are sorted and how neighbours in that order merge into draw calls,
// without a GL device. Sorting is read straight from CollectVisible through DrawOrder, with no
// frame run. Batching and geometry need Frames first, after which the counters and the recorded
// vertices describe the last frame. Sprites a and b are two cells of one texture, so by default
// any mix of them can share a call.
class SortingBatchingTest : public HeadlessRenderTest {
protected:
    // The base SetUp must run first, as it resets the layers and turns the null renderer on. Cells
    // of 32 pixels at 32 per unit make both sprites one unit wide.
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        cam = MakeCamera(10);
        atlas = SolidTexture(64, 64, Color::White());
        a = Sprite::Create(atlas, {0, 0, 32, 32}, {0.5f, 0.5f}, 32);
        b = Sprite::Create(atlas, {32, 32, 32, 32}, {0.5f, 0.5f}, 32);
    }
    std::vector<std::string> DrawOrder() {
        std::vector<Renderer*> out;
        RenderSystem::Instance().CollectVisible(*cam, out);
        std::vector<std::string> names;
        for (Renderer* r : out) names.push_back(r->gameObject()->name);
        return names;
    }
    Camera* cam = nullptr;
    std::shared_ptr<Texture> atlas;
    std::shared_ptr<Sprite> a, b;
};

// Everything stands at the origin, so position cannot affect the result. The Units sprite is made
// first yet comes near the end, and order 100 in Background beats no layer above it: the layer is
// compared before the order.
TEST_F(SortingBatchingTest, BackToFrontByLayerThenOrderThenCreation) {
    int back = SortingLayer::Add("Background");
    int units = SortingLayer::Add("Units");
    EXPECT_EQ(SortingLayer::Add("Units"), units) << "adding a name twice keeps one layer";
    EXPECT_EQ(SortingLayer::layers().front().name, "Default");
    MakeSprite("unit-late", a, {})->SetSortingLayerName("Units");
    MakeSprite("default-5", a, {})->sortingOrder = 5;
    MakeSprite("default-0-first", a, {});
    MakeSprite("default-0-second", a, {});
    auto* ground = MakeSprite("ground+100", a, {});
    ground->sortingLayerID = back;
    ground->sortingOrder = 100;
    MakeSprite("unknown-layer", a, {})->sortingLayerID = 999;  // draws as Default
    auto* bad = MakeSprite("bad-name-keeps-layer", a, {});
    bad->sortingLayerID = units;
    bad->SetSortingLayerName("No Such Layer");
    EXPECT_EQ(bad->sortingLayerName(), "Units");

    // Layers in the order they were added ("Default" first), so "Background" draws over "Default".
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"default-0-first", "default-0-second", "unknown-layer",
                                                      "default-5", "ground+100", "unit-late",
                                                      "bad-name-keeps-layer"}));
}

TEST_F(SortingBatchingTest, SpritesSharingTextureAndMaterialAreOneDrawCall) {
    // The x positions run from -5 to 4, inside the view, so nothing is culled and 50 quads give
    // 100 triangles.
    for (int i = 0; i < 50; ++i) MakeSprite("s", i % 2 ? a : b, {static_cast<float>(i % 10) - 5, 0, 0});
    Frames(1);
    EXPECT_EQ(Graphics::stats().sceneDrawCalls, 1) << "both sprites come from one atlas";
    EXPECT_EQ(Graphics::stats().triangles, 100);

    // Another texture in the middle of the order splits the run; another material too.
    auto* other = MakeSprite("other", Sprite::Create(SolidTexture(4, 4, Color::Red())), {});
    // Orders 1, 2 and 3 fix the sequence: 50 sprites, other, later, own-material. Although later
    // matches the first 50, it must be drawn after other and cannot join them, which makes four
    // runs.
    other->sortingOrder = 1;
    auto* later = MakeSprite("later", a, {});
    later->sortingOrder = 2;
    auto* own = MakeSprite("own-material", a, {});
    own->sortingOrder = 3;
    own->sharedMaterial = std::make_shared<Material>(Shader::Default());
    Frames(1);
    EXPECT_EQ(Graphics::stats().sceneDrawCalls, 4);

    // Disabled and inactive renderers draw nothing.
    other->SetEnabled(false);
    // With both dividers gone, later follows the 50 directly and all 51 merge again.
    own->gameObject()->SetActive(false);
    Frames(1);
    EXPECT_EQ(Graphics::stats().sceneDrawCalls, 1);
    EXPECT_EQ(Graphics::stats().renderers, 51);
}

TEST_F(SortingBatchingTest, FlipMirrorsAboutThePivot) {
    // The sprite is one unit wide with its pivot a quarter in, so at x 1 it spans 0.75 to 1.75.
    // Flipped, three quarters lie left of the pivot: 0.25 to 1.25.
    auto* r = MakeSprite("flip", Sprite::Create(atlas, {0, 0, 64, 64}, {0.25f, 0.5f}, 64), {1, 0, 0});
    Frames(1);
    // The reference is taken once and read again after the second frame, so it relies on the same
    // vertex list being refilled.
    const auto& v = RenderSystem::Instance().lastSceneData().vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].x, 0.75f);
    EXPECT_FLOAT_EQ(v[1].x, 1.75f);
    r->flipX = true;
    Frames(1);
    EXPECT_FLOAT_EQ(v[0].x, 0.25f);
    EXPECT_FLOAT_EQ(v[1].x, 1.25f);
    EXPECT_FLOAT_EQ(v[0].u, 1.0f) << "the left edge now shows the texture's right";
}

}  // namespace vask::test
