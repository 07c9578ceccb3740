// Rich text layout: runs with their colours, sizes and positions, icons, wrapping and alignment.
// SDL_ttf needs no display, so these run headless.
#include "RenderTestSupport.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TextSprites.h"

namespace vask::test {

// Lays out short marked-up strings with LayoutText and checks the runs, quads, line count, bounds
// and plain text that come back. The fixture holds the shared state: settings at font size 24, new
// for each test, and an icon registered by name for the sprite tags to find. A test often changes
// settings and lays out again, so its later checks build on the earlier changes. Positions take
// the rectangle's top as y = 0 and grow upwards, so lower lines have more negative values.
class TextLayoutTest : public HeadlessRenderTest {
protected:
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        settings.fontSize = 24;
        // Twice as wide as high, so a lost aspect or swapped axes would show in the icon's
        // measured size.
        auto icon = SolidTexture(16, 8, Color::White());
        TextSprites::Register("IconTest", Sprite::Create(icon, {0.5f, 0.5f}, 100, "IconTest"));
    }
    void TearDown() override {
        // The registry is static and would carry the icon into the next test, so it is emptied
        // before the base fixture shuts down.
        TextSprites::Clear();
        HeadlessRenderTest::TearDown();
    }
    TextSettings settings;
};

TEST_F(TextLayoutTest, ColourTagsMakeRunsInTheirColours) {
    TextLayout l = LayoutText("Income: <color=#FFCB57>120</color> coins", settings);
    // The tag pair splits the text in three: before, inside and after the colour.
    ASSERT_EQ(l.runs.size(), 3u);
    EXPECT_EQ(l.runs[0].charCount, 8);  // "Income: "
    EXPECT_EQ(l.runs[0].color, Color::White());
    EXPECT_EQ(l.runs[1].charCount, 3);
    EXPECT_TRUE(Near(l.runs[1].color, Color::FromBytes(0xFF, 0xCB, 0x57)));
    EXPECT_EQ(l.runs[2].color, Color::White());
    // Runs on a line abut: each starts where the previous one's width ends.
    EXPECT_FLOAT_EQ(l.runs[1].position.x, l.runs[0].position.x + l.runs[0].width);
    EXPECT_FLOAT_EQ(l.runs[1].position.y, l.runs[0].position.y) << "one baseline";
    EXPECT_LT(l.runs[0].position.y, 0) << "the first baseline is below the top";
    EXPECT_EQ(l.plainText, U"Income: 120 coins");
    // Every visible glyph has a quad in its run's colour.
    int coloured = 0;
    for (const TextQuad& q : l.quads)
        if (Near(q.color, l.runs[1].color)) ++coloured;
    EXPECT_EQ(coloured, 3);
    // "Income:" gives 7 quads, "120" gives 3 and "coins" 5; the two spaces count as characters of
    // their runs but add no quad.
    EXPECT_EQ(l.quads.size(), 15u) << "blanks draw nothing";
}

TEST_F(TextLayoutTest, SizeOffsetAndIconTags) {
    TextLayout l = LayoutText(
        "<color=#F1B32B><size=56><voffset=-0.12em><sprite name=\"IconTest\" tint=1></voffset></size></color>12",
        settings);
    ASSERT_EQ(l.runs.size(), 2u);
    const TextRun& icon = l.runs[0];
    EXPECT_EQ(icon.spriteName, "IconTest");
    EXPECT_FLOAT_EQ(icon.size, 56);
    // An em is measured against the size in force at the tag, so -0.12em is -6.72 at 56, not -2.88
    // at the label's 24.
    EXPECT_NEAR(icon.voffset, -0.12f * 56, 1e-4f);
    EXPECT_TRUE(Near(icon.color, Color::FromBytes(0xF1, 0xB3, 0x2B)));
    EXPECT_FLOAT_EQ(l.runs[1].size, 24) << "tags close back to the label's size";
    ASSERT_FALSE(l.quads.empty());
    const TextQuad& q = l.quads[0];
    EXPECT_TRUE(Near(q.color, icon.color)) << "tint=1 takes the colour";
    EXPECT_NEAR(q.rect.height, 56, 1e-3f);
    // The height follows the size tag and the width follows the texture: 56 * 16 / 8 = 112.
    EXPECT_NEAR(q.rect.width, 112, 1e-3f) << "the icon keeps its aspect";
    EXPECT_GT(l.runs[1].position.x, 112);

    TextLayout plain = LayoutText("<sprite name=\"IconTest\"> <size=150%>a</size> <size=+6>b</size>", settings);
    EXPECT_EQ(plain.quads[0].color, Color::White()) << "without tint the icon keeps its own colours";
    // Runs are counted with the blanks between tags: icon, space, a, space, b. 150% of 24 is 36,
    // and +6 gives 30 because the first size tag has already closed.
    EXPECT_FLOAT_EQ(plain.runs[2].size, 36);
    EXPECT_FLOAT_EQ(plain.runs[4].size, 30);
}

TEST_F(TextLayoutTest, UnknownTagsAndMissingIconsAreHarmless) {
    LogCapture log;
    TextLayout l = LayoutText("<wave>hi</wave> <sprite name=\"NoSuchIcon\" tint=1> <color=nonsense>x", settings);
    // A tag that is not known stays in the text as it was typed, brackets included.
    EXPECT_EQ(l.plainText.substr(0, 6), U"<wave>");
    EXPECT_TRUE(log.Contains("NoSuchIcon", LogLevel::Warning));
    settings.richText = false;
    EXPECT_EQ(LayoutText("<b>x</b>", settings).plainText, U"<b>x</b>");
}

TEST_F(TextLayoutTest, WrapsAtWordsAndAligns) {
    settings.rectSize = {150, 200};
    settings.horizontal = HorizontalAlignment::Center;
    TextLayout l = LayoutText("alpha beta gamma delta", settings);
    // The exact number of lines depends on the font's widths, so only a lower bound is checked.
    ASSERT_GE(l.lineCount, 2);
    for (const TextRun& r : l.runs) EXPECT_LE(r.position.x + r.width, 150 + 1e-3f);
    EXPECT_LT(l.runs.back().position.y, l.runs.front().position.y) << "later lines go down";
    // Centred lines sit symmetrically in the rectangle.
    Rect first{};
    bool found = false;
    for (const TextQuad& q : l.quads)
        if (!found || q.rect.y >= first.y - 1) {
            if (!found) first = q.rect;
            found = true;
        }
    // A line centred in a width of 150 has its middle at 75, so its two ends add up to 150.
    EXPECT_NEAR(l.bounds.xMin() + l.bounds.xMax(), 150, 2.0f);

    // A word longer than the line is broken where it must be, never lost.
    settings.rectSize = {40, 0};
    TextLayout longWord = LayoutText("abcdefghijkl", settings);
    EXPECT_GE(longWord.lineCount, 3);
    size_t letters = 0;
    // The plain text may hold a newline at a forced break, so those are left out of the count of
    // the 12 letters.
    for (char32_t c : longWord.plainText) letters += c != '\n';
    EXPECT_EQ(letters, 12u);

    // The width is still 40 here; with wrapping off it no longer breaks the line.
    settings.wrap = false;
    EXPECT_EQ(LayoutText("alpha beta gamma delta", settings).lineCount, 1);
}

TEST_F(TextLayoutTest, VerticalAlignmentAndLineBreaks) {
    settings.rectSize = {0, 100};
    TextLayout top = LayoutText("a<br>b\nc", settings);
    EXPECT_EQ(top.lineCount, 3);
    // Top alignment puts the block's upper edge at 0, bottom puts its lower edge at -100, and
    // middle centres it at -50, so the two edges then add up to -100.
    EXPECT_NEAR(top.bounds.yMax(), 0, 1e-3f);
    settings.vertical = VerticalAlignment::Bottom;
    TextLayout bottom = LayoutText("a<br>b\nc", settings);
    EXPECT_NEAR(bottom.bounds.yMin(), -100, 1e-3f);
    settings.vertical = VerticalAlignment::Middle;
    TextLayout middle = LayoutText("a<br>b\nc", settings);
    EXPECT_NEAR(middle.bounds.yMin() + middle.bounds.yMax(), -100, 1e-3f);
    settings.horizontal = HorizontalAlignment::Right;
    TextLayout right = LayoutText("abc", settings);
    EXPECT_NEAR(right.bounds.xMax(), 0, 1e-3f) << "a zero-width rectangle aligns about its point";
}

TEST_F(TextLayoutTest, GlyphsAreRasterisedOnce) {
    auto font = Font::Load(Font::DefaultName, 24);
    ASSERT_TRUE(font) << "data/fonts/DejaVuSans.ttf ships with the game";
    LayoutText("Cached text", settings);
    // Read after the first layout, which may rasterise new glyphs; the ten repeats must then add
    // none.
    int rasterised = font->glyphsRasterised();
    for (int i = 0; i < 10; ++i) LayoutText("Cached text", settings);
    EXPECT_EQ(font->glyphsRasterised(), rasterised);
    // Loading the same name and size again returns the same font object, and with it the glyphs
    // already made.
    EXPECT_EQ(Font::Load(Font::DefaultName, 24), font);
    EXPECT_EQ(Font::Load("fonts/NoSuchFont", 24), nullptr);
}

// A runaway text (a corrupt or hand-edited file) is laid out only up to a bound, cut on a
// character boundary, so it cannot take the memory of a phone.
TEST_F(TextLayoutTest, HugeTextIsCutAtACharacterBoundary) {
    std::string huge;
    for (int i = 0; i < 400000; ++i) huge += "\xE2\x82\xAC";  // the euro sign, three bytes
    TextLayout l = LayoutText(huge, settings);
    ASSERT_FALSE(l.plainText.empty());
    // The input is 400000 characters in 1200000 bytes, and the bound is counted in characters. A
    // cut inside a three-byte sequence would leave something other than a euro sign at the end.
    EXPECT_LE(l.plainText.size(), 100000u);
    for (char32_t c : l.plainText) ASSERT_EQ(c, U'\u20AC');
}

}  // namespace vask::test
