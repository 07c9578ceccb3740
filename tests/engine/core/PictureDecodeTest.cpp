// Pictures decoded from bytes in memory: every PNG colour type comes out as RGBA8 with the bottom
// row first, the same as the file gives, and bad bytes fail with one log line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask {
namespace {

using Bytes = std::vector<uint8_t>;

// A minimal PNG writer: stored (uncompressed) deflate blocks, so the test needs no zlib.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}
void Be32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}
void Chunk(Bytes& png, const char* type, const Bytes& data) {
    Be32(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    Be32(png, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}
// rows: the file's rows top first, each without its filter byte.
Bytes Png(int width, int height, uint8_t depth, uint8_t colourType, const std::vector<Bytes>& rows,
          const Bytes& palette = {}, const Bytes& transparency = {}) {
    Bytes raw;
    for (const Bytes& r : rows) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), r.begin(), r.end());
    }
    Bytes z{0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(raw.size() - pos, 65535);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Be32(ihdr, static_cast<uint32_t>(width));
    Be32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    if (!palette.empty()) Chunk(png, "PLTE", palette);
    if (!transparency.empty()) Chunk(png, "tRNS", transparency);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

TEST(PictureDecodeTest, EveryColourTypeDecodesToRgbaBottomRowFirstAsTheFileDoes) {
    test::TempDataFolder data;
    // Each picture is 2 x 2. Expected RGBA, bottom row first.
    struct Case {
        const char* name;
        Bytes png;
        Bytes rgba;
    };
    const Case cases[] = {
        {"grey", Png(2, 2, 8, 0, {{10, 20}, {30, 40}}),
         {30, 30, 30, 255, 40, 40, 40, 255, 10, 10, 10, 255, 20, 20, 20, 255}},
        {"grey and alpha", Png(2, 2, 8, 4, {{10, 255, 20, 128}, {30, 0, 40, 64}}),
         {30, 30, 30, 0, 40, 40, 40, 64, 10, 10, 10, 255, 20, 20, 20, 128}},
        {"true colour", Png(2, 2, 8, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
         {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}},
        {"true colour and alpha", Png(2, 2, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}),
         {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"16-bit true colour and alpha",
         Png(2, 2, 16, 6,
             {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}, {9, 0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 15, 0, 16, 0}}),
         {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"palette with a transparent entry", Png(2, 2, 8, 3, {{0, 1}, {1, 0}}, {200, 0, 0, 0, 0, 200}, {0}),
         {0, 0, 200, 255, 200, 0, 0, 0, 200, 0, 0, 0, 0, 0, 200, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fromBytes = Assets::DecodePicture(c.png, c.name);
        ASSERT_TRUE(fromBytes);
        EXPECT_EQ(fromBytes->width, 2);
        EXPECT_EQ(fromBytes->height, 2);
        if (std::string(c.name).starts_with("palette")) {
            // A transparent palette entry may keep any colour; only its alpha is promised.
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(fromBytes->pixels[i * 4 + 3], c.rgba[i * 4 + 3]);
                if (c.rgba[i * 4 + 3] == 255)
                    EXPECT_EQ(Bytes(fromBytes->pixels.begin() + i * 4, fromBytes->pixels.begin() + i * 4 + 3),
                              Bytes(c.rgba.begin() + i * 4, c.rgba.begin() + i * 4 + 3));
            }
        } else {
            EXPECT_EQ(fromBytes->pixels, c.rgba);
        }
        std::string path = data.File(std::string(c.name) + ".png");
        ASSERT_TRUE(Files::WriteBytes(path, c.png));
        auto fromFile = Assets::LoadPictureFile(path);
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(fromFile->pixels, fromBytes->pixels);
    }
}

TEST(PictureDecodeTest, BadOrHugeBytesFailWithOneLogLine) {
    Bytes truncated = Png(2, 2, 8, 6, {Bytes(8, 1), Bytes(8, 2)});
    truncated.resize(truncated.size() / 2);
    // A header that claims more pixels than any texture holds is refused before decoding.
    Bytes huge = Png(1, 1, 8, 6, {Bytes(4, 0)});
    huge[16] = 0x7F;  // width 0x7F000001
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    const Case cases[] = {
        {"nothing", {}, "no data"},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}, "could not be read"},
        {"cut short", truncated, "could not be read"},
        {"too large", huge, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(Assets::DecodePicture(c.bytes, c.name));
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(c.says, LogLevel::Error));
    }
}

}  // namespace
}  // namespace vask
