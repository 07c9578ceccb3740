// Packaged records and pictures under data/, loaded by name ("Units/UnitClass_Warrior").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Record.h"
#include "engine/platform/Files.h"

namespace vask {

// RGBA8 pixels with the bottom row first, as textures and the map reader expect.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4
    uint32_t At(int x, int y) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
};

class Assets {
public:
    // The packaged data folder: $VASK_ASSETS, else "data" beside the executable, else the source tree's data/.
    static const std::string& Root();
    static void SetRoot(std::string path);
    static std::string PathOf(const std::string& name, const char* extension = ".json");

    static bool Exists(const std::string& name, const char* extension = ".json");
    // The JSON text of a named record; nullopt and one log line when it is missing.
    static std::optional<std::string> LoadText(const std::string& name, const char* extension = ".json");
    static std::optional<Json> LoadJson(const std::string& name);
    // Names of the records in a folder ("worlds"), without extension, sorted.
    static std::vector<std::string> List(const std::string& folder, const char* extension = ".json");

    template <class T>
    static std::optional<T> LoadRecord(const std::string& name) {
        auto text = LoadText(name);
        if (!text) return std::nullopt;
        return ParseRecord<T>(*text, name);
    }

    // A packaged PNG ("Sprites/flag" or a path ending in .png); nullopt and a log line on failure.
    static std::optional<Picture> LoadPicture(const std::string& name);
    // Any PNG file by path. Pictures with no pixels, over 16384 on a side or over 8192 x 8192 in
    // all are refused with a log line (a PNG before it is decoded).
    static std::optional<Picture> LoadPictureFile(const std::string& path);
    // PNG (or any format the picture reader knows) data in memory, decoded the same way; `what`
    // names the data in log lines.
    static std::optional<Picture> DecodePicture(std::span<const uint8_t> bytes, const std::string& what = "in memory");
    static bool SavePicturePng(const Picture& picture, const std::string& path);
};

}  // namespace vask
