// Scene render helpers: the floating timeline, sorting of non-sprite renderers and the sprite blend
// modes written into the sprite shader's material.
#include <memory>

#include "CoreUiTestSupport.h"
#include "core/ui/FloatingAnimation.h"
#include "core/ui/MeshRendererSorting.h"
#include "core/ui/SpriteBlendingMode.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteRenderer.h"

namespace vask::test {
namespace {

using CustomBlendModes::BlendModes;
using CustomBlendModes::SpriteBlendingMode;

// Tests three components that act on the object they sit on: FloatingAnimation moves its
// transform, MeshRendererSorting passes layer, order and optionally a render queue to its mesh
// renderer, and SpriteBlendingMode gives its sprite renderer a separate material and writes blend
// factors into it. The main object of a test is created inactive, configured and then switched on,
// so the component starts with finished settings. The tests step time themselves through Frames,
// which lets them check results to the exact frame. Sorting layers are global, so the fixture
// resets them before and after.
class RenderHelpersTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SortingLayer::ResetToDefault();
    }
    void TearDown() override {
        Engine::Reset();
        SortingLayer::ResetToDefault();
        EngineTest::TearDown();
    }
};

TEST_F(RenderHelpersTest, FloatingWaitsThenBobsOutAndBackOnItsTimeline) {
    GameObject* go = GameObject::CreateInactive("Banner");
    // The position is set before activation because the component remembers it as its start and
    // moves relative to it: y runs from 1 to 1 + 2 = 3 while x stays at 5.
    go->transform().SetLocalPosition({5, 1, 0});
    auto* f = go->AddComponent<FloatingAnimation>();
    f->_maxMovement = {0, 2, 0};
    f->_speed = 0.5f;  // a leg lasts 2 s
    f->_delayTime = 1;
    f->_ease = Ease::Linear;
    go->SetActive(true);

    // Frames of 1/8 s. The frame that ends the 1 s delay (frame 8) already counts towards the first
    // leg, so each leg's 16 frames end one frame before the whole seconds.
    struct Sample {
        int frame;
        float y;
        bool returning;
    };
    // A leg takes 16 of these frames. Frame 8 has done one of them, 1 + 2 * 1 / 16 = 1.125, and
    // frame 15 has done eight, 1 + 2 * 8 / 16 = 2.
    const Sample timeline[] = {
        {1, 1, false},  {7, 1, false},       // still through the delay
        {8, 1.125f, false}, {15, 2, false},  // moving out: 1 / 16, then 8 / 16 of the leg
        {23, 3, true},                       // at the far end, now returning
        {31, 2, true},  {39, 1, false},      // half way back, then home
        {47, 2, false},                      // and out again: a cycle is 4 s
    };
    int frame = 0;
    for (const Sample& s : timeline) {
        // Sample frames are counted from the start, so only the difference from the previous
        // sample is stepped. The table must therefore stay in ascending order.
        Frames(s.frame - frame, 0.125f);
        frame = s.frame;
        SCOPED_TRACE(s.frame);
        EXPECT_NEAR(go->transform().localPosition().y, s.y, 1e-4f);
        EXPECT_FLOAT_EQ(go->transform().localPosition().x, 5);
        EXPECT_EQ(f->hasStarted(), s.frame >= 8);
        // The flag flips in the very frame that reaches an end: it is already true at the far end
        // in frame 23 and false again at home in frame 39.
        EXPECT_EQ(f->isReturning(), s.returning);
    }
    EXPECT_TRUE(VecNear({f->startPosition().x, f->startPosition().y}, {5, 1}));
}

TEST_F(RenderHelpersTest, FloatingEasesEachLeg) {
    GameObject* go = GameObject::CreateInactive("Icon");
    auto* f = go->AddComponent<FloatingAnimation>();
    f->_maxMovement = {4, 0, 0};
    f->_speed = 1;
    f->_ease = Ease::InQuad;
    go->SetActive(true);
    // Two frames make 0.5 s of a 1 s leg. InQuad squares the progress, so x is 0.5 * 0.5 * 4 = 1.
    Frames(2, 0.25f);  // no delay: half of the first leg, where InQuad gives a quarter of the way
    EXPECT_NEAR(go->transform().localPosition().x, 1.0f, 1e-4f);
}

TEST_F(RenderHelpersTest, MeshSortingAppliesAtOnceAndTouchesQueuesOnlyWhenAsked) {
    int front = SortingLayer::Add("Front");
    GameObject* go = GameObject::CreateInactive("Smoke");
    auto* mesh = go->AddComponent<MeshRenderer>();
    // A copy of the default sprite material plays the shared one, so the engine's own default is
    // not the object being tested on.
    auto shared = std::make_shared<Material>(*Material::DefaultSprite());
    mesh->sharedMaterial = shared;
    auto* sorting = go->AddComponent<MeshRendererSorting>();
    sorting->sortingLayerID = front;
    sorting->orderInLayer = 7;
    go->SetActive(true);
    // No frame is stepped anywhere in this test: activation applies the settings, and the two
    // setters below pass their value on at once.
    EXPECT_EQ(mesh->sortingLayerID, front);
    EXPECT_EQ(mesh->sortingOrder, 7);
    EXPECT_EQ(mesh->sharedMaterial, shared) << "no queue override: the material is untouched";
    int sharedQueue = shared->renderQueue();

    sorting->SetOrderInLayer(-3);
    EXPECT_EQ(mesh->sortingOrder, -3);
    sorting->SetSortingLayerID(SortingLayer::DefaultId);
    EXPECT_EQ(mesh->sortingLayerID, SortingLayer::DefaultId);

    // These fields are written directly and not through a setter, so Apply is called to pass them
    // on. With the override set, the renderer ends up with a material of its own and the shared
    // one keeps its queue.
    sorting->overrideRenderQueue = true;
    sorting->renderQueue = 3100;
    sorting->Apply();
    EXPECT_EQ(mesh->sharedMaterial->renderQueue(), 3100) << "the renderer's own instance";
    EXPECT_EQ(shared->renderQueue(), sharedQueue) << "other users of the shared material keep theirs";

    sorting->ResetToDefaults();
    EXPECT_EQ(sorting->sortingLayerID, SortingLayer::NameToID("Default"));
    EXPECT_EQ(sorting->orderInLayer, 0);
    EXPECT_FALSE(sorting->overrideRenderQueue);
    EXPECT_EQ(sorting->renderQueue, 3000);
    // The reset reaches the renderer too, not only the component's fields.
    EXPECT_EQ(mesh->sortingOrder, 0);

    // Without a renderer nothing happens.
    GameObject* bare = GameObject::Create("Bare");
    // There is no MeshRenderer to write to, so getting past this call is the whole check.
    bare->AddComponent<MeshRendererSorting>()->SetOrderInLayer(4);
}

// ValuesFor needs no scene, so this table runs without the fixture. The numbers are the raw
// integers written to the material: the Add row 1, 1, 0 appears in the next test as One, One and
// Add, and the 3 of Darken as Min.
TEST(SpriteBlendModes, TheTenModesWriteTheirFactorsAndOperation) {
    struct Row {
        BlendModes mode;
        int source, destination, op;
    };
    const Row rows[] = {
        {BlendModes::Opaque, 5, 10, 0},   {BlendModes::Add, 1, 1, 0},      {BlendModes::Multiply, 2, 10, 0},
        {BlendModes::Screen, 4, 1, 0},    {BlendModes::Overlay, 1, 6, 0},  {BlendModes::Darken, 5, 10, 3},
        {BlendModes::Lighten, 1, 1, 4},   {BlendModes::Subtract, 1, 1, 2},
        {BlendModes::HardLightApproximation, 2, 10, 28}, {BlendModes::SoftLightApproximation, 2, 10, 29},
    };
    for (const Row& r : rows) {
        auto v = CustomBlendModes::ValuesFor(r.mode);
        EXPECT_EQ(v, (CustomBlendModes::BlendModeValues{r.source, r.destination, r.op})) << static_cast<int>(r.mode);
    }
}

TEST_F(RenderHelpersTest, BlendModeGetsItsOwnMaterialAndIsWrittenOnTheNextFrame) {
    GameObject* go = GameObject::CreateInactive("Glow");
    auto* sprite = go->AddComponent<SpriteRenderer>();
    auto* blend = go->AddComponent<SpriteBlendingMode>();
    blend->blendMode = BlendModes::Add;
    go->SetActive(true);
    // Activation alone creates the material and hands it to the renderer. The chosen mode is
    // written by the next frame, which is why the alpha blending checked below is still the
    // shader's default although Add is already set.
    ASSERT_TRUE(blend->materialInstance) << "the packaged sprite shader is found";
    EXPECT_EQ(sprite->sharedMaterial, blend->materialInstance);
    EXPECT_EQ(blend->materialInstance->shader()->name(), SpriteBlendingMode::ShaderName);
    EXPECT_EQ(blend->materialInstance->blendState(), BlendState::Alpha()) << "the shader's own defaults first";

    Frames(1);
    BlendState add{true, BlendFactor::One, BlendFactor::One, BlendOp::Add};
    EXPECT_EQ(blend->materialInstance->blendState(), add);
    EXPECT_EQ(blend->lastBlendMode, BlendModes::Add);

    // A mode changed while running is picked up by the following frame. The three integers are the
    // Opaque row of the table above.
    blend->blendMode = BlendModes::Opaque;
    Frames(1);
    EXPECT_EQ(blend->materialInstance->GetInt("_SourceBlend"), 5);
    EXPECT_EQ(blend->materialInstance->GetInt("_DestinationBlend"), 10);
    EXPECT_EQ(blend->materialInstance->GetInt("_BlendOp"), 0);

    blend->blendMode = BlendModes::Darken;
    Frames(1);
    EXPECT_EQ(blend->materialInstance->blendState().op, BlendOp::Min);

    // One material for the component's life.
    auto first = blend->materialInstance;
    blend->SetEnabled(false);
    blend->SetEnabled(true);
    EXPECT_EQ(blend->materialInstance, first);
    sprite->sharedMaterial = nullptr;  // someone reset the renderer
    // Enabling again also puts the kept material back on a renderer that has lost it.
    blend->SetEnabled(false);
    blend->SetEnabled(true);
    EXPECT_EQ(sprite->sharedMaterial, first);

    // Without a sprite renderer nothing happens.
    GameObject* bare = GameObject::Create("Bare");
    auto* lonely = bare->AddComponent<SpriteBlendingMode>();
    lonely->blendMode = BlendModes::Screen;
    Frames(1);
    EXPECT_FALSE(lonely->materialInstance);
}

}  // namespace
}  // namespace vask::test
