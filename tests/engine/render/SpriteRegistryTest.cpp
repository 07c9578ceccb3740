// Sprites by name: cut from an atlas by its record, made once, and a missing name answered with a
// white square and one warning instead of a crash; the packaged atlases hold what they promise.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/text/TextSprites.h"

namespace vask::test {

namespace {
// Checks the way from a sprite's name to its picture, on a small data folder made for each fixture
// test and on the packaged atlases. The fixture writes two-coloured pictures and JSON records,
// points Assets at them and empties the registry, so the next lookup reads the new files. Tests
// then ask through Find, Has, Get and Names, while a LogCapture counts what was reported. Registry
// and asset root are shared by the whole process, so their state has to be cleared or put back
// around a test. The last test checks a sprite's border limits alone.
Picture Solid(int w, int h, uint32_t leftRgba, uint32_t rightRgba) {
    Picture p;
    p.width = w;
    p.height = h;
    // Four bytes per pixel; the cast makes the product size_t before it can overflow an int.
    p.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = x < w / 2 ? leftRgba : rightRgba;
            uint8_t* px = &p.pixels[(static_cast<size_t>(y) * w + x) * 4];
            // The lowest byte is red and the highest alpha, so 0xff0000ff becomes 255, 0, 0, 255:
            // opaque red. GetPixel32 returns the same packing, which lets tests compare with these
            // constants directly.
            px[0] = v & 0xff, px[1] = (v >> 8) & 0xff, px[2] = (v >> 16) & 0xff, px[3] = v >> 24;
        }
    return p;
}
constexpr uint32_t Red = 0xff0000ff, Blue = 0xffff0000;
}  // namespace

// A data folder with one 8 x 4 atlas (red left half, blue right half), a few broken entries and
// a single picture outside any atlas.
class SpriteRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept so that TearDown can restore it; later tests outside this fixture read from the
        // previous root.
        _previousRoot = Assets::Root();
        Assets::SetRoot(_folder.path());
        ASSERT_TRUE(Assets::SavePicturePng(Solid(8, 4, Red, Blue), Files::Join(_folder.path(), "Sprites/Atlases/Test.png")));
        ASSERT_TRUE(Assets::SavePicturePng(Solid(2, 2, Blue, Blue), Files::Join(_folder.path(), "Sprites/Single.png")));
        Write("Sprites/Atlases/Atlases", R"({"atlases":["Sprites/Atlases/Test","Sprites/Atlases/Broken"]})");
        Write("Sprites/Atlases/Broken", "{ not json");
        // Red sets every field, while Blue leaves out pivot and border to show the defaults.
        // NoRect has no area and Empty has zero width, so neither can become a sprite.
        Write("Sprites/Atlases/Test", R"({"texture":"Sprites/Atlases/Test","filter":"point","sprites":{
            "Sprites/Red":{"rect":[0,0,4,4],"pivot":[0.5,0.25],"pixelsPerUnit":64,"border":[1,2,1,0]},
            "Sprites/Blue":{"rect":[4,0,4,4],"pixelsPerUnit":32},
            "Sprites/NoRect":{"pivot":[0.5,0.5]},
            "Sprites/Empty":{"rect":[0,0,0,4]}}})");
        // Comes last, so that nothing cached from an earlier root or a half-written folder answers
        // the first lookup.
        SpriteRegistry::Clear();
    }
    // Sprites cut from the temporary folder are dropped before the old root returns; otherwise a
    // same-named lookup could still find them.
    void TearDown() override {
        SpriteRegistry::Clear();
        Assets::SetRoot(_previousRoot);
    }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::WriteText(Files::Join(_folder.path(), name + ".json"), text));
    }
    TempDataFolder _folder;
    std::string _previousRoot;
};

TEST_F(SpriteRegistryTest, SpritesComeFromTheirAtlasRecordOnceAndShareItsTexture) {
    LogCapture log;
    auto red = SpriteRegistry::Get("Sprites/Red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->name, "Sprites/Red");
    EXPECT_EQ(red->rect(), (Rect{0, 0, 4, 4}));
    EXPECT_EQ(red->pivot(), (Vector2{0.5f, 0.25f}));
    EXPECT_EQ(red->pixelsPerUnit(), 64);
    EXPECT_EQ(red->border(), (Vector4{1, 2, 1, 0}));
    EXPECT_EQ(red->texture()->filterMode(), FilterMode::Point);
    EXPECT_EQ(red->texture()->GetPixel32(1, 1), Red);

    auto blue = SpriteRegistry::Get("Sprites/Blue");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->texture(), red->texture()) << "one texture per atlas";
    EXPECT_EQ(blue->pivot(), (Vector2{0.5f, 0.5f})) << "the default pivot";
    EXPECT_FALSE(blue->hasBorder());
    Rect uv = blue->uvRect();
    // Blue starts at column 4 of 8, so uv.x is 0.5 and 0.5 x 8 leads back to column 4, the first
    // blue one.
    EXPECT_EQ(blue->texture()->GetPixel32(static_cast<int>(uv.x * 8), 0), Blue);
    EXPECT_EQ(SpriteRegistry::Get("Sprites/Red"), red) << "made once";

    auto single = SpriteRegistry::Get("Sprites/Single");  // no atlas holds it: the picture itself
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->rect(), (Rect{0, 0, 2, 2}));
    // The list is sorted and holds usable atlas entries only: Single is absent although it was
    // just loaded, and so are NoRect and Empty.
    EXPECT_EQ(SpriteRegistry::Names(), (std::vector<std::string>{"Sprites/Blue", "Sprites/Red"}));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_TRUE(log.Contains("Broken", LogLevel::Error)) << "an unreadable atlas record is reported";
}

TEST_F(SpriteRegistryTest, MissingNamesWarnOnceAndDrawAWhiteSquare) {
    // One name unknown, two with unusable records, and two that point outside the data folder; all
    // must end in the same fallback.
    const char* names[] = {"Sprites/Nope", "Sprites/NoRect", "Sprites/Empty", "../outside", "/etc/hosts"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // A new capture for each name, so the count of one covers Find, Has and both Get calls for
        // that name together.
        LogCapture log;
        EXPECT_EQ(SpriteRegistry::Find(name), nullptr);
        EXPECT_FALSE(SpriteRegistry::Has(name));
        auto fallback = SpriteRegistry::Get(name);
        ASSERT_NE(fallback, nullptr);
        ASSERT_NE(fallback->texture(), nullptr);
        EXPECT_EQ(fallback->texture()->GetPixel32(0, 0), 0xffffffffu);
        EXPECT_EQ(fallback->size(), (Vector2{1, 1})) << "one world unit across";
        EXPECT_EQ(SpriteRegistry::Get(name), fallback);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one warning per name";
    }
    LogCapture log;
    EXPECT_EQ(SpriteRegistry::Get(""), nullptr) << "an empty name asks for no sprite";
    EXPECT_EQ(log.Lines().size(), 0u);
}

// Uses the asset root as it stands, without the fixture, so the packaged data must be reachable
// from there.
TEST(PackagedSpritesTest, EveryAtlasSpriteLoadsInsideItsTextureAndShowsSomething) {
    SpriteRegistry::Clear();
    LogCapture log;
    std::vector<std::string> names = SpriteRegistry::Names();
    ASSERT_GT(names.size(), 50u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto s = SpriteRegistry::Find(name);
        ASSERT_NE(s, nullptr);
        const Texture& t = *s->texture();
        Rect r = s->rect();
        // Must hold before the loops below, which read every texel of the rectangle.
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.xMax() <= t.width() && r.yMax() <= t.height());
        int opaque = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) opaque += t.GetPixel(x, y).a > 0.5f;
        // At least a twentieth must be more than half opaque: a 32 x 32 sprite has 1024 texels, so
        // it needs 52 or more.
        EXPECT_GT(opaque, r.width * r.height / 20) << "a sprite with next to nothing drawn";
        // pictures sit inside a transparent margin, so neighbours never bleed into each other
        if (!s->hasBorder()) EXPECT_EQ(t.GetPixel(static_cast<int>(r.x), static_cast<int>(r.y)).a, 0);
    }
    // The skin's stretchable pieces are sliced; the inline icons of rich text come from the icon atlas.
    for (const char* sliced : {"Sprites/UI/Panel", "Sprites/UI/PopupFrame", "Sprites/UI/Button", "Sprites/UI/InputField"})
        EXPECT_TRUE(SpriteRegistry::Get(sliced)->hasBorder()) << sliced;
    // Rich text finds icons by short name and the registry by full path. Equal textures show that
    // both lead to the same atlas rather than to a second copy.
    for (const char* icon : {"IconCoin", "IconArrowLeft", "IconArrowRight", "IconAd", "IconWatchAd", "IconEnergy",
                             "StatCoinConsumption", "StatFoodConsumption"}) {
        auto inline_ = TextSprites::Find(icon);
        ASSERT_NE(inline_, nullptr) << icon;
        EXPECT_EQ(inline_->texture(), SpriteRegistry::Get(std::string("Sprites/Icons/") + icon)->texture());
    }
    // Also covers the lookups by fixed name above: a misspelt or dropped sprite would have brought
    // a fallback and its warning.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    TextSprites::Clear();
}

}  // namespace vask::test

namespace vask::test {

TEST(SpriteBorderTest, BordersStayInsideTheRect) {
    // The rectangle is 4 wide and 8 high; these are the limits for the left-right and bottom-top
    // pairs of the border.
    auto s = Sprite::Create(Texture::White(), Rect{0, 0, 4, 8}, {0.5f, 0.5f}, 100);
    struct Case {
        Vector4 given, kept;
    };
    // In the last row 3 + 3 exceeds the width 4, so both shrink by 4/6 to 2, and 6 + 10 exceeds
    // the height 8, so they halve to 3 and 5. Each axis is scaled on its own.
    const Case cases[] = {
        {{1, 2, 1, 2}, {1, 2, 1, 2}},
        {{-1, 0, 2, -3}, {0, 0, 2, 0}},  // negative sides are none
        {{3, 6, 3, 10}, {2, 3, 2, 5}},   // opposite sides that overlap shrink in proportion
    };
    for (const Case& c : cases) {
        s->SetBorder(c.given);
        EXPECT_EQ(s->border(), c.kept);
    }
    // An all-zero border counts as none, so a sliced sprite can be turned back into a plain one.
    s->SetBorder({});
    EXPECT_FALSE(s->hasBorder());
}

}  // namespace vask::test
