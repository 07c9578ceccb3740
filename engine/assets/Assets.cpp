// Record and picture loading from the packaged data folder.
#include "engine/assets/Assets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/platform/Log.h"

namespace vask {

namespace {
std::string FindDefaultRoot() {
    namespace fs = std::filesystem;
    // With an error code the file system queries answer false on failure instead of throwing.
    std::error_code ec;
    // An explicit folder, then the data packaged beside the executable, then the source tree's data
    // (a development build runs from build/). The working directory is never searched, so an
    // unrelated "data" folder there cannot shadow the game's.
    if (const char* env = std::getenv("VASK_ASSETS"); env && *env) return env;
    // SDL allocates this string, so it is freed with SDL_free once copied. It ends with a path
    // separator, which is why "data" is appended directly. On failure it is null and the step is
    // skipped.
    if (char* base = SDL_GetBasePath()) {
        std::string beside = std::string(base) + "data";
        SDL_free(base);
        // A folder called "data" is not enough: it must also contain "Units" to be taken for the
        // game's.
        if (fs::is_directory(beside, ec) && fs::exists(fs::path(beside) / "Units", ec)) return beside;
    }
#ifdef VASK_SOURCE_DATA_DIR
    return VASK_SOURCE_DATA_DIR;
#else
    return "data";
#endif
}

// The default folder is searched for on the first call and kept. SetRoot goes through here too, so
// the search runs even when its result is replaced at once.
std::string& RootStorage() {
    static std::string root = FindDefaultRoot();
    return root;
}

// Larger than any texture could hold, and more memory than a picture may take.
constexpr int MaxPictureSide = 16384;
// 67,108,864 pixels, or 256 MiB at four bytes each. Both limits apply: 16384 x 4096 just fits,
// 16384 x 4097 does not, although each side is allowed.
constexpr int64_t MaxPicturePixels = int64_t{8192} * 8192;

bool SizeAllowed(int64_t width, int64_t height, const std::string& path) {
    if (width <= 0 || height <= 0) {
        Log::Error("Assets: picture {} has no pixels ({} x {})", path, width, height);
        return false;
    }
    // The sides are tested before the product. A PNG header can name sides close to 2^32, whose
    // product would not fit in 64 signed bits; once both sides have passed, it is at most 2^28.
    if (width > MaxPictureSide || height > MaxPictureSide || width * height > MaxPicturePixels) {
        Log::Error("Assets: picture {} is too large ({} x {})", path, width, height);
        return false;
    }
    return true;
}

// A PNG names its size in its first chunk: check it before anything is decoded.
bool PngHeaderAllowed(const unsigned char* head, size_t length, const std::string& path) {
    if (length < 24) return true;  // too short: the decoder says why
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature takes 8 bytes and the chunk length 4, so the chunk's name stands at 12, the
    // width at 16 and the height at 20. Data that is not laid out like this passes;
    // PictureFromSurface checks its size after decoding.
    if (std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return true;
    // Reads four bytes, highest first: 00 00 02 00 gives 512. Each byte is widened before the
    // shift, so a top byte of 0x80 or more does not turn the number negative.
    auto be32 = [](const unsigned char* p) {
        return (int64_t{p[0]} << 24) | (int64_t{p[1]} << 16) | (int64_t{p[2]} << 8) | int64_t{p[3]};
    };
    return SizeAllowed(be32(head + 16), be32(head + 20), path);
}

bool PngHeaderAllowed(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    // A file that cannot be opened or is shorter than 24 bytes passes here, and the loader that
    // runs next reports the failure.
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return true;
    return PngHeaderAllowed(head, sizeof head, path);
}

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
}  // namespace

const std::string& Assets::Root() { return RootStorage(); }
void Assets::SetRoot(std::string path) { RootStorage() = std::move(path); }

// The extension is added only when it is not there yet: with ".png" both "Icon" and "Icon.png"
// lead to the same file.
std::string Assets::PathOf(const std::string& name, const char* extension) {
    std::string file = EndsWith(name, extension) ? name : name + extension;
    return Files::Join(Root(), file);
}

bool Assets::Exists(const std::string& name, const char* extension) { return Files::Exists(PathOf(name, extension)); }

std::optional<std::string> Assets::LoadText(const std::string& name, const char* extension) {
    auto text = Files::ReadText(PathOf(name, extension));
    if (!text) Log::Error("Assets: \"{}\" not found", name);
    return text;
}

std::optional<Json> Assets::LoadJson(const std::string& name) {
    auto text = LoadText(name);
    if (!text) return std::nullopt;
    // The last argument turns exceptions off, so broken text comes back as a discarded value,
    // which is tested next.
    Json j = Json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
        Log::Error("Assets: \"{}\" is not valid JSON", name);
        return std::nullopt;
    }
    return j;
}

// The names carry the folder but not the extension, the form the other methods take, so a result
// can be passed straight to LoadText with the same extension.
std::vector<std::string> Assets::List(const std::string& folder, const char* extension) {
    std::vector<std::string> names;
    for (const std::string& f : Files::ListFiles(Files::Join(Root(), folder)))
        if (EndsWith(f, extension)) names.push_back(Files::Join(folder, f.substr(0, f.size() - std::strlen(extension))));
    return names;
}

std::optional<Picture> Assets::LoadPicture(const std::string& name) {
    std::string path = PathOf(name, ".png");
    if (!Files::Exists(path)) {
        Log::Error("Assets: picture \"{}\" not found", name);
        return std::nullopt;
    }
    return LoadPictureFile(path);
}

namespace {
// Takes the loaded surface over: checks its size and copies it out as RGBA8 rows, bottom first.
std::optional<Picture> PictureFromSurface(SDL_Surface* loaded, const std::string& path) {
    // The surface belongs to this function, so each way out has to free it. For pictures other
    // than PNG this is the first size check.
    if (!SizeAllowed(loaded->w, loaded->h, path)) {
        SDL_FreeSurface(loaded);
        return std::nullopt;
    }
    // The conversion makes a new surface, so the loaded one can go at once, before the result is
    // even tested. RGBA32 means the bytes lie in the order R, G, B, A on any processor.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Log::Error("Assets: picture {} could not be converted: {}", path, SDL_GetError());
        return std::nullopt;
    }
    Picture pic;
    pic.width = rgba->w;
    pic.height = rgba->h;
    pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < pic.height; ++y) {
        // Files store the top row first; the game counts rows from the bottom.
        const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        // With a height of 3, source row 0 lands in row 2 and row 2 in row 0. Rows are copied one
        // by one because the surface's pitch may exceed width * 4, while the picture's rows are
        // packed without gaps.
        std::memcpy(&pic.pixels[static_cast<size_t>(pic.height - 1 - y) * pic.width * 4], src,
                    static_cast<size_t>(pic.width) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return pic;
}
}  // namespace

std::optional<Picture> Assets::LoadPictureFile(const std::string& path) {
    // Must stay ahead of IMG_Load, which would allocate and decode the full picture.
    if (!PngHeaderAllowed(path)) return std::nullopt;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::Error("Assets: picture {} could not be read: {}", path, IMG_GetError());
        return std::nullopt;
    }
    return PictureFromSurface(loaded, path);
}

std::optional<Picture> Assets::DecodePicture(std::span<const uint8_t> bytes, const std::string& what) {
    if (bytes.empty()) {
        Log::Error("Assets: picture {} has no data", what);
        return std::nullopt;
    }
    // SDL takes the length as an int, so a larger span would be cut by the cast below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        Log::Error("Assets: picture {} is too large", what);
        return std::nullopt;
    }
    if (!PngHeaderAllowed(bytes.data(), bytes.size(), what)) return std::nullopt;
    // SDL reads from the caller's bytes without copying them; they need to live only until this
    // call returns, as the picture holds its own pixels.
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes IMG_Load_RW close the stream, also when decoding fails.
    SDL_Surface* loaded = in ? IMG_Load_RW(in, 1) : nullptr;
    if (!loaded) {
        Log::Error("Assets: picture {} could not be read: {}", what, IMG_GetError());
        return std::nullopt;
    }
    return PictureFromSurface(loaded, what);
}

bool Assets::SavePicturePng(const Picture& picture, const std::string& path) {
    // Guards the row copies below, which read width * height * 4 bytes. A larger buffer is
    // accepted and its tail ignored.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height * 4) {
        Log::Error("Assets: cannot save an empty picture to {}", path);
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        Log::Error("Assets: cannot save picture {}: {}", path, SDL_GetError());
        return false;
    }
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    &picture.pixels[static_cast<size_t>(picture.height - 1 - y) * picture.width * 4],
                    static_cast<size_t>(picture.width) * 4);
    // Encode in memory, then write through the atomic file write (flushed, renamed into place, with a
    // temporary name of its own). PNG never grows much past the raw rows; the margin covers it.
    size_t raw = static_cast<size_t>(picture.height) * (static_cast<size_t>(picture.width) * 4 + 1);
    // Raw counts four bytes per pixel and one filter byte per row. For 100 x 50 that is 50 * 401 =
    // 20,050, and the buffer gets 20,050 + 313 + 4,096 = 24,459 bytes.
    std::vector<uint8_t> encoded(raw + raw / 64 + 4096);
    SDL_RWops* out = SDL_RWFromMem(encoded.data(), static_cast<int>(std::min<size_t>(encoded.size(), INT32_MAX)));
    // The 0 leaves the stream open, because its position afterwards is the only record of how many
    // bytes were written. It is read before the stream is closed.
    int rc = out ? IMG_SavePNG_RW(s, out, 0) : -1;
    Sint64 written = out ? SDL_RWtell(out) : -1;
    if (out) SDL_RWclose(out);
    SDL_FreeSurface(s);
    if (rc != 0 || written <= 0) {
        Log::Error("Assets: cannot save picture {}: {}", path, IMG_GetError());
        return false;
    }
    // Cuts the spare room off, or the file would end in unused zero bytes.
    encoded.resize(static_cast<size_t>(written));
    return Files::WriteBytes(path, encoded);
}

}  // namespace vask
