// A private data folder, removed afterwards: for tests and benchmarks alike (no test framework here).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"

namespace vask::test {

// A data folder of the run's own (ctest runs tests in parallel processes); the previous folder and
// its preferences come back when it goes.
class TempDataFolder {
public:
    TempDataFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "vask-test-XXXXXX").string();
        char* made = ::mkdtemp(templ.data());
        _path = made ? made : templ;
        _previous = Files::DataFolder();
        Files::SetDataFolder(_path);
        Prefs::Reload();
    }
    ~TempDataFolder() {
        Files::SetDataFolder(_previous);
        Prefs::Reload();
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;
    const std::string& path() const { return _path; }
    std::string File(const std::string& relative) const { return Files::Join(_path, relative); }

private:
    std::string _path, _previous;
};

}  // namespace vask::test
