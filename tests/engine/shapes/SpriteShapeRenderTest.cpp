// Shapes drawn offscreen through real GLES: the fill inside, the edge band along the outline, a fill
// texture repeated across the shape, and the renderer's colour over both.
#include <cstdlib>

#include "engine/assets/Assets.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/shapes/SpriteShape.h"

namespace vask::test {

namespace {
const Color Background{0.1f, 0.1f, 0.1f, 1};
const Color Sea{0.2f, 0.5f, 0.8f, 1}, Sand{0.9f, 0.8f, 0.5f, 1};
}  // namespace

class SpriteShapeRenderTest : public GlRenderTest {
protected:
    SpriteShapeController* MakeShape(const char* name, const SpriteShapeProfile* profile, std::vector<Vector2> points) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<SpriteShapeRenderer>();
        auto* c = go->AddComponent<SpriteShapeController>();
        c->spriteShape = profile;
        for (size_t i = 0; i < points.size(); ++i) c->spline().InsertPointAt(static_cast<int>(i), points[i]);
        return c;
    }
    // When VASK_SHAPE_SHOT names a file, the frame is written there to look at.
    static void MaybeSave(const Picture& frame) {
        if (const char* path = std::getenv("VASK_SHAPE_SHOT")) Assets::SavePicturePng(frame, path);
    }
};

TEST_F(SpriteShapeRenderTest, FillEdgeBandAndTiledTextureLandWhereTheOutlineSays) {
    MakeCamera(6)->backgroundColor = Background;

    // An octalinear coast with a bay, filled blue with a sand band 0.6 wide.
    SpriteShapeProfile coast;
    coast.fillColor = Sea;
    coast.edgeColor = Sand;
    coast.edgeWidth = 0.6f;
    auto* lake = MakeShape("Lake", &coast, {{-7, -5}, {-2, -5}, {-1, -4}, {-1, 1}, {-3, 1}, {-3, -1}, {-5, -1}, {-5, 2}, {-7, 2}});
    lake->RefreshSpriteShape();

    // A checkerboard fill of 1-unit squares (2 x 2 texels at 2 texels per unit), repeated.
    auto checker = Texture::Create(2, 2, FilterMode::Point);
    checker->SetPixel(0, 0, Color::White());
    checker->SetPixel(1, 1, Color::White());
    checker->SetPixel(1, 0, {0.3f, 0.3f, 0.3f, 1});
    checker->SetPixel(0, 1, {0.3f, 0.3f, 0.3f, 1});
    checker->Apply();
    SpriteShapeProfile tiled;
    tiled.fillTexture = checker;
    tiled.fillPixelsPerUnit = 1;  // one texel per unit: the pattern repeats every 2 units
    auto* field = MakeShape("Field", &tiled, {{1, 1}, {7, 1}, {7, 5}, {1, 5}});
    field->RefreshSpriteShape();

    // A rounded blob in red, tinted half dark by its renderer, drawn in front.
    SpriteShapeProfile plain;
    plain.fillColor = Color::Red();
    auto* blob = MakeShape("Blob", &plain, {{2, -5}, {6, -5}, {6, -1}, {2, -1}});
    for (int i = 0; i < 4; ++i) {
        Vector2 prev = blob->spline().GetPosition((i + 3) % 4), next = blob->spline().GetPosition((i + 1) % 4);
        Vector2 along = (next - prev).Normalized() * 1.1f;
        blob->spline().SetTangentMode(i, ShapeTangentMode::Continuous);
        blob->spline().SetLeftTangent(i, Vector3(-along));
        blob->spline().SetRightTangent(i, Vector3(along));
    }
    blob->GetComponent<SpriteShapeRenderer>()->color = {0.5f, 0.5f, 0.5f, 1};
    // No refresh: the shape rebuilds itself before its first frame.

    Picture frame = RenderFrames();
    MaybeSave(frame);

    EXPECT_TRUE(Near(PixelAtWorld(frame, -6, -3), Sea)) << "inside the lake";
    EXPECT_TRUE(Near(PixelAtWorld(frame, -4, 0), Background)) << "the bay is outside";
    EXPECT_TRUE(Near(PixelAtWorld(frame, -4, -4.02f), Sea));
    EXPECT_TRUE(Near(PixelAtWorld(frame, -4.55f, -5.05f), Sand)) << "band on the bottom edge";
    EXPECT_TRUE(Near(PixelAtWorld(frame, -1.05f, -1.55f), Sand)) << "band on the right edge";
    EXPECT_TRUE(Near(PixelAtWorld(frame, -4.55f, -5.45f), Background)) << "the band is 0.6 wide, centred";
    EXPECT_TRUE(Near(PixelAtWorld(frame, -1.45f, -4.55f), Sand)) << "band along the diagonal";

    Color a = PixelAtWorld(frame, 1.55f, 1.55f), b = PixelAtWorld(frame, 2.55f, 1.55f), c = PixelAtWorld(frame, 3.55f, 1.55f);
    EXPECT_TRUE(Near(a, Color::White())) << "first tile";
    EXPECT_TRUE(Near(b, {0.3f, 0.3f, 0.3f})) << "second tile";
    EXPECT_TRUE(Near(c, Color::White())) << "the texture repeats past its edge";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 6.55f, 3.55f), {0.3f, 0.3f, 0.3f})) << "far side of the field";

    EXPECT_TRUE(Near(PixelAtWorld(frame, 4, -3), {0.5f, 0, 0})) << "renderer colour over the fill";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 4, -5.3f), {0.5f, 0, 0})) << "the sides bulge along their tangents";
    EXPECT_TRUE(Near(PixelAtWorld(frame, 1.6f, -5.4f), Background)) << "the corners are round";
    EXPECT_FALSE(blob->outline().size() == 4u) << "curved sides were tessellated";
}

}  // namespace vask::test
