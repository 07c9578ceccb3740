// Fonts through SDL2_ttf, rasterised glyph by glyph into a shared atlas texture on first use, so a
// label that does not change costs no rasterising at all after its first frame.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace vask {

struct GlyphInfo {
    bool valid = false;
    RectInt atlasRect;  // pixels in the atlas (y from the bottom); empty for blank glyphs
    float offsetX = 0;  // from the pen position to the bitmap's left edge, pixels
    float top = 0;      // from the baseline up to the bitmap's top row, pixels
    float advance = 0;  // pixels
};

class Font {
public:
    static constexpr const char* DefaultName = "fonts/DejaVuSans";
    // A packaged TrueType font ("fonts/DejaVuSans" is data/fonts/DejaVuSans.ttf) rasterised at
    // pixelSize; one instance per name and size. Null and one log line when it cannot be opened.
    static std::shared_ptr<Font> Load(const std::string& assetName, int pixelSize);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return _name; }
    int pixelSize() const { return _pixelSize; }
    float ascent() const { return _ascent; }        // pixels above the baseline
    float descent() const { return _descent; }      // pixels below it (positive)
    float lineHeight() const { return _lineHeight; }

    // The glyph of a code point, rasterised on first use; missing ones fall back to '?'.
    const GlyphInfo& Glyph(char32_t codepoint);
    float Kerning(char32_t previous, char32_t next);
    const std::shared_ptr<Texture>& atlas() const { return _atlas; }
    // How many glyphs were ever rasterised (the cache is working when this stays put).
    int glyphsRasterised() const { return _rasterised; }

private:
    Font() = default;
    bool Pack(int w, int h, RectInt& out);
    std::string _name;
    int _pixelSize = 0;
    TTF_Font* _ttf = nullptr;
    float _ascent = 0, _descent = 0, _lineHeight = 0;
    std::shared_ptr<Texture> _atlas;
    std::unordered_map<char32_t, GlyphInfo> _glyphs;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    int _rasterised = 0;
    bool _atlasFullWarned = false;
};

}  // namespace vask
