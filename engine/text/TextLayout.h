// Rich text layout: tags for colour, size, vertical offset, bold and inline icons, word wrapping and
// alignment inside a rectangle. The result is plain data (glyph and icon quads, runs of one style),
// drawn by text renderers in the scene or by the UI through the screen overlay.
//
// Tags: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=red> ... </color>; <size=24>, <size=150%>,
// <size=1.2em> ... </size>; <voffset=-0.12em> or <voffset=3> ... </voffset>; <b> ... </b>; <br>;
// <sprite name="IconTimer" tint=1> (tint=1 takes the current colour, else the icon keeps its own).
// Anything else in angle brackets is shown as written.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"

namespace vask {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

struct TextSettings {
    std::string font = Font::DefaultName;
    float fontSize = 36;  // em size in layout units (pixels on screen, world units in the scene)
    Color color = Color::White();
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;
    // The rectangle the text is placed in: x from 0 to width, y from 0 down to -height. A zero side
    // is a point: the text is aligned about it.
    Vector2 rectSize{0, 0};
    bool wrap = true;  // word wrap at rectSize.x when it is above 0
    bool richText = true;
    float lineSpacing = 0;  // extra space between lines, in hundredths of an em
    // Raster pixels per layout unit: 1 for screen text; world text is rasterised finer.
    float rasterScale = 1;
    bool operator==(const TextSettings&) const = default;
};

struct TextQuad {
    Rect rect;         // layout space (y up)
    RectInt texRect;   // pixels of the texture
    std::shared_ptr<Texture> texture;
    Color color;
};

// A piece of one line in one style, or one inline icon.
struct TextRun {
    int firstChar = 0, charCount = 0;  // code points of the plain text
    Color color;
    float size = 0;
    float voffset = 0;
    Vector2 position;  // the pen at the run's start, on the baseline
    float width = 0;
    int line = 0;
    std::string spriteName;  // set for icons
};

struct TextLayout {
    std::vector<TextQuad> quads;
    std::vector<TextRun> runs;
    std::u32string plainText;  // as laid out: tags removed, icons as U+FFFC, lines joined by newlines
    Rect bounds;               // of the laid-out lines, layout space
    int lineCount = 0;
    float preferredWidth = 0, preferredHeight = 0;
};

// Lays out text (UTF-8) with the settings into out, reusing its buffers.
void LayoutText(std::string_view text, const TextSettings& settings, TextLayout& out);
TextLayout LayoutText(std::string_view text, const TextSettings& settings);

// Draws a layout on the screen overlay with the layout's (0, 0) at topLeft (screen pixels), scaled
// and tinted; returns the number of quads.
int DrawText(ScreenDrawList& list, const TextLayout& layout, Vector2 topLeft, float scale = 1,
             Color tint = Color::White(), int order = 0);

// Texture coordinates of a quad's texture rectangle.
Rect TextQuadUv(const TextQuad& q);

}  // namespace vask
