// Static meshes: their vertices stay on the GPU between frames and only their transform moves them;
// a change marked on the mesh (or a new tint) sends them again. The null renderer records the same
// commands without a device.
#include "RenderTestSupport.h"
#include "engine/render/Mesh.h"
#include "engine/shapes/SpriteShape.h"

namespace vask::test {

namespace {
const Color Background{0.1f, 0.1f, 0.1f, 1};

// A 2 x 2 square around its object's origin.
std::shared_ptr<Mesh> Square(Color c) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->colors = std::vector<Color>(4, c);
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    mesh->isStatic = true;
    return mesh;
}
}  // namespace

class StaticMeshRenderTest : public GlRenderTest {};

TEST_F(StaticMeshRenderTest, KeptMeshFollowsItsTransformAndShowsMarkedChanges) {
    MakeCamera(6)->backgroundColor = Background;
    auto mesh = Square(Color{1, 0, 1, 1});
    GameObject* go = GameObject::Create("Region");
    go->transform().SetPosition({-4, 2, 0});
    auto* mr = go->AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    // A plain (changing) mesh beside it keeps the per-frame path.
    auto moving = Square(Color{0, 1, 1, 1});
    moving->isStatic = false;
    GameObject* other = GameObject::Create("Moving");
    other->transform().SetPosition({4, -2, 0});
    other->AddComponent<MeshRenderer>()->mesh = moving;

    Picture frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, -4, 2), {1, 0, 1}));
    EXPECT_TRUE(Near(PixelAtWorld(frame, 4, -2), {0, 1, 1}));
    EXPECT_TRUE(Near(PixelAtWorld(frame, 0, 0), Background));
    ASSERT_NE(mr->staticGeometry(), nullptr);
    EXPECT_EQ(mr->staticGeometry()->revision, 1u);
    EXPECT_EQ(RenderSystem::Instance().lastSceneData().vertices.size(), 4u) << "only the plain mesh is sent per frame";

    // Moved, turned and scaled: drawn at the new place from the same buffers.
    go->transform().SetPosition({2, 3, 0});
    go->transform().SetRotation(45);
    go->transform().SetLocalScale({1.5f, 1.5f, 1});
    frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, -4, 2), Background)) << "gone from the old place";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 2, 3), {1, 0, 1}));
    EXPECT_TRUE(Near(PixelAtWorld(frame, 2, 3 + 1.9f), {1, 0, 1})) << "a turned corner reaches up";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 2 + 1.4f, 3 + 1.4f), Background)) << "turned, the old corner is empty";
    EXPECT_EQ(mr->staticGeometry()->revision, 1u) << "moving sends nothing again";

    // An edit marked on the mesh, and a new tint, are sent again.
    mesh->colors.assign(4, Color{1, 1, 0, 1});
    mesh->MarkChanged();
    frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, 2, 3), {1, 1, 0}));
    EXPECT_EQ(mr->staticGeometry()->revision, 2u);
    mr->color = Color{1, 0, 0, 1};
    frame = RenderFrames();
    EXPECT_TRUE(Near(PixelAtWorld(frame, 2, 3), {1, 0, 0}));
    EXPECT_EQ(mr->staticGeometry()->revision, 3u);
    frame = RenderFrames(3);
    EXPECT_EQ(mr->staticGeometry()->revision, 3u);

    // A destroyed renderer takes its geometry with it; the next frames draw without it.
    Object::Destroy(go);
    frame = RenderFrames(2);
    EXPECT_TRUE(Near(PixelAtWorld(frame, 2, 3), Background));
    EXPECT_TRUE(Near(PixelAtWorld(frame, 4, -2), {0, 1, 1}));
}

// A kept mesh over another: drawn opaque only where every pixel of it is (vertex colours, tint,
// texture and material colour all at full alpha), so what lies under it shows through the others.
TEST_F(StaticMeshRenderTest, KeptMeshesBlendUnlessEveryOneOfTheirPixelsIsOpaque) {
    const Color Under{1, 0, 0, 1}, Over{0, 0, 1, 1};
    auto halfClear = Texture::Create(2, 2, FilterMode::Point, "HalfClear");
    halfClear->Fill(Color{1, 1, 1, 0.5f});
    halfClear->Apply();
    struct Case {
        const char* name;
        float vertexAlpha, tintAlpha, materialAlpha;
        bool translucentTexture;
        bool opaque;
    };
    for (Case c : {Case{"opaque", 1, 1, 1, false, true}, {"vertex alpha", 0.5f, 1, 1, false, false},
                   {"tint alpha", 1, 0.5f, 1, false, false}, {"material alpha", 1, 1, 0.5f, false, false},
                   {"texture alpha", 1, 1, 1, true, false}}) {
        SCOPED_TRACE(c.name);
        MakeCamera(6)->backgroundColor = Background;
        auto under = Square(Under);
        under->isStatic = false;
        GameObject* below = GameObject::Create("Under");
        below->AddComponent<MeshRenderer>()->mesh = under;
        GameObject* above = GameObject::Create("Over");
        auto* mr = above->AddComponent<MeshRenderer>();
        mr->mesh = Square(Color{Over.r, Over.g, Over.b, c.vertexAlpha});
        mr->sortingOrder = 1;
        mr->color = Color{1, 1, 1, c.tintAlpha};
        if (c.translucentTexture) mr->texture = halfClear;
        if (c.materialAlpha < 1) mr->material()->SetColor(Color{1, 1, 1, c.materialAlpha});
        Picture frame = RenderFrames();
        ASSERT_NE(mr->staticGeometry(), nullptr);
        if (c.opaque) EXPECT_TRUE(Near(PixelAtWorld(frame, 0, 0), Over));
        else EXPECT_TRUE(Near(PixelAtWorld(frame, 0, 0), {0.5f, 0, 0.5f})) << "half of each";
        Engine::Reset();
    }
}

class StaticMeshRecordTest : public HeadlessRenderTest {};

TEST_F(StaticMeshRecordTest, NullRendererRecordsOneKeptCommandPlacedByTheTransform) {
    MakeCamera(6);
    auto mesh = Square(Color::White());
    GameObject* go = GameObject::Create("Region");
    go->transform().SetPosition({3, -1, 0.5f});
    auto* mr = go->AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    Frames(2);
    const FrameDrawData& d = RenderSystem::Instance().lastSceneData();
    ASSERT_EQ(d.commands.size(), 1u);
    const DrawCommand& c = d.commands[0];
    ASSERT_EQ(c.geometry, mr->staticGeometry());
    EXPECT_EQ(c.indexCount, 6u);
    EXPECT_TRUE(d.vertices.empty());
    EXPECT_FLOAT_EQ(c.model[12], 3);
    EXPECT_FLOAT_EQ(c.model[13], -1);
    EXPECT_FLOAT_EQ(c.model[14], 0.5f);
    EXPECT_EQ(Graphics::stats().vertices, 4);
    EXPECT_EQ(Graphics::stats().triangles, 2);
    EXPECT_FALSE(mr->staticGeometry()->onDevice) << "nothing was ever on a device";

    // Swapping in another mesh rebuilds the kept copy from it.
    auto bigger = Square(Color::White());
    bigger->vertices[2] = {2, 2, 0};
    mr->mesh = bigger;
    Frames(1);
    EXPECT_EQ(mr->staticGeometry()->revision, 2u);
    EXPECT_EQ(mr->staticGeometry()->vertices[2].x, 2);
}

// A shape's fill and edge band are kept meshes: drawn from kept copies with no vertices sent per
// frame, moved by their transform alone, and sent again only when the spline changes; the
// renderer's box follows both.
TEST_F(StaticMeshRecordTest, ShapesDrawTheirFillAndEdgeFromKeptCopies) {
    MakeCamera(10);
    SpriteShapeProfile profile;
    profile.edgeWidth = 0.5f;
    GameObject* go = GameObject::Create("Island");
    auto* r = go->AddComponent<SpriteShapeRenderer>();
    auto* shape = go->AddComponent<SpriteShapeController>();
    shape->spriteShape = &profile;
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{4, 4, 0}, Vector3{0, 4, 0}})
        shape->spline().InsertPointAt(shape->spline().GetPointCount(), p);
    Frames(2);
    const FrameDrawData& d = RenderSystem::Instance().lastSceneData();
    ASSERT_EQ(d.commands.size(), 2u);
    EXPECT_NE(d.commands[0].geometry, nullptr);
    EXPECT_NE(d.commands[1].geometry, nullptr);
    EXPECT_TRUE(d.vertices.empty());
    ASSERT_NE(r->staticGeometry(), nullptr);
    EXPECT_EQ(r->staticGeometry()->revision, 1u);
    EXPECT_FLOAT_EQ(r->bounds().min().x, -0.25f);
    EXPECT_FLOAT_EQ(r->bounds().max().y, 4.25f);

    go->transform().SetPosition({-3, 1, 0});
    Frames(2);
    EXPECT_EQ(r->staticGeometry()->revision, 1u) << "moving sends nothing again";
    EXPECT_FLOAT_EQ(RenderSystem::Instance().lastSceneData().commands[1].model[12], -3);
    EXPECT_FLOAT_EQ(r->bounds().min().x, -3.25f);

    shape->spline().SetPosition(2, {6, 4, 0});
    Frames(1);
    EXPECT_EQ(r->staticGeometry()->revision, 2u);
    EXPECT_FLOAT_EQ(r->bounds().max().x, shape->edgeMesh()->bounds().max().x - 3) << "the box of the rebuilt band";
    EXPECT_GT(r->bounds().max().x, 3);
}

}  // namespace vask::test
