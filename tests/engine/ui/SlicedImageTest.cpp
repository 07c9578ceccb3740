// Sliced images: the sprite's border keeps its size while the middle stretches, borders shrink
// together on a small rectangle, and taps test the alpha of the slice they land on.
#include <algorithm>
#include <set>

#include "UiTestSupport.h"
#include "engine/render/DrawData.h"
#include "engine/render/ScreenDrawList.h"

namespace vask::test {

class SlicedImageTest : public UiTest {
protected:
    // A 16 x 16 sprite with a border of 4 on every side.
    std::shared_ptr<Sprite> Bordered(float ppu = 100) {
        auto t = Texture::Create(32, 16, FilterMode::Point);
        t->Fill(Color::White());
        auto s = Sprite::Create(t, Rect{16, 0, 16, 16}, {0.5f, 0.5f}, ppu, "Bordered");
        s->SetBorder({4, 4, 4, 4});
        return s;
    }
    Image* Sliced(Vector2 size, std::shared_ptr<Sprite> sprite) {
        Image* img = Box("Sliced", {0, 0}, size);
        img->SetSprite(std::move(sprite));
        img->type = ImageType::Sliced;
        return img;
    }
    // The image's vertices as drawn, positions relative to its lower-left corner.
    struct Drawn {
        std::vector<Vertex> vertices;
        int indices = 0;
        std::set<float> xs, ys, us;
    };
    Drawn Draw(Image* img) {
        ScreenDrawList list;
        UiDrawContext ctx;
        ctx.list = &list;
        img->Draw(ctx);
        FrameDrawData frame;
        GeometrySink sink(frame);
        list.Emit(sink);
        Drawn d;
        d.vertices = frame.vertices;
        d.indices = static_cast<int>(frame.indices.size());
        if (d.vertices.empty()) return d;
        float x0 = d.vertices[0].x, y0 = d.vertices[0].y;
        for (const Vertex& v : d.vertices) x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
        for (const Vertex& v : d.vertices) {
            d.xs.insert(v.x - x0);
            d.ys.insert(v.y - y0);
            d.us.insert(v.u);
        }
        return d;
    }
};

TEST_F(SlicedImageTest, BordersKeepTheirSizeWhileTheMiddleStretches) {
    struct Case {
        const char* name;
        Vector2 size;
        float multiplier;
        bool fillCenter;
        float spritePpu;
        std::set<float> xs, ys;
        int indices;
    };
    const Case cases[] = {
        {"wide panel", {200, 100}, 1, true, 100, {0, 4, 196, 200}, {0, 4, 96, 100}, 54},
        {"frame without middle", {200, 100}, 1, false, 100, {0, 4, 196, 200}, {0, 4, 96, 100}, 48},
        {"thinner border", {200, 100}, 2, true, 100, {0, 2, 198, 200}, {0, 2, 98, 100}, 54},
        {"sprite of 50 pixels per unit: border twice as wide", {200, 100}, 1, true, 50, {0, 8, 192, 200}, {0, 8, 92, 100}, 54},
        // smaller than its borders: both borders shrink in proportion, the middle vanishes
        {"tiny", {6, 100}, 1, true, 100, {0, 3, 6}, {0, 4, 96, 100}, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image* img = Sliced(c.size, Bordered(c.spritePpu));
        img->pixelsPerUnitMultiplier = c.multiplier;
        img->fillCenter = c.fillCenter;
        Drawn d = Draw(img);
        EXPECT_EQ(d.xs, c.xs);
        EXPECT_EQ(d.ys, c.ys);
        EXPECT_EQ(d.indices, c.indices);
        // texture columns: the sprite's left edge, its border lines and its right edge
        EXPECT_EQ(d.us, (std::set<float>{0.5f, 20 / 32.0f, 28 / 32.0f, 1.0f}));
    }
}

TEST_F(SlicedImageTest, WithoutABorderOrWhenSimpleTheSpriteStretchesWhole) {
    auto plain = Bordered();
    plain->SetBorder({0, 0, 0, 0});
    Drawn noBorder = Draw(Sliced({200, 100}, plain));
    EXPECT_EQ(noBorder.vertices.size(), 4u);
    Image* simple = Sliced({200, 100}, Bordered());
    simple->type = ImageType::Simple;
    EXPECT_EQ(Draw(simple).vertices.size(), 4u);
}

TEST_F(SlicedImageTest, TapsTestTheAlphaOfTheSliceUnderThem) {
    // The left border is transparent, the rest opaque: stretched whole, a point near the left edge
    // would sample the transparent columns; sliced, it lies in the opaque middle.
    auto t = Texture::Create(16, 16, FilterMode::Point);
    t->Fill(Color::White());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 4; ++x) t->SetPixel(x, y, Color::Clear());
    auto s = Sprite::Create(t, {0.5f, 0.5f}, 100, "LeftClear");
    s->SetBorder({4, 4, 4, 4});
    Image* img = Sliced({200, 100}, s);  // screen x 540..740 on the 1280 x 720 screen
    img->alphaHitTestMinimumThreshold = 0.5f;
    struct Case {
        float screenX;
        bool sliced, hit;
    };
    const Case cases[] = {{542, true, false}, {550, true, true}, {700, true, true}, {550, false, false}, {700, false, true}};
    for (const Case& c : cases) {
        img->type = c.sliced ? ImageType::Sliced : ImageType::Simple;
        EXPECT_EQ(img->IsRaycastLocationValid({c.screenX, 360}), c.hit) << c.screenX << (c.sliced ? " sliced" : " simple");
    }
}

}  // namespace vask::test
