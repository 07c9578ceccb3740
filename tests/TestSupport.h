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
#include "TempDataFolder.h"

namespace vask::test {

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
