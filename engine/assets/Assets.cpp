// Record and picture loading from the packaged data folder.
#include "engine/assets/Assets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>

#include "engine/platform/Log.h"

namespace vask {

namespace {
std::string FindDefaultRoot() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* env = std::getenv("VASK_ASSETS"); env && *env) return env;
    if (fs::is_directory("data", ec)) return "data";
#ifdef VASK_SOURCE_DATA_DIR
    return VASK_SOURCE_DATA_DIR;
#else
    return "data";
#endif
}

std::string& RootStorage() {
    static std::string root = FindDefaultRoot();
    return root;
}

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
}  // namespace

const std::string& Assets::Root() { return RootStorage(); }
void Assets::SetRoot(std::string path) { RootStorage() = std::move(path); }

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
    Json j = Json::parse(*text, nullptr, false);
    if (j.is_discarded()) {
        Log::Error("Assets: \"{}\" is not valid JSON", name);
        return std::nullopt;
    }
    return j;
}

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

std::optional<Picture> Assets::LoadPictureFile(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::Error("Assets: picture {} could not be read: {}", path, IMG_GetError());
        return std::nullopt;
    }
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
        std::memcpy(&pic.pixels[static_cast<size_t>(pic.height - 1 - y) * pic.width * 4], src,
                    static_cast<size_t>(pic.width) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return pic;
}

bool Assets::SavePicturePng(const Picture& picture, const std::string& path) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height * 4) {
        Log::Error("Assets: cannot save an empty picture to {}", path);
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                    &picture.pixels[static_cast<size_t>(picture.height - 1 - y) * picture.width * 4],
                    static_cast<size_t>(picture.width) * 4);
    // Encode beside the target, then move it in with the atomic rename.
    std::string temp = path + ".png.tmp";
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) Files::CreateFolder(parent.string());
    int rc = IMG_SavePNG(s, temp.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        Log::Error("Assets: cannot save picture {}: {}", path, IMG_GetError());
        std::remove(temp.c_str());
        return false;
    }
    return Files::Rename(temp, path);
}

}  // namespace vask
