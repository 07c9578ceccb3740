// Texture pixels on the CPU; the renderer uploads them.
#include "engine/render/Texture.h"

#include <cstring>
#include <map>

#include "engine/platform/Log.h"

namespace vask {

namespace {
// Holds RGBA pixels in a CPU buffer and tells the renderer about changes through a version number.
// Loading by name goes through a cache of weak pointers, so a texture is shared while someone
// holds it and read again after the last owner lets go. The pixel writers here do not touch the
// version, so a caller must finish with Apply() once the texture has been uploaded; changing the
// filter or size raises it directly. Destroyed textures queue their GPU handle for the renderer to
// delete.
std::map<std::string, std::weak_ptr<Texture>>& LoadedTextures() {
    static std::map<std::string, std::weak_ptr<Texture>> cache;
    return cache;
}
}  // namespace

Texture::Texture(int width, int height, FilterMode filter, std::string n)
    : name(std::move(n)), _width(std::max(1, width)), _height(std::max(1, height)), _filter(filter) {
    // The cast comes first so the product is computed in size_t and large sizes do not overflow
    // int.
    _pixels.assign(static_cast<size_t>(_width) * _height * 4, 0);
}

// A handle from an older context is dropped, because the same number may name a different texture
// in the current one.
Texture::~Texture() {
    if (deviceHandle && deviceGeneration == LiveGeneration()) ReleasedHandles().push_back(deviceHandle);
}

uint32_t& Texture::LiveGeneration() {
    static uint32_t generation = 0;
    return generation;
}

std::vector<uint32_t>& Texture::ReleasedHandles() {
    // Never freed: textures held by static caches may die after any static of ours.
    static auto* handles = new std::vector<uint32_t>();
    return *handles;
}

// The constructor is private, so make_shared cannot reach it and new is used here.
std::shared_ptr<Texture> Texture::Create(int width, int height, FilterMode filter, std::string name) {
    return std::shared_ptr<Texture>(new Texture(width, height, filter, std::move(name)));
}

// Never null: a picture whose byte count does not match its size, such as anything but 24 bytes
// for 2x3, is logged and gives a Color::Clear texture.
std::shared_ptr<Texture> Texture::FromPicture(const Picture& picture, FilterMode filter, std::string name) {
    auto t = Create(picture.width, picture.height, filter, std::move(name));
    if (!t->SetPixelData(picture.pixels)) t->Fill(Color::Clear());
    return t;
}

// The filter counts only when the texture is actually read; a live cached one is returned with the
// filter it has. Failures are not cached, so each call for a bad name tries the file again.
std::shared_ptr<Texture> Texture::Load(const std::string& assetName, FilterMode filter) {
    auto& cache = LoadedTextures();
    if (auto it = cache.find(assetName); it != cache.end())
        if (auto alive = it->second.lock()) return alive;
    auto picture = Assets::LoadPicture(assetName);
    if (!picture) return nullptr;
    auto t = FromPicture(*picture, filter, assetName);
    cache[assetName] = t;
    return t;
}

const std::shared_ptr<Texture>& Texture::White() {
    static std::shared_ptr<Texture> white = [] {
        auto t = Create(1, 1, FilterMode::Point, "White");
        t->Fill(Color::White());
        return t;
    }();
    return white;
}

void Texture::SetFilterMode(FilterMode filter) {
    if (_filter == filter) return;
    _filter = filter;
    ++_version;
}

// Coordinates outside the texture read as 0. In a texture 4 wide, pixel (1, 2) starts at byte (2 *
// 4 + 1) * 4 = 36.
uint32_t Texture::GetPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    const uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
    // Alpha is widened to unsigned before the shift, since 255 << 24 does not fit in a signed int.
    // Bytes 255, 0, 0, 255 give 0xFF0000FF.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

Color Texture::GetPixel(int x, int y) const {
    uint32_t v = GetPixel32(x, y);
    return Color::FromBytes(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >> 24);
}

void Texture::SetPixel32(int x, int y, uint32_t rgba) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    uint8_t* p = &_pixels[(static_cast<size_t>(y) * _width + x) * 4];
    p[0] = rgba & 0xff;
    p[1] = (rgba >> 8) & 0xff;
    p[2] = (rgba >> 16) & 0xff;
    p[3] = rgba >> 24;
}

void Texture::SetPixel(int x, int y, Color color) { SetPixel32(x, y, color.ToRGBA32()); }

// The count is in pixels here and in bytes in SetPixelData. On a mismatch both leave the old
// pixels untouched.
bool Texture::SetPixels32(std::span<const uint32_t> rgba) {
    if (rgba.size() != static_cast<size_t>(_width) * _height) {
        Log::Error("Texture {}: {} pixels given for a {}x{} texture", name, rgba.size(), _width, _height);
        return false;
    }
    for (size_t i = 0; i < rgba.size(); ++i) {
        uint32_t v = rgba[i];
        _pixels[i * 4] = v & 0xff;
        _pixels[i * 4 + 1] = (v >> 8) & 0xff;
        _pixels[i * 4 + 2] = (v >> 16) & 0xff;
        _pixels[i * 4 + 3] = v >> 24;
    }
    return true;
}

bool Texture::SetPixelData(std::span<const uint8_t> bytes) {
    if (bytes.size() != _pixels.size()) {
        Log::Error("Texture {}: {} bytes given for a {}x{} texture", name, bytes.size(), _width, _height);
        return false;
    }
    std::memcpy(_pixels.data(), bytes.data(), bytes.size());
    return true;
}

void Texture::Fill(Color color) {
    uint32_t v = color.ToRGBA32();
    // Copies the packed value as it lies in memory, which gives r, g, b, a order on little-endian
    // machines; the other writers get that order by shifting.
    for (size_t i = 0; i < _pixels.size(); i += 4) std::memcpy(&_pixels[i], &v, 4);
}

// Everything is zeroed, so callers that want old rows must copy them out first. Spans taken
// earlier from pixels() or MutablePixels() are no longer valid afterwards.
void Texture::Resize(int width, int height) {
    _width = std::max(1, width);
    _height = std::max(1, height);
    _pixels.assign(static_cast<size_t>(_width) * _height * 4, 0);
    ++_version;
}

}  // namespace vask
