// Textures: RGBA8 pixels kept on the CPU and uploaded to the GPU when first drawn or after a change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/math/Math.h"

namespace vask {

enum class FilterMode { Point, Bilinear };

// Edges are always clamped: sprites cut from atlases must never bleed in from the far side.
class Texture {
public:
    // A texture of width x height pixels, all transparent black. Sizes below 1 become 1.
    static std::shared_ptr<Texture> Create(int width, int height, FilterMode filter = FilterMode::Bilinear,
                                           std::string name = {});
    static std::shared_ptr<Texture> FromPicture(const Picture& picture, FilterMode filter = FilterMode::Bilinear,
                                                std::string name = {});
    // A packaged PNG ("Sprites/flag"); cached by name, so every caller shares one texture.
    // Null and one log line when it cannot be read.
    static std::shared_ptr<Texture> Load(const std::string& assetName, FilterMode filter = FilterMode::Bilinear);
    // One opaque white pixel: what untextured draws (lines, meshes) sample.
    static const std::shared_ptr<Texture>& White();

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string name;
    int width() const { return _width; }
    int height() const { return _height; }
    FilterMode filterMode() const { return _filter; }
    void SetFilterMode(FilterMode filter);

    // Pixels with the bottom row first, 4 bytes each (r, g, b, a).
    std::span<const uint8_t> pixels() const { return _pixels; }
    std::span<uint8_t> MutablePixels() { return _pixels; }
    uint32_t GetPixel32(int x, int y) const;  // r | g << 8 | b << 16 | a << 24; 0 outside
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);
    void SetPixel32(int x, int y, uint32_t rgba);
    // Replaces every pixel; false (and a log line) when the size does not match.
    bool SetPixels32(std::span<const uint32_t> rgba);
    bool SetPixelData(std::span<const uint8_t> bytes);
    void Fill(Color color);
    // Changes the size, clearing the pixels (atlases that grow copy their old rows back).
    void Resize(int width, int height);
    // Marks the pixels changed, so the next draw re-uploads them into the same GPU texture.
    void Apply() { ++_version; }
    uint32_t version() const { return _version; }

    // The GPU side, managed by the renderer only. A handle belongs to one GL context (its generation);
    // under a newer context the texture uploads afresh.
    uint32_t deviceHandle = 0;
    uint32_t deviceGeneration = 0;
    static uint32_t& LiveGeneration();
    uint32_t uploadedVersion = 0;
    bool uploadedOpaque = false;  // every uploaded pixel's alpha is 255
    int uploadedWidth = 0, uploadedHeight = 0;
    FilterMode uploadedFilter = FilterMode::Bilinear;
    // GPU names of freed textures, for the renderer to delete on its thread.
    static std::vector<uint32_t>& ReleasedHandles();

private:
    Texture(int width, int height, FilterMode filter, std::string name);
    int _width, _height;
    FilterMode _filter;
    std::vector<uint8_t> _pixels;
    uint32_t _version = 1;
};

}  // namespace vask
