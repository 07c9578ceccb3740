// Font loading, glyph rasterising and atlas packing.
#include "engine/text/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {
// Opens TrueType fonts through SDL_ttf, shares them by name and size, and turns their glyphs into
// white bitmaps in a per-font atlas. Font::Load fills the shared map; after that Glyph works on
// demand, rendering a code point once, trimming it, asking Pack for a place and keeping the
// result, blank or not. Pack fills shelves from the bottom up and doubles the atlas height when
// they run out, so the shelf cursor and the atlas size must change together.
constexpr int AtlasWidth = 512, MaxAtlasHeight = 4096, Padding = 1;

// By name, then pixel size: a lookup of a loaded font allocates nothing (text is laid out per change).
std::map<std::string, std::map<int, std::shared_ptr<Font>>>& Cache() {
    static std::map<std::string, std::map<int, std::shared_ptr<Font>>> fonts;
    return fonts;
}

bool StartTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        Log::Error("Font: cannot start SDL_ttf: {}", TTF_GetError());
        return false;
    }
    return true;
}
}  // namespace

std::shared_ptr<Font> Font::Load(const std::string& assetName, int pixelSize) {
    // Clamped before the lookup, so requests for 600 and 512 pixels share one entry.
    pixelSize = std::max(4, std::min(pixelSize, 512));
    auto& cache = Cache();
    if (auto named = cache.find(assetName); named != cache.end())
        if (auto it = named->second.find(pixelSize); it != named->second.end()) return it->second;
    std::shared_ptr<Font> font;
    if (StartTtf()) {
        std::string path = Assets::PathOf(assetName, ".ttf");
        if (assetName.find("..") != std::string::npos || !Files::Exists(path)) {
            Log::Error("Font: \"{}\" not found", assetName);
        } else if (TTF_Font* ttf = TTF_OpenFont(path.c_str(), pixelSize)) {
            font.reset(new Font());
            font->_name = assetName;
            font->_pixelSize = pixelSize;
            font->_ttf = ttf;
            font->_ascent = static_cast<float>(TTF_FontAscent(ttf));
            // SDL_ttf gives the descent as a negative number, hence the sign change.
            font->_descent = static_cast<float>(-TTF_FontDescent(ttf));
            font->_lineHeight = static_cast<float>(TTF_FontLineSkip(ttf));
            font->_atlas = Texture::Create(AtlasWidth, 256, FilterMode::Bilinear, assetName + " atlas");
        } else {
            Log::Error("Font: \"{}\" cannot be opened: {}", assetName, TTF_GetError());
        }
    }
    cache[assetName][pixelSize] = font;  // failures too, so a missing font logs once
    return font;
}

Font::~Font() {
    // The cache is a static, so fonts may be destroyed at exit after SDL_ttf has shut down;
    // TTF_CloseFont must not run then.
    if (_ttf && TTF_WasInit()) TTF_CloseFont(_ttf);
}

// Places a box after the last one on the shelf, or on a new shelf above the tallest box so far.
// From an empty atlas a 10x12 glyph gets {1, 1, 10, 12} and moves _shelfX to 11; a shelf opened
// next starts at 13, so its boxes sit at y 14 with one free row between.
bool Font::Pack(int w, int h, RectInt& out) {
    if (w + Padding > AtlasWidth) return false;
    if (_shelfX + w + Padding > AtlasWidth) {
        _shelfY += _shelfHeight + Padding;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    // A loop, as one doubling may not be enough for a tall glyph: 256 can grow up to 4096, and
    // 8192 is refused.
    while (_shelfY + h + Padding > _atlas->height()) {
        int grown = _atlas->height() * 2;
        if (grown > MaxAtlasHeight) return false;
        // Rows count from the bottom, so the glyphs already packed keep their place.
        std::vector<uint8_t> old(_atlas->pixels().begin(), _atlas->pixels().end());
        // The width stays the same, so the old bytes go back as one block with each pixel at its
        // old offset.
        _atlas->Resize(AtlasWidth, grown);
        std::memcpy(_atlas->MutablePixels().data(), old.data(), old.size());
    }
    out = {_shelfX + Padding, _shelfY + Padding, w, h};
    _shelfX += w + Padding;
    _shelfHeight = std::max(_shelfHeight, h);
    return true;
}

const GlyphInfo& Font::Glyph(char32_t cp) {
    if (auto it = _glyphs.find(cp); it != _glyphs.end()) return it->second;
    GlyphInfo info;
    // The test for '?' ends the recursion when the font lacks that glyph too.
    if (cp != '?' && !TTF_GlyphIsProvided32(_ttf, cp)) {
        info = Glyph('?');
        return _glyphs[cp] = info;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(_ttf, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return _glyphs[cp] = info;
    info.valid = true;
    info.advance = static_cast<float>(advance);
    SDL_Surface* rendered = cp > ' ' ? TTF_RenderGlyph32_Blended(_ttf, cp, SDL_Color{255, 255, 255, 255}) : nullptr;
    // RGBA32 fixes the byte order in memory, so alpha is byte 3 on every platform.
    SDL_Surface* rgba = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (rendered) SDL_FreeSurface(rendered);
    if (rgba) {
        ++_rasterised;
        SDL_LockSurface(rgba);
        const auto* px = static_cast<const uint8_t*>(rgba->pixels);
        // Trim to the inked box so the atlas holds only what is drawn.
        int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x)
                if (px[y * rgba->pitch + x * 4 + 3]) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        RectInt r;
        // The box starts inverted, so x1 stays -1 when no pixel has ink, and no atlas space is
        // taken.
        if (x1 >= x0 && Pack(x1 - x0 + 1, y1 - y0 + 1, r)) {
            auto dst = _atlas->MutablePixels();
            for (int y = y0; y <= y1; ++y) {
                // Surface rows run top down; the atlas counts from the bottom.
                int row = r.y + (y1 - y);
                for (int x = x0; x <= x1; ++x) {
                    uint8_t* d = &dst[(static_cast<size_t>(row) * _atlas->width() + r.x + (x - x0)) * 4];
                    d[0] = d[1] = d[2] = 255;
                    d[3] = px[y * rgba->pitch + x * 4 + 3];
                }
            }
            _atlas->Apply();
            info.atlasRect = r;
            info.offsetX = static_cast<float>(x0);
            // The rendered surface's top row sits at the font's ascent.
            info.top = _ascent - static_cast<float>(y0);
        } else if (x1 >= x0 && !_atlasFullWarned) {
            // The glyph keeps its advance but has an empty atlasRect, so the text shows a gap of
            // the right width.
            Log::Warning("Font: the atlas of {} at {} px is full; further glyphs are blank", _name, _pixelSize);
            _atlasFullWarned = true;
        }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
    }
    return _glyphs[cp] = info;
}

float Font::Kerning(char32_t previous, char32_t next) {
    if (!previous) return 0;
    return static_cast<float>(TTF_GetFontKerningSizeGlyphs32(_ttf, previous, next));
}

}  // namespace vask
