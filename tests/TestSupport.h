// Shared fixtures: a fresh engine per test and a private data folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

namespace vask::test {

// A data folder of the test's own (ctest runs tests in parallel processes).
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
    const std::string& path() const { return _path; }
    std::string File(const std::string& relative) const { return Files::Join(_path, relative); }

private:
    std::string _path, _previous;
};

// Every test starts with an empty scene graph, clocks at zero and the wall clock pinned.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        WallClock::Set(638'000'000'000'000'000LL);  // a fixed day in 2022
    }
    void TearDown() override {
        Engine::Reset();
        WallClock::UseSystemClock();
    }
    static void Frames(int n, float dt = 1.0f / 60.0f) { Engine::StepFrames(n, dt); }

    TempDataFolder data;
};

}  // namespace vask::test
