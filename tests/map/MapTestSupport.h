// Small PNG files written in memory (stored deflate blocks, any colour type) and a campaign map
// grid with the world loader's four layers, for the map tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapTile.h"
#include "map/WorldLoader.h"
#include "map/WorldVisuaLoaderSO.h"

namespace vask::test {

inline uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG data of a picture given top row first, for colour type 0 (grey), 2 (RGB), 3 (palette
// indices), 4 (grey and alpha) or 6 (RGBA), with 8 or 16 bits a sample (16-bit samples given as two
// bytes, high first). A palette picture takes its RGB entries and their alphas (tRNS) too.
inline std::vector<uint8_t> EncodePng(int width, int height, int colorType, const std::vector<uint8_t>& topRowFirst,
                                      int bitDepth = 8, const std::vector<uint8_t>& palette = {},
                                      const std::vector<uint8_t>& paletteAlpha = {}) {
    int channels = (colorType == 0 || colorType == 3 ? 1 : colorType == 2 ? 3 : colorType == 4 ? 2 : 4) * (bitDepth / 8);
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), topRowFirst.begin() + static_cast<long>(y) * width * channels,
                   topRowFirst.begin() + static_cast<long>(y + 1) * width * channels);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0;) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(n & 0xFF);
        z.push_back(n >> 8);
        z.push_back(~n & 0xFF);
        z.push_back((~n >> 8) & 0xFF);
        z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
        at += n;
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    uint32_t adler = (b << 16) | a;
    for (int s = 24; s >= 0; s -= 8) z.push_back((adler >> s) & 0xFF);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) png.push_back((v >> s) & 0xFF);
    };
    auto chunk = [&](const char* tag, const std::vector<uint8_t>& data) {
        be32(static_cast<uint32_t>(data.size()));
        size_t start = png.size();
        png.insert(png.end(), tag, tag + 4);
        png.insert(png.end(), data.begin(), data.end());
        be32(Crc32(&png[start], png.size() - start));
    };
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)})
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back((v >> s) & 0xFF);
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(bitDepth), static_cast<uint8_t>(colorType), 0, 0, 0});
    chunk("IHDR", ihdr);
    if (!palette.empty()) chunk("PLTE", palette);
    if (!paletteAlpha.empty()) chunk("tRNS", paletteAlpha);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

// A scene with a grid and a world loader whose template makes empty layers, and a value table
// of its own tiles.
class MapLoaderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        grid = GameObject::Create("Grid")->AddComponent<Grid>();
        loader = GameObject::Create("World Loader")->AddComponent<WorldLoader>();
        loader->targetGrid = grid;
        loader->tilemapTemplate = [](Transform* parent) {
            GameObject* go = GameObject::Create("Tilemap Template", parent);
            go->AddComponent<Tilemap>();
            return go;
        };
        loader->worldVisuals = &visuals;
    }
    Tilemap* Layer(int channel) const {
        Tilemap* layers[4] = {loader->redTilemap.get(), loader->greenTilemap.get(), loader->blueTilemap.get(),
                              loader->alphaTilemap.get()};
        return layers[channel];
    }
    const Tile* At(int channel, int x, int y) const {
        Tilemap* layer = Layer(channel);
        return layer ? layer->GetTile({x, y, loader->originOffset.z}) : nullptr;
    }

    MapTile land{"land"}, forest{"forest"}, hill{"hill"}, river{"river"}, lake{"lake"};
    WorldVisuaLoaderSO visuals{{
        {{TextureChannel::Red, 10, &land}, {TextureChannel::Green, 20, &forest}},
        {{TextureChannel::Blue, 30, &hill}, {TextureChannel::Alpha, 40, &river}, {TextureChannel::Alpha, 255, &lake}},
    }};
    Grid* grid = nullptr;
    WorldLoader* loader = nullptr;
};

}  // namespace vask::test
