// Atomic writes, the preference store, records and pictures.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <limits>

#include "TestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlatformEvents.h"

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
    EXPECT_EQ(Files::ListFiles(data.File("worlds/default")), std::vector<std::string>{"save.json"});

    // The disk filling up mid-write (here: a file size limit) fails the write; the save stays whole.
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = before;
    tiny.rlim_cur = 3;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    LogCapture capture;
    bool written = Files::WriteText(path, "third, longer than the limit");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(*Files::ReadText(path), "second");
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_EQ(Files::ListFiles(data.File("worlds/default")), std::vector<std::string>{"save.json"});
}

// A save of what the file already holds is not written again (no flush, no rename: the same
// inode stays); any other bytes, even of the same length, are.
TEST(FilesTest, AWriteOfTheSameBytesLeavesTheFileAsItIs) {
    TempDataFolder data;
    std::string path = data.File("save.json");
    auto inode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    ASSERT_TRUE(Files::WriteText(path, "same"));
    ino_t first = inode();
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(Files::WriteText(path, "same"));
    EXPECT_EQ(inode(), first);
    ASSERT_TRUE(Files::WriteText(path, "sane"));
    EXPECT_NE(inode(), first);
    EXPECT_EQ(*Files::ReadText(path), "sane");
    ASSERT_TRUE(Files::WriteText(path, ""));
    EXPECT_EQ(*Files::ReadText(path), "");
    EXPECT_EQ(Files::ListFiles(data.File("")), std::vector<std::string>{"save.json"});
}

// A rename lasts through a power cut once its folder is synced: after each write on its own, once
// per folder for a whole save pass, and for a new folder also the folder holding it.
TEST(FilesTest, FoldersAreSyncedAfterEachWriteOrOnceAtTheEndOfASavePass) {
    TempDataFolder data;
    ASSERT_TRUE(Files::WriteText(data.File("a.json"), "1"));
    uint64_t before = Files::FolderSyncCount();
    ASSERT_TRUE(Files::WriteText(data.File("a.json"), "2"));
    EXPECT_EQ(Files::FolderSyncCount(), before + 1);
    ASSERT_TRUE(Files::WriteText(data.File("worlds/default/b.json"), "1"));  // and "worlds", "worlds/default"
    EXPECT_EQ(Files::FolderSyncCount(), before + 4);

    before = Files::FolderSyncCount();
    {
        Files::SavePass pass;
        {
            Files::SavePass inner;  // passes nest: the outermost one syncs
            for (int i = 0; i < 5; ++i) {
                ASSERT_TRUE(Files::WriteText(data.File("a.json"), std::to_string(i)));
                ASSERT_TRUE(Files::WriteText(data.File("worlds/default/b.json"), std::to_string(i)));
            }
            ASSERT_TRUE(Files::WriteText(data.File("worlds/europe/c.json"), "1"));
            ASSERT_TRUE(Files::MoveAside(data.File("a.json")));
        }
        EXPECT_EQ(Files::FolderSyncCount(), before);
    }
    // The root, "worlds" (which gained "europe"), "worlds/default" and "worlds/europe".
    EXPECT_EQ(Files::FolderSyncCount(), before + 4);
    EXPECT_EQ(*Files::ReadText(data.File("a.json.corrupt")), "4");
    before = Files::FolderSyncCount();
    ASSERT_TRUE(Files::CreateFolder(data.File("worlds/north")));
    EXPECT_EQ(Files::FolderSyncCount(), before + 1);
}

// Two saves of one file may overlap (two copies of the game on one data folder): neither may
// take over or truncate the other's temporary file.
TEST(FilesTest, AnotherWritersTemporaryFileIsLeftAlone) {
    TempDataFolder data;
    std::string path = data.File("save.json");
    ASSERT_TRUE(Files::WriteText(path + ".tmp", "the other writer's half"));
    ASSERT_TRUE(Files::WriteText(path, "mine"));
    EXPECT_EQ(*Files::ReadText(path), "mine");
    EXPECT_EQ(*Files::ReadText(path + ".tmp"), "the other writer's half");
}

TEST(FilesTest, KeptCopiesAreNumberedAndNeverReplaced) {
    TempDataFolder data;
    std::string path = data.File("save.json");
    const char* versions[] = {"first", "second", "third"};
    for (const char* text : versions) {
        ASSERT_TRUE(Files::WriteText(path, text));
        EXPECT_TRUE(Files::MoveAside(path));
    }
    EXPECT_EQ(Files::ReadText(path + ".corrupt"), std::string("first"));
    EXPECT_EQ(Files::ReadText(path + ".corrupt.2"), std::string("second"));
    EXPECT_EQ(Files::ReadText(path + ".corrupt.3"), std::string("third"));

    // A copy of a file a kept copy already holds makes no new one; new text gets the next number.
    ASSERT_TRUE(Files::WriteText(path, "second"));
    EXPECT_EQ(Files::CopyAside(path), path + ".corrupt.2");
    ASSERT_TRUE(Files::WriteText(path, "fourth"));
    EXPECT_EQ(Files::CopyAside(path), path + ".corrupt.4");
    EXPECT_EQ(Files::ReadText(path), std::string("fourth"));
    EXPECT_EQ(Files::ListFiles(data.path()).size(), 5u);
}

TEST(FilesTest, OnlyTemporaryFilesOfGoneWritersAreRemoved) {
    TempDataFolder data;
    // The process that started the tests plays another running copy of the game.
    const std::string other = std::to_string(::getppid());
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {"worlds/default/garrisons.json.4999999-3.tmp", true},  // no process has that id
        {"timers.json.4999998-12.tmp", true},
        {"prefs.json." + other + "-1.tmp", false},  // a running writer's
        {"notes.tmp", false},                      // not of the game's naming
        {"settlements.json.tmp", false},
        {"settlements.json.12-x.tmp", false},
        {"settlements.json.corrupt", false},
    };
    for (const Case& c : cases) ASSERT_TRUE(Files::WriteText(data.File(c.name), "half"));
    int removed = Files::RemoveStaleTemporaryFiles(data.path());
    EXPECT_EQ(removed, 2);
    for (const Case& c : cases) EXPECT_EQ(Files::Exists(data.File(c.name)), !c.removed) << c.name;
}

TEST(FilesTest, FoldersWhereFilesShouldBeFailCleanly) {
    TempDataFolder data;
    std::filesystem::create_directories(data.File("save.json/inner"));
    ASSERT_TRUE(Files::WriteText(data.File("plain"), "x"));
    LogCapture capture;
    EXPECT_FALSE(Files::WriteText(data.File("save.json"), "text"));    // a folder in place of the file
    EXPECT_FALSE(Files::WriteText(data.File("plain/save.json"), "text"));  // a file in place of the folder
    EXPECT_EQ(capture.Count(LogLevel::Error), 2);
    EXPECT_TRUE(Files::DirectoryExists(data.File("save.json/inner")));
    EXPECT_EQ(Files::ListFiles(data.path()), std::vector<std::string>{"plain"});
    EXPECT_FALSE(Files::ReadText(data.File("save.json")).has_value());  // a folder reads as no file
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

TEST(PrefsTest, FloatsAreWrittenAsTheirShortestDecimalAndReadBackExactly) {
    TempDataFolder data;
    const std::pair<float, const char*> cases[] = {
        {0.37f, "0.37"}, {0.1f, "0.1"}, {1.0f, "1.0"}, {0.0f, "0.0"}, {1e-7f, "1e-07"}, {-2.5f, "-2.5"}};
    for (auto [value, text] : cases) {
        Prefs::DeleteAll();
        Prefs::SetFloat("v", value);
        ASSERT_TRUE(Prefs::Save());
        EXPECT_EQ(Files::ReadText(data.File(Prefs::FileName)), std::string("{\"v\":") + text + "}") << text;
        Prefs::Reload();
        EXPECT_EQ(Prefs::GetFloat("v", 9), value) << text;  // the very same float
    }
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

TEST(PrefsTest, OnlyNumbersAndTextsAreKeptAndTheFileStaysCompact) {
    TempDataFolder data;
    const std::string original =
        R"({"FirstLaunch":0,"Settings.MusicVolume":0.25,"selected_locale":"de","Vask_EnergyProfileSeeded":1,)"
        R"("nested":{"a":[1,2]},"list":[1],"flag":true,"nothing":null})";
    ASSERT_TRUE(Files::WriteText(data.File(Prefs::FileName), original));
    Prefs::Reload();
    LogCapture capture;
    EXPECT_EQ(Prefs::GetInt("FirstLaunch", 1), 0);
    for (const char* key : {"nested", "list", "flag", "nothing"}) {
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
        EXPECT_TRUE(capture.Contains(std::string("\"") + key + "\"", LogLevel::Warning)) << key;
    }
    // The file as the player had it is kept before the first save rewrites it.
    EXPECT_EQ(Files::ReadText(data.File("prefs.json.corrupt")), original);
    ASSERT_TRUE(Prefs::Save());
    const std::string compact = R"({"FirstLaunch":0,"Settings.MusicVolume":0.25,"selected_locale":"de",)"
                                R"("Vask_EnergyProfileSeeded":1})";
    EXPECT_EQ(Files::ReadText(data.File(Prefs::FileName)), compact);

    // Saved start after start, the file stays as it is.
    for (int start = 0; start < 3; ++start) {
        Prefs::Reload();
        Prefs::SetInt("FirstLaunch", 0);
        ASSERT_TRUE(Prefs::Save());
    }
    EXPECT_EQ(Files::ReadText(data.File(Prefs::FileName)), compact);
    EXPECT_FALSE(Files::Exists(data.File("prefs.json.corrupt.2")));  // nothing more to keep
}

TEST(PrefsTest, PreferencesNestedDeeperThanAnySaveAreRefusedAndKept) {
    TempDataFolder data;
    const std::string deep = R"({"FirstLaunch":0,"deep":)" + std::string(70000, '[') + std::string(70000, ']') + "}";
    ASSERT_TRUE(Files::WriteText(data.File(Prefs::FileName), deep));
    Prefs::Reload();
    LogCapture capture;
    EXPECT_EQ(Prefs::GetInt("FirstLaunch", 1), 1);
    EXPECT_TRUE(capture.Contains("deeper", LogLevel::Error));
    ASSERT_TRUE(Prefs::Save());
    EXPECT_EQ(Files::ReadText(data.File("prefs.json.corrupt")), deep);
}

TEST(PrefsTest, StringsThatAreNotUtf8AndOutOfRangeNumbersAreSafe) {
    TempDataFolder data;
    Prefs::SetString("name", "Bad\xff name");  // e.g. a name cut in the middle of a character
    bool saved = false;
    EXPECT_NO_THROW(saved = Prefs::Save());
    EXPECT_TRUE(saved);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetString("name").substr(0, 3), "Bad");

    // A hand-edited file with numbers an int cannot hold reads them as the default.
    ASSERT_TRUE(Files::WriteText(data.File(Prefs::FileName),
                                 R"({"big": 10000000000, "low": -10000000000, "huge": 18446744073709551615, "ok": -7})"));
    Prefs::Reload();
    for (const char* key : {"big", "low", "huge"}) EXPECT_EQ(Prefs::GetInt(key, 3), 3) << key;
    EXPECT_EQ(Prefs::GetInt("ok", 3), -7);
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

// Members the data leaves out of a nested record keep the values the outer record gave them.
struct Holder {
    Inner inner{7, {1, 2, 3}};
    Vector2 at{3, 4};
    Color tint{0.5f, 0.5f, 0.5f, 0.25f};
};
VASK_RECORD(Holder, inner, at, tint)

TEST(RecordTest, NestedMembersKeepTheOuterDefaults) {
    auto h = ParseRecord<Holder>(R"({"inner": {"slots": [9]}, "at": {"x": 1}, "tint": {"r": 1}})", "holder");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->inner.level, 7);
    EXPECT_EQ(h->inner.slots, std::vector<int>{9});
    EXPECT_EQ(h->at, (Vector2{1, 4}));
    EXPECT_EQ(h->tint, (Color{1, 0.5f, 0.5f, 0.25f}));

    LogCapture capture;
    auto wrong = ParseRecord<Holder>(R"({"inner": 5})", "holder");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->inner.level, 7);
    EXPECT_TRUE(capture.Contains("Inner should be a JSON object", LogLevel::Warning));
}

enum class Kind : int { One = 1, Two = 2 };

struct Numbers {
    int small = 1;
    int64_t big = 2;
    uint32_t count = 3;
    float rate = 4;
    Kind kind = Kind::One;
    std::vector<int> slots{-1, -1};
};
VASK_RECORD(Numbers, small, big, count, rate, kind, slots)

TEST(RecordTest, NumbersThatDoNotFitTheirMemberKeepTheDefaultAndWarn) {
    struct Case {
        const char* json;
        const char* member;
    };
    const Case bad[] = {
        {R"({"small": 1099511627776})", "small"},      // 2^40 into an int
        {R"({"small": -2147483649})", "small"},
        {R"({"small": true})", "small"},               // a flag is not a number
        {R"({"big": 9223372036854775808})", "big"},    // 2^63 into an int64
        {R"({"big": 1e300})", "big"},
        {R"({"count": -1})", "count"},
        {R"({"count": 4294967296})", "count"},
        {R"({"rate": false})", "rate"},
        {R"({"rate": 1e300})", "rate"},                // beyond a float
        {R"({"rate": 1e39})", "rate"},
        {R"({"rate": -3.41e38})", "rate"},
        {R"({"small": 1.5})", "small"},                // a fraction where a whole number belongs
        {R"({"big": 1.5})", "big"},
        {R"({"count": 0.25})", "count"},
        {R"({"kind": 4294967298})", "kind"},           // 2^32 + 2 would wrap round to Two
        {R"({"kind": "Two"})", "kind"},
        {R"({"slots": [0, 4294967296]})", "slots"},    // one slot that does not fit keeps the list
        {R"({"slots": [0, 1.5]})", "slots"},
        {R"({"slots": 3})", "slots"},
    };
    for (const Case& k : bad) {
        SCOPED_TRACE(k.json);
        LogCapture capture;
        record_detail::MisfitScope misfits;
        auto n = ParseRecord<Numbers>(k.json, "numbers");
        ASSERT_TRUE(n);
        EXPECT_EQ(n->small, 1);
        EXPECT_EQ(n->big, 2);
        EXPECT_EQ(n->count, 3u);
        EXPECT_EQ(n->rate, 4);
        EXPECT_EQ(n->kind, Kind::One);
        EXPECT_EQ(n->slots, (std::vector<int>{-1, -1}));
        EXPECT_TRUE(capture.Contains(k.member, LogLevel::Warning));
        EXPECT_EQ(misfits.Count(), 1);  // the loader learns the file did not load whole
    }
    record_detail::MisfitScope misfits;
    auto edges = ParseRecord<Numbers>(
        R"({"small": -2147483648, "big": 9223372036854775807, "count": 4294967295, "rate": -3.4028235e38, "kind": 2,
            "slots": [3.0, -1]})",
        "numbers");
    EXPECT_EQ(misfits.Count(), 0);
    ASSERT_TRUE(edges);
    EXPECT_EQ(edges->small, std::numeric_limits<int>::min());
    EXPECT_EQ(edges->big, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(edges->count, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(edges->rate, std::numeric_limits<float>::lowest());  // the largest float, as written short
    EXPECT_EQ(edges->kind, Kind::Two);
    EXPECT_EQ(edges->slots, (std::vector<int>{3, -1}));  // a whole number written with a point fits
}

TEST(RecordTest, WritingTextThatIsNotUtf8DoesNotThrow) {
    Sample s;
    s.id = "cut\xe2\x82";  // a character cut short
    std::string text;
    EXPECT_NO_THROW(text = WriteRecord(s));
    auto back = ParseRecord<Sample>(text, "sample");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id.substr(0, 3), "cut");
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
    ASSERT_TRUE(Files::WriteText(path + ".png.tmp", "another save's half"));  // left alone
    ASSERT_TRUE(Assets::SavePicturePng(p, path));
    EXPECT_EQ(Files::ListFiles(data.File("GeneratedTextures")), (std::vector<std::string>{"p.png", "p.png.png.tmp"}));
    EXPECT_EQ(*Files::ReadText(path + ".png.tmp"), "another save's half");
    auto back = Assets::LoadPictureFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, p.pixels);
    EXPECT_EQ(back->At(0, 1), 0x0C0B0A09u);

    ASSERT_TRUE(Files::WriteText(data.File("bad.png"), "not a png"));
    LogCapture capture;
    EXPECT_FALSE(Assets::LoadPictureFile(data.File("bad.png")));
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
}

// Pictures with no pixels, or more than any texture could hold, are refused before they are used.
TEST(RecordTest, EmptyAndOversizedPicturesAreRefused) {
    TempDataFolder data;
    // Uncompressed true-colour image files with zero width or height, behind a .png name.
    auto writeEmpty = [&](const std::string& name, uint8_t w, uint8_t h) {
        std::vector<uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, h, 0, 32, 8};
        EXPECT_TRUE(Files::WriteBytes(data.File(name), header));
    };
    writeEmpty("no-width.png", 0, 4);
    writeEmpty("no-height.png", 4, 0);
    Picture wide;
    wide.width = 16385;
    wide.height = 1;
    wide.pixels.assign(static_cast<size_t>(wide.width) * 4, 255);
    ASSERT_TRUE(Assets::SavePicturePng(wide, data.File("too-wide.png")));
    for (const char* name : {"no-width.png", "no-height.png", "too-wide.png"}) {
        SCOPED_TRACE(name);
        LogCapture capture;
        EXPECT_FALSE(Assets::LoadPictureFile(data.File(name)));
        EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    }
}

// Listeners that come and go while an event is handed out: the others still hear it exactly once.
TEST(PlatformEventsTest, ListenersAddedOrRemovedDuringDispatch) {
    std::vector<std::string> heard;
    int first = 0, added = 0;
    first = PlatformEvents::AddListener([&, tag = std::string("first, with a long enough capture")](const SDL_Event&) {
        heard.push_back("first");
        PlatformEvents::RemoveListener(first);
        added = PlatformEvents::AddListener([&](const SDL_Event&) { heard.push_back("added"); });
        heard.push_back(tag.substr(0, 5));
    });
    int second = PlatformEvents::AddListener([&](const SDL_Event&) { heard.push_back("second"); });
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    PlatformEvents::Dispatch(e);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "first", "second"}));
    heard.clear();
    PlatformEvents::Dispatch(e);
    EXPECT_EQ(heard, (std::vector<std::string>{"second", "added"}));
    PlatformEvents::RemoveListener(second);
    PlatformEvents::RemoveListener(added);
}

TEST(CommandLineTest, OptionsAndErrors) {
    std::string error;
    auto cl = CommandLine::Parse({"--headless", "--frames", "300", "--data-dir", "D", "--screenshot", "s.png"}, error);
    ASSERT_TRUE(cl);
    EXPECT_TRUE(cl->headless);
    EXPECT_EQ(cl->frames, 300);
    EXPECT_EQ(cl->dataDir, "D");
    EXPECT_EQ(cl->screenshot, "s.png");
    EXPECT_EQ(cl->windowWidth, 1280);
    EXPECT_EQ(cl->windowHeight, 720);
    cl = CommandLine::Parse({"--window", "1920x1080"}, error);
    ASSERT_TRUE(cl) << error;
    EXPECT_EQ(cl->windowWidth, 1920);
    EXPECT_EQ(cl->windowHeight, 1080);
    EXPECT_EQ(CommandLine::Parse({"--open", "diplomacy:Sands"}, error)->open, "diplomacy:Sands");
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--frames"}, {"--open"}, {"--frames", "x"}, {"--frames", "-1"}, {"--bogus"}, {"--window"},
          {"--window", "1920"}, {"--window", "1920x"}, {"--window", "x1080"}, {"--window", "1920x1080x2"},
          {"--window", "100x100"}, {"--window", "99999x1080"}}) {
        EXPECT_FALSE(CommandLine::Parse(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace vask
