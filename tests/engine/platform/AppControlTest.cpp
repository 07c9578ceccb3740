// App control (web pages, quit, relaunch), full paths and the wall clock's ISO 8601 form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "engine/platform/AppControl.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

// Covers asking the app to quit, opening web pages, relaunching, path clean-up and ISO 8601 times.
// Quitting takes two steps: Quit records the request, and EndRun later delivers the callbacks, so
// the frame in progress can finish first. The headless flag is set through a static call and would
// carry over into later tests, so TearDown switches it off before the base fixture cleans up.
class AppControlTest : public EngineTest {
protected:
    void TearDown() override {
        AppControl::SetHeadless(false);
        EngineTest::TearDown();
    }
};

class QuitCounter : public Component {
public:
    int quits = 0;
    void OnApplicationQuit() override { ++quits; }
};

TEST_F(AppControlTest, EachQuitCallbackRunsOnceHoweverManyQuitsAreAsked) {
    auto* a = GameObject::Create("a")->AddComponent<QuitCounter>();
    auto* b = GameObject::Create("b")->AddComponent<QuitCounter>();
    Frames(1);
    AppControl::Quit();
    AppControl::Quit();
    EXPECT_TRUE(AppControl::QuitRequested());
    EXPECT_EQ(a->quits, 0);  // the frame ends first
    EXPECT_TRUE(AppControl::EndRun());
    EXPECT_FALSE(AppControl::EndRun());  // the script's end and the window closing as well
    EXPECT_EQ(a->quits, 1);
    EXPECT_EQ(b->quits, 1);
    Engine::Reset();
    EXPECT_FALSE(AppControl::QuitRequested());  // the next run starts afresh
}

TEST_F(AppControlTest, HeadlessWebPagesAreOnlyLoggedAndOtherSchemesAreRefused) {
    AppControl::SetHeadless(true);
    LogCapture log;
    EXPECT_TRUE(AppControl::OpenUrl("https://example.org/policy"));
    EXPECT_TRUE(log.Contains("open-url https://example.org/policy", LogLevel::Info));
    EXPECT_FALSE(AppControl::OpenUrl("file:///etc/passwd"));
    // A web address further along does not help: the string has to begin with an accepted scheme.
    EXPECT_FALSE(AppControl::OpenUrl("-x https://example.org"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_FALSE(AppControl::Relaunch());
    // In headless mode a relaunch is declined with an Info line, not a warning.
    EXPECT_EQ(log.Lines().back().level, LogLevel::Info);
}

TEST_F(AppControlTest, FullPathsAreAbsoluteNormalisedAndTrimmed) {
    std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::string path, full;
    };
    // "a/../b/" is relative, so the working folder goes in front, "a/.." cancels out and the end
    // slash is dropped. A trailing backslash is trimmed too, the root keeps its slash, and
    // climbing above the root stays there.
    const Case cases[] = {
        {"a/../b/", cwd + "/b"},
        {"/x/y/./z//", "/x/y/z"},
        {"/x/y\\", "/x/y"},
        {"/x/y/\\/", "/x/y"},
        {"/", "/"},
        {"/x/../..", "/"},
        {data.path() + "/", Files::FullPath(data.path())},
        {data.path() + "/worlds/../", Files::FullPath(data.path())},
    };
    for (const Case& c : cases) EXPECT_EQ(Files::FullPath(c.path), c.full) << c.path;
    EXPECT_EQ(Files::FullPath(data.path()).back(), data.path().back());
}

TEST_F(AppControlTest, Iso8601TimesReadAndWriteTheWallClocksTicks) {
    EXPECT_EQ(WallClock::ParseIso8601("1970-01-01T00:00:00Z"), WallClock::UnixEpochTicks);
    // Zero is a valid time, so success is told by the optional and not by its value.
    EXPECT_EQ(WallClock::ParseIso8601("0001-01-01T00:00:00Z"), 0);
    auto leap = WallClock::ParseIso8601("2028-02-29T23:59:59.25Z");
    ASSERT_TRUE(leap);
    EXPECT_EQ(WallClock::FormatIso8601(*leap), "2028-02-29T23:59:59.250Z");
    EXPECT_EQ(*WallClock::ParseIso8601("2030-01-02T00:00:00Z") - *WallClock::ParseIso8601("2030-01-01T00:00:00Z"),
              86400 * WallClock::TicksPerSecond);
    // In order: no Z, a space for the T, 29 February in a common year, month 13, hour 24, a dot
    // without digits, trailing text, nothing, and no date.
    for (const char* bad : {"2030-01-01T00:00:00", "2030-01-01 00:00:00Z", "2027-02-29T00:00:00Z", "2030-13-01T00:00:00Z",
                            "2030-01-01T24:00:00Z", "2030-01-01T00:00:00.Z", "2030-01-01T00:00:00Zx", "", "soon"})
        EXPECT_FALSE(WallClock::ParseIso8601(bad)) << bad;
}

}  // namespace
}  // namespace vask::test
