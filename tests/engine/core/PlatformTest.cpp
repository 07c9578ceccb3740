// Atomic writes, the preference store, records and pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Log.h"

namespace vask {
namespace {

using test::TempDataFolder;

TEST(FilesTest, WritesAreWholeAndAFailedWriteLeavesTheOldFile) {
    TempDataFolder data;
    std::string path = data.File("worlds/default/save.json");
    ASSERT_TRUE(Files::WriteText(path, "first"));  // creates the folders
    EXPECT_EQ(*Files::ReadText(path), "first");
    ASSERT_TRUE(Files::WriteText(path, "second"));
    EXPECT_EQ(*Files::ReadText(path), "second");
    EXPECT_FALSE(Files::Exists(path + ".tmp"));

    // A folder where the temporary file would go makes the write fail; the save stays whole.
    std::filesystem::create_directories(path + ".tmp");
    LogCapture capture;
    EXPECT_FALSE(Files::WriteText(path, "third"));
    EXPECT_EQ(*Files::ReadText(path), "second");
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
}

TEST(FilesTest, JoinAndMissingFiles) {
    EXPECT_EQ(Files::Join("a/", "/b"), "a/b");
    EXPECT_EQ(Files::Join("a", "b", "c.json"), "a/b/c.json");
    EXPECT_EQ(Files::Join("", "b"), "b");
    EXPECT_FALSE(Files::ReadText("/nonexistent/x").has_value());
    EXPECT_FALSE(Files::Delete("/nonexistent/x"));
}

TEST(FilesTest, UnwritableDataFolderIsReportedOnceAndSavesFailSafely) {
    TempDataFolder data;
    // A data folder below a plain file cannot be made, even by root.
    ASSERT_TRUE(Files::WriteText(data.File("blocker"), "x"));
    std::string previous = Files::DataFolder();
    Files::SetDataFolder(data.File("blocker/vask"));
    Prefs::Reload();
    LogCapture capture;
    EXPECT_FALSE(Files::CheckDataFolderWritable());
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    Prefs::SetInt("a", 1);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(*Files::ReadText(data.File("blocker")), "x");
    Files::SetDataFolder(previous);
}

TEST(PrefsTest, ValuesSurviveASaveAndReload) {
    TempDataFolder data;
    EXPECT_EQ(Prefs::GetInt("FirstLaunch", 1), 1);
    Prefs::SetInt("FirstLaunch", 0);
    Prefs::SetFloat("Settings.MusicVolume", 0.25f);
    Prefs::SetString("selected_locale", "de");
    Prefs::SetInt("gone", 5);
    Prefs::DeleteKey("gone");
    ASSERT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("FirstLaunch", 1), 0);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("Settings.MusicVolume", 1), 0.25f);
    EXPECT_EQ(Prefs::GetString("selected_locale"), "de");
    EXPECT_FALSE(Prefs::HasKey("gone"));
    EXPECT_EQ(Prefs::GetInt("selected_locale", 7), 7);  // wrong type reads as the default
}

TEST(PrefsTest, UnsavedValuesAreLostAndACorruptFileIsKeptAside) {
    TempDataFolder data;
    Prefs::SetInt("a", 1);
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("a"));

    ASSERT_TRUE(Files::WriteText(data.File(Prefs::FileName), "{not json"));
    Prefs::Reload();
    LogCapture capture;
    EXPECT_EQ(Prefs::GetInt("a", 3), 3);
    EXPECT_TRUE(capture.Contains("unreadable", LogLevel::Error));
    EXPECT_EQ(*Files::ReadText(data.File("prefs.json.corrupt")), "{not json");
    Prefs::SetInt("a", 4);
    ASSERT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("a"), 4);
}

struct Inner {
    int level = 1;
    std::vector<int> slots{-1, -1};
};
VASK_RECORD(Inner, level, slots)

struct Sample {
    std::string id = "none";
    int64_t coins = 5;
    float rate = 0.5f;
    Inner inner;
    std::map<std::string, int> counts;
    Color tint = Color::White();
};
VASK_RECORD(Sample, id, coins, rate, inner, counts, tint)

TEST(RecordTest, MappingKeepsOrderDefaultsAndExact64BitIntegers) {
    Sample s;
    s.id = "main.ctr_beliza";
    s.coins = 9'007'199'254'740'993LL;  // not representable as a double
    s.counts = {{"b", 2}, {"a", 1}};
    std::string text = WriteRecord(s, -1);
    EXPECT_EQ(text.find("\"id\""), 1u);  // declaration order
    EXPECT_LT(text.find("\"coins\""), text.find("\"rate\""));
    auto back = ParseRecord<Sample>(text, "sample");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->coins, 9'007'199'254'740'993LL);
    EXPECT_EQ(back->counts, s.counts);

    // Missing members keep construction defaults, unknown ones are ignored, wrong types warn.
    LogCapture capture;
    auto partial = ParseRecord<Sample>(R"({"id":"x","unknown":3,"rate":"fast","inner":{"level":4}})", "partial");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->id, "x");
    EXPECT_EQ(partial->coins, 5);
    EXPECT_FLOAT_EQ(partial->rate, 0.5f);
    EXPECT_EQ(partial->inner.level, 4);
    EXPECT_EQ(partial->inner.slots, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(capture.Contains("rate", LogLevel::Warning));
}

TEST(RecordTest, BadTextAndMissingRecordsFailCleanly) {
    LogCapture capture;
    EXPECT_FALSE(ParseRecord<Sample>("", "empty"));
    EXPECT_FALSE(ParseRecord<Sample>("[1,2]", "array"));
    EXPECT_FALSE(Assets::LoadRecord<Sample>("No/Such/Record"));
    EXPECT_TRUE(capture.Contains("\"No/Such/Record\" not found", LogLevel::Error));
    EXPECT_FALSE(Assets::LoadPicture("No/Such/Picture"));
}

TEST(RecordTest, PicturesRoundTripBottomRowFirst) {
    TempDataFolder data;
    Picture p;
    p.width = 2;
    p.height = 2;
    p.pixels = {1, 2, 3, 4, 5, 6, 7, 8, /* top row: */ 9, 10, 11, 12, 13, 14, 15, 16};
    std::string path = data.File("GeneratedTextures/p.png");
    ASSERT_TRUE(Assets::SavePicturePng(p, path));
    auto back = Assets::LoadPictureFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, p.pixels);
    EXPECT_EQ(back->At(0, 1), 0x0C0B0A09u);

    ASSERT_TRUE(Files::WriteText(data.File("bad.png"), "not a png"));
    LogCapture capture;
    EXPECT_FALSE(Assets::LoadPictureFile(data.File("bad.png")));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
}

TEST(CommandLineTest, OptionsAndErrors) {
    std::string error;
    auto cl = CommandLine::Parse({"--headless", "--frames", "300", "--data-dir", "D", "--screenshot", "s.png"}, error);
    ASSERT_TRUE(cl);
    EXPECT_TRUE(cl->headless);
    EXPECT_EQ(cl->frames, 300);
    EXPECT_EQ(cl->dataDir, "D");
    EXPECT_EQ(cl->screenshot, "s.png");
    for (std::vector<std::string> bad : {std::vector<std::string>{"--frames"}, {"--frames", "x"}, {"--frames", "-1"}, {"--bogus"}}) {
        EXPECT_FALSE(CommandLine::Parse(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace vask
