// Rich text parsing, line breaking, alignment and the overlay drawing of a layout.
#include "engine/text/TextLayout.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/text/TextSprites.h"

namespace vask {

namespace {
// Turns tagged UTF-8 text into positioned quads and style runs, then draws the quads. LayoutText
// works in passes over one list: Parse flattens the text into elements that carry their full
// style, FontPicker supplies the faces for the advances, lines are cut as index ranges, then
// measured and placed, and the last pass writes the output. Each pass needs the results of the one
// before. Positions are in layout units with y pointing up and the rectangle's top at 0, so lines
// run into negative y. Texture rectangles stay in pixels until TextQuadUv divides them at draw
// time.
struct Style {
    Color color;
    float size = 0;
    float voffset = 0;
    bool bold = false;
    bool operator==(const Style&) const = default;
};

// One character, line break or icon. Parse sets the text, style and sprite; font, scale and
// advance are filled in by LayoutText before any line is cut.
struct Element {
    char32_t cp = 0;
    Style style;
    bool newline = false;
    std::shared_ptr<Sprite> sprite;  // inline icon
    std::string spriteName;
    bool tint = false;
    Font* font = nullptr;
    float scale = 1;  // layout units per raster pixel
    float advance = 0;
};

// A half-open range of elements. The newline or space at which a line was broken falls between two
// ranges and belongs to neither.
struct Line {
    size_t start, end;
    float width = 0, ascent = 0, height = 0, baseline = 0, x = 0;
};

// Decodes one UTF-8 sequence; bad bytes read as U+FFFD.
char32_t NextCodepoint(std::string_view s, size_t& i) {
    // Takes at least one byte, so the caller's loop ends on bad input too; i must be below
    // s.size() on entry.
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the payload bits of the first byte. For C3 A9 extra is 1 and the mask 0x1F,
    // leaving 3; the next byte adds 0x29, giving 0xE9.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so it is decoded afresh as the start
        // of the next character.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

std::string_view Trim(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '"' || v.front() == '\'')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '"' || v.back() == '\'')) v.remove_suffix(1);
    return v;
}

// Succeeds only when the whole text is a number: "12x" and an empty string both fail. The copy is
// there because strtof needs a terminator, which a view lacks.
bool ParseFloat(std::string_view v, float& out) {
    std::string s(v);
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end && end != s.c_str() && *end == 0;
}

bool ParseColor(std::string_view v, Color& out) {
    v = Trim(v);
    std::string s(v);
    if (!s.empty() && s[0] == '#') return Color::TryParseHtml(s.c_str(), out);
    static const std::pair<const char*, Color> named[] = {
        {"white", Color::White()}, {"black", Color::Black()}, {"red", Color::Red()}, {"green", Color::Green()},
        {"blue", Color::Blue()}, {"yellow", {1, 0.92f, 0.016f, 1}}, {"orange", {1, 0.5f, 0, 1}},
        {"purple", {0.63f, 0.13f, 0.94f, 1}}, {"grey", Color::Gray()}, {"gray", Color::Gray()}};
    for (auto& [n, c] : named)
        if (s == n) {
            out = c;
            return true;
        }
    return false;
}

// A length: "1.2em" (of emSize), "150%" (of percentOf), or plain layout units.
bool ParseLength(std::string_view v, float emSize, float percentOf, float& out) {
    v = Trim(v);
    float n = 0;
    // The size test wants something before the unit. With an em size of 20, "1.2em" gives 24;
    // "150%" of 24 gives 36.
    if (v.size() > 2 && v.substr(v.size() - 2) == "em") {
        if (!ParseFloat(v.substr(0, v.size() - 2), n)) return false;
        out = n * emSize;
    } else if (v.size() > 1 && v.back() == '%') {
        if (!ParseFloat(v.substr(0, v.size() - 1), n)) return false;
        out = n / 100 * percentOf;
    } else if (v.size() > 2 && v.substr(v.size() - 2) == "px") {
        if (!ParseFloat(v.substr(0, v.size() - 2), n)) return false;
        out = n;
    } else {
        if (!ParseFloat(v, n)) return false;
        out = n;
    }
    return true;
}

// The value of attribute key in a tag body ("sprite name=\"X\" tint=1"), empty when absent.
std::string_view Attribute(std::string_view body, std::string_view key) {
    size_t at = 0;
    while ((at = body.find(key, at)) != std::string_view::npos) {
        // Skips a hit inside another word: in "sprite rename=a name=b" the first "name" follows an
        // 'e' and is passed over.
        bool startOk = at == 0 || body[at - 1] == ' ';
        size_t eq = at + key.size();
        if (startOk && eq < body.size() && body[eq] == '=') {
            size_t vs = eq + 1;
            if (vs < body.size() && (body[vs] == '"' || body[vs] == '\'')) {
                char q = body[vs];
                size_t ve = body.find(q, vs + 1);
                if (ve == std::string_view::npos) return body.substr(vs + 1);
                return body.substr(vs + 1, ve - vs - 1);
            }
            size_t ve = body.find(' ', vs);
            return body.substr(vs, ve == std::string_view::npos ? std::string_view::npos : ve - vs);
        }
        at = eq;
    }
    return {};
}

// The bold face of a font ("fonts/DejaVuSans-Bold" beside "fonts/DejaVuSans"), or the font itself
// where there is none; looked up on the disk once per font for the run.
const std::string& BoldNameOf(const std::string& font) {
    thread_local std::vector<std::pair<std::string, std::string>> known;
    for (const auto& [regular, bold] : known)
        if (regular == font) return bold;
    std::string bold = font + "-Bold";
    // The regular name is stored when there is no bold file, so that answer is remembered too. The
    // returned reference lasts until another font is added.
    known.emplace_back(font, Assets::Exists(bold, ".ttf") ? bold : font);
    return known.back().second;
}

// Serves one layout: it keeps references to the settings and to the bold name, so neither may go
// away or move while it lives.
class FontPicker {
public:
    explicit FontPicker(const TextSettings& s) : _settings(s), _boldName(BoldNameOf(s.font)) {}
    // The font for a style and the layout units per raster pixel.
    Font* Pick(const Style& style, float& scale) {
        // Size 20 at rasterScale 2 gives a 40 pixel face and scale 0.5. Size 0 still picks a 4
        // pixel face, with scale 0.
        float raster = std::max(1.0f, style.size * _settings.rasterScale);
        // The same limits as in Font::Load, since scale is only right if the face really has px
        // pixels.
        int px = std::max(4, std::min(512, static_cast<int>(std::lround(raster))));
        const std::string& name = style.bold ? _boldName : _settings.font;
        scale = style.size / static_cast<float>(px);
        for (int i = 0; i < _count; ++i)
            if (_cache[i].px == px && _cache[i].bold == style.bold) return _cache[i].font;
        std::shared_ptr<Font> font = Font::Load(name, px);  // the font cache keeps it alive
        if (_count < static_cast<int>(_cache.size())) _cache[_count++] = {px, style.bold, font.get()};
        return font.get();
    }

private:
    struct Entry {
        int px;
        bool bold;
        Font* font;
    };
    const TextSettings& _settings;
    const std::string& _boldName;
    // The faces of one layout (a handful of sizes at most); a fixed array, so laying out allocates nothing.
    std::array<Entry, 8> _cache{};
    int _count = 0;
};

// Keeps one stack per style property, so tags of different kinds may overlap without being nested.
// A tag that is unknown or has a bad value is not handled and shows as plain text.
void Parse(std::string_view text, const TextSettings& s, std::vector<Element>& out) {
    Style base{s.color, s.fontSize, 0, false};
    std::vector<Color> colors;
    std::vector<float> sizes, offsets;
    std::vector<bool> bolds;
    Style cur = base;
    size_t i = 0;
    while (i < text.size()) {
        if (s.richText && text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view body = text.substr(i + 1, close - i - 1);
                bool handled = true;
                if (body.rfind("color=", 0) == 0) {
                    Color c;
                    if (ParseColor(body.substr(6), c)) colors.push_back(cur.color), cur.color = c;
                    else handled = false;
                } else if (body == "/color") {
                    cur.color = colors.empty() ? base.color : colors.back();
                    if (!colors.empty()) colors.pop_back();
                } else if (body.rfind("size=", 0) == 0) {
                    std::string_view v = Trim(body.substr(5));
                    float value = 0;
                    // A sign makes the size a step from the current one: at 20, "+4" gives 24
                    // while "4" gives 4. With % or em the sign does not do that.
                    bool relative = !v.empty() && (v[0] == '+' || v[0] == '-') && v.back() != '%' &&
                                    v.find("em") == std::string_view::npos;
                    // em counts from the current size and % from the base size, so nested 200%
                    // tags do not build up but nested 2em tags do.
                    if (ParseLength(v, cur.size, base.size, value)) {
                        sizes.push_back(cur.size);
                        cur.size = std::max(0.0f, relative ? cur.size + value : value);
                    } else {
                        handled = false;
                    }
                } else if (body == "/size") {
                    cur.size = sizes.empty() ? base.size : sizes.back();
                    if (!sizes.empty()) sizes.pop_back();
                } else if (body.rfind("voffset=", 0) == 0) {
                    float value = 0;
                    if (ParseLength(body.substr(8), cur.size, cur.size, value)) offsets.push_back(cur.voffset), cur.voffset = value;
                    else handled = false;
                } else if (body == "/voffset") {
                    cur.voffset = offsets.empty() ? 0 : offsets.back();
                    if (!offsets.empty()) offsets.pop_back();
                } else if (body == "b") {
                    bolds.push_back(cur.bold);
                    cur.bold = true;
                } else if (body == "/b") {
                    cur.bold = bolds.empty() ? false : static_cast<bool>(bolds.back());
                    if (!bolds.empty()) bolds.pop_back();
                } else if (body == "br") {
                    Element e;
                    e.newline = true;
                    e.cp = '\n';
                    e.style = cur;
                    out.push_back(e);
                } else if (body.rfind("sprite", 0) == 0) {
                    std::string_view name = Attribute(body, "name");
                    if (name.empty() && body.size() > 7 && body[6] == '=') name = Trim(body.substr(7));
                    Element e;
                    // U+FFFC marks an icon for the later passes. The same character typed in the
                    // text is treated as an icon without a sprite: it takes room but draws
                    // nothing.
                    e.cp = 0xFFFC;
                    e.style = cur;
                    e.spriteName = std::string(name);
                    e.sprite = name.empty() ? nullptr : TextSprites::Find(e.spriteName);
                    std::string_view tint = Trim(Attribute(body, "tint"));
                    e.tint = tint == "1" || tint == "true";
                    out.push_back(std::move(e));
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        char32_t cp = NextCodepoint(text, i);
        // Dropped so that "\r\n" makes one line break.
        if (cp == '\r') continue;
        Element e;
        e.cp = cp;
        e.style = cur;
        e.newline = cp == '\n';
        out.push_back(std::move(e));
    }
}
}  // namespace

// No label shows this much; a longer text comes from a broken file, and laying it all out would
// take hundreds of megabytes (kept afterwards by the reused buffers).
constexpr size_t MaxLayoutBytes = 256 * 1024;

void LayoutText(std::string_view text, const TextSettings& s, TextLayout& out) {
    if (text.size() > MaxLayoutBytes) {
        size_t cut = MaxLayoutBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
        Log::Warning("Text: a text of {} bytes is laid out only up to {}", text.size(), cut);
        text = text.substr(0, cut);
    }
    out.quads.clear();
    out.runs.clear();
    out.plainText.clear();
    out.lineCount = 0;
    out.bounds = {};
    out.preferredWidth = out.preferredHeight = 0;

    // Kept between calls to reuse their memory. The elements also hold on to their sprites until
    // the next layout on this thread clears them.
    thread_local std::vector<Element> elements;
    thread_local std::vector<Line> lines;
    elements.clear();
    lines.clear();
    Parse(text, s, elements);

    // Advances, with kerning against the previous glyph of the same font.
    FontPicker fonts(s);
    char32_t previous = 0;
    Font* previousFont = nullptr;
    for (Element& e : elements) {
        // Done for icons as well, since their line height comes from the face at their size.
        e.font = fonts.Pick(e.style, e.scale);
        if (e.newline) {
            previous = 0;
            continue;
        }
        if (e.cp == 0xFFFC) {
            float h = e.style.size;
            float aspect = 1;
            if (e.sprite && e.sprite->rect().height > 0) aspect = e.sprite->rect().width / e.sprite->rect().height;
            // A 64x32 sprite at size 20 has aspect 2 and advances 40 plus a gap of 1.
            e.advance = h * aspect + h * 0.05f;
            previous = 0;
            continue;
        }
        if (!e.font) continue;
        const GlyphInfo& g = e.font->Glyph(e.cp);
        // previous is 0 after a break or an icon, which makes Kerning return 0 even though
        // previousFont is still set.
        float kern = previousFont == e.font ? e.font->Kerning(previous, e.cp) : 0;
        e.advance = (g.advance + kern) * e.scale;
        previous = e.cp;
        previousFont = e.font;
    }

    // Line breaks: explicit newlines, then word wrap at the rectangle's width.
    float wrapWidth = s.wrap && s.rectSize.x > 0 ? s.rectSize.x : 0;
    auto isSpace = [](const Element& e) { return e.cp == ' ' || e.cp == '\t'; };
    size_t lineStart = 0, i = 0;
    long lastSpace = -1;
    float pen = 0;
    while (i < elements.size()) {
        const Element& e = elements[i];
        if (e.newline) {
            lines.push_back({lineStart, i});
            lineStart = i + 1;
            pen = 0;
            lastSpace = -1;
            ++i;
            continue;
        }
        // The small tolerance absorbs rounding in the summed advances, so text exactly as wide as
        // the rectangle stays on one line. Spaces do not trigger a break, and i > lineStart puts
        // at least one element on each wrapped line, however narrow the rectangle.
        if (wrapWidth > 0 && !isSpace(e) && pen + e.advance > wrapWidth + 1e-4f && i > lineStart) {
            // With advances of 10 and a width of 40, "ab cd" overflows at 'd': the line ends
            // before the space at 2, the next starts at 3, and pen becomes 10 for the 'c' already
            // passed.
            if (lastSpace >= static_cast<long>(lineStart)) {
                lines.push_back({lineStart, static_cast<size_t>(lastSpace)});
                lineStart = static_cast<size_t>(lastSpace) + 1;
            } else {
                // No space on this line, so the word is cut before the element that does not fit.
                lines.push_back({lineStart, i});
                lineStart = i;
            }
            lastSpace = -1;
            pen = 0;
            for (size_t k = lineStart; k < i; ++k) pen += elements[k].advance;
            continue;
        }
        if (isSpace(e)) lastSpace = static_cast<long>(i);
        pen += e.advance;
        ++i;
    }
    // Also pushed when empty, so lines has at least one entry, and text ending in a newline gets a
    // blank last line.
    lines.push_back({lineStart, elements.size()});

    // Line metrics and the block's placement.
    float baseScale = 1;
    Style baseStyle{s.color, s.fontSize, 0, false};
    Font* baseFont = fonts.Pick(baseStyle, baseScale);
    float spacing = s.lineSpacing / 100 * s.fontSize;
    float blockHeight = 0, maxWidth = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        Line& l = lines[li];
        float width = 0, trailing = 0;
        for (size_t k = l.start; k < l.end; ++k) {
            const Element& e = elements[k];
            width += e.advance;
            // Adds up the spaces at the end of the line and restarts at any other element; leaving
            // them out of l.width aligns centred and right-aligned text by what can be seen.
            trailing = isSpace(e) ? trailing + e.advance : 0;
            float asc = e.font ? e.font->ascent() * e.scale : e.style.size * 0.8f;
            float h = e.font ? e.font->lineHeight() * e.scale : e.style.size * 1.2f;
            l.ascent = std::max(l.ascent, asc);
            l.height = std::max(l.height, h);
        }
        // A blank line has no elements to measure, so it takes the height of the base font.
        if (l.height == 0) {
            l.ascent = baseFont ? baseFont->ascent() * baseScale : s.fontSize * 0.8f;
            l.height = baseFont ? baseFont->lineHeight() * baseScale : s.fontSize * 1.2f;
        }
        l.width = width - trailing;
        maxWidth = std::max(maxWidth, l.width);
        blockHeight += l.height + (li + 1 < lines.size() ? spacing : 0);
    }
    float top = 0;
    // In a rectangle 100 high a block of 40 starts at -30 for Middle and -60 for Bottom. A block
    // of 140 starts at 20 for Middle and sticks out evenly at both ends.
    if (s.vertical == VerticalAlignment::Middle) top = -(s.rectSize.y - blockHeight) / 2;
    else if (s.vertical == VerticalAlignment::Bottom) top = -(s.rectSize.y - blockHeight);
    float y = top;
    for (Line& l : lines) {
        l.baseline = y - l.ascent;
        y -= l.height + spacing;
        if (s.horizontal == HorizontalAlignment::Center) l.x = (s.rectSize.x - l.width) / 2;
        else if (s.horizontal == HorizontalAlignment::Right) l.x = s.rectSize.x - l.width;
    }

    // Quads and runs.
    out.lineCount = static_cast<int>(lines.size());
    out.preferredWidth = maxWidth;
    out.preferredHeight = blockHeight;
    float minX = 1e30f, maxX = -1e30f;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        minX = std::min(minX, l.x);
        maxX = std::max(maxX, l.x + l.width);
        float penX = l.x;
        TextRun* run = nullptr;
        for (size_t k = l.start; k < l.end; ++k) {
            const Element& e = elements[k];
            int charIndex = static_cast<int>(out.plainText.size());
            out.plainText.push_back(e.cp);
            bool icon = e.cp == 0xFFFC;
            // An icon has a run of its own, and a non-empty spriteName on the current run makes
            // the text after it start another.
            if (icon || !run || !run->spriteName.empty() || run->color != e.style.color ||
                run->size != e.style.size || run->voffset != e.style.voffset) {
                TextRun r;
                r.firstChar = charIndex;
                r.color = e.style.color;
                r.size = e.style.size;
                r.voffset = e.style.voffset;
                r.position = {penX, l.baseline};
                r.line = static_cast<int>(li);
                // "?" keeps spriteName non-empty for a nameless icon, as that is what tells an
                // icon run from a text run.
                if (icon) r.spriteName = e.spriteName.empty() ? std::string("?") : e.spriteName;
                out.runs.push_back(std::move(r));
                run = &out.runs.back();
            }
            ++run->charCount;
            run->width += e.advance;
            float baseline = l.baseline + e.style.voffset;
            if (icon) {
                if (e.sprite && e.sprite->texture()) {
                    // Takes off the gap that was added to the advance.
                    float h = e.style.size, w = e.advance - h * 0.05f;
                    // Icons sit a little below the baseline, as capitals with descenders would.
                    float bottom = baseline - h * 0.2f;
                    Rect sr = e.sprite->rect();
                    TextQuad q;
                    q.rect = {penX, bottom, w, h};
                    q.texRect = {static_cast<int>(sr.x), static_cast<int>(sr.y), static_cast<int>(sr.width),
                                 static_cast<int>(sr.height)};
                    q.texture = e.sprite->texture();
                    q.color = e.tint ? e.style.color : Color::White();
                    out.quads.push_back(std::move(q));
                }
            } else if (e.font) {
                const GlyphInfo& g = e.font->Glyph(e.cp);
                if (g.atlasRect.width > 0) {
                    TextQuad q;
                    float w = g.atlasRect.width * e.scale, h = g.atlasRect.height * e.scale;
                    // g.top reaches from the baseline to the glyph's top edge, so taking off h
                    // gives the bottom edge the rectangle needs. With top 15, height 18, scale 0.5
                    // and baseline -10, y is -11.5.
                    q.rect = {penX + g.offsetX * e.scale, baseline + g.top * e.scale - h, w, h};
                    q.texRect = g.atlasRect;
                    q.texture = e.font->atlas();
                    q.color = e.style.color;
                    out.quads.push_back(std::move(q));
                }
            }
            penX += e.advance;
        }
        // Wrapped lines get a '\n' too, in place of any space dropped at the break, so plainText
        // can differ from the source.
        if (li + 1 < lines.size()) out.plainText.push_back('\n');
    }
    out.bounds = {minX, top - blockHeight, maxX - minX, blockHeight};
}

TextLayout LayoutText(std::string_view text, const TextSettings& settings) {
    TextLayout out;
    LayoutText(text, settings, out);
    return out;
}

// Computed from the texture's present size, because an atlas may have grown since the layout: y
// 100 is 0.39 of 256 rows but 0.195 of 512.
Rect TextQuadUv(const TextQuad& q) {
    float w = q.texture ? static_cast<float>(q.texture->width()) : 1.0f;
    float h = q.texture ? static_cast<float>(q.texture->height()) : 1.0f;
    return {q.texRect.x / w, q.texRect.y / h, q.texRect.width / w, q.texRect.height / h};
}

// topLeft is where the layout's origin lands. Quads below the top already have negative y, so they
// are added with no change of sign. Returns the number of quads added.
int DrawText(ScreenDrawList& list, const TextLayout& layout, Vector2 topLeft, float scale, Color tint, int order) {
    for (const TextQuad& q : layout.quads) {
        Rect r{topLeft.x + q.rect.x * scale, topLeft.y + q.rect.y * scale, q.rect.width * scale,
               q.rect.height * scale};
        list.AddQuad(q.texture, r, TextQuadUv(q), q.color * tint, nullptr, order);
    }
    return static_cast<int>(layout.quads.size());
}

}  // namespace vask
