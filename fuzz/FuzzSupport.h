// What every fuzz program shares: a private data folder that each input starts empty, the input
// written there as a save file, and a quiet log (a loader's warnings are expected, not news).
// The folder is in memory where the machine has a RAM folder: every save syncs its file to disk,
// and on a disk those syncs, not the loaders, would take most of each input's time.
//
// A program defines VASK_FUZZ_SETUP (once, before the first input) and VASK_FUZZ_INPUT (each
// input). Built with libFuzzer they are its entry points; otherwise fuzz/replay/ReplayMain.cpp
// runs them over the files of a seed corpus, so the seeds stay a regression test in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"

namespace vask::fuzz {

class Sandbox {
public:
    Sandbox() {
        char* made = nullptr;
        std::string templ;
        for (const std::filesystem::path& parent : {std::filesystem::path("/dev/shm"), std::filesystem::temp_directory_path()}) {
            templ = (parent / "vask-fuzz-XXXXXX").string();
            if ((made = ::mkdtemp(templ.data()))) break;
        }
        if (!made) std::abort();
        _root = made;
        Files::SetDataFolder(_root);
        Prefs::Reload();
        Log::SetConsoleLevel(LogLevel::Exception);
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }

    // Empties the data folder (kept-aside copies of damaged files included) and forgets the
    // preferences read from it.
    void Clear() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(_root, ec)) std::filesystem::remove_all(entry, ec);
        Prefs::Reload();
    }

    // Writes the input as the file at a path relative to the data folder, making its folders.
    void Write(const std::string& relativePath, const uint8_t* data, size_t size) const {
        std::string path = Files::Join(_root, relativePath);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        Files::WriteText(path, std::string_view(reinterpret_cast<const char*>(data), size));
    }

    const std::string& root() const { return _root; }

private:
    std::string _root;
};

// A packaged data folder beside the sandbox: links to every real record, so names resolve as in
// the game, and a folder "Fuzzed" for records of the program's own. It replaces the packaged root
// until the program ends.
class PackagedFolder {
public:
    explicit PackagedFolder(const Sandbox& sandbox) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path real = Assets::Root();
        fs::path box = sandbox.root();
        _root = (box.parent_path() / (box.filename().string() + "-data")).string();
        fs::create_directories(fs::path(_root) / "Fuzzed", ec);
        for (const auto& entry : fs::directory_iterator(real, ec))
            fs::create_symlink(entry.path(), fs::path(_root) / entry.path().filename(), ec);
        Assets::SetRoot(_root);
    }
    ~PackagedFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_root, ec);
    }

private:
    std::string _root;
};

}  // namespace vask::fuzz

#define VASK_FUZZ_SETUP extern "C" int LLVMFuzzerInitialize(int*, char***)
#define VASK_FUZZ_INPUT extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
