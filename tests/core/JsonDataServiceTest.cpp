// The save store: the path rule, the JSON form, the skip while data is cleared, and what happens to
// blank, malformed and misshapen files.
#include <gtest/gtest.h>

#include <map>

#include "CoreTestSupport.h"
#include "core/JsonDataService.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"

namespace vask::test {
namespace {

// Exercises the save store on real files in the fixture's data folder: how a path is resolved,
// what text a save writes, and what a load reports for content that is missing, unreadable or only
// partly usable. The two sample records stand for a save with a nested list and a table. A load
// gives a value or nothing, plus a status, and a file that cannot be used in full leaves a
// numbered copy of its original text. Several tests use one file name repeatedly, so their steps
// and the expected copy numbers depend on order.
struct SampleStack {
    int unitCount = 1;
    int unitClass = 0;
};
VASK_RECORD(SampleStack, unitCount, unitClass)

struct SampleSave {
    int version = 5;
    int64_t endsAtUtcTicks = 0;
    // The default is not empty, so a member absent from the file can be told from one that was
    // read as empty text.
    std::string name = "default name";
    std::vector<SampleStack> stacks;
    std::map<std::string, int> counts;
};
VASK_RECORD(SampleSave, version, endsAtUtcTicks, name, stacks, counts)

class JsonDataServiceTest : public CoreTest {
protected:
    JsonDataService store;
    // Joins the path by hand instead of calling GetCombinedPath, so checks on disk do not lean on
    // the rule being tested.
    std::string Data(const std::string& relative) const { return data.path() + "/" + relative; }
};

// Absolute paths come back unchanged, and others are placed under the data folder without their
// leading separators. A single leading slash is ambiguous: "/timers.json" has no further folder
// and counts as relative, while "/worlds/default/x.json" has one and counts as absolute. Saves
// that use a slash-led name with a folder would therefore land outside the data folder.
TEST_F(JsonDataServiceTest, PathRuleTable) {
    const std::string d = data.path();
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain file at the root", "timers.json", d + "/timers.json"},
        {"leading slash is dropped", "/currency_global_cache.json", d + "/currency_global_cache.json"},
        {"profile file", "/profile_seeded.json", d + "/profile_seeded.json"},
        {"shop restock", "/shop_last_refresh.json", d + "/shop_last_refresh.json"},
        {"offer progress", "/shop_offer_progress.json", d + "/shop_offer_progress.json"},
        {"world unlocks", "/world_unlocks.json", d + "/world_unlocks.json"},
        {"two leading backslashes are a network path", "\\\\x.json", "\\\\x.json"},
        {"one leading backslash is dropped", "\\x.json", d + "/x.json"},
        {"mixed leading slashes", "/\\/a.json", d + "/a.json"},
        {"per-world file", "worlds/default/garrisons.json", d + "/worlds/default/garrisons.json"},
        {"slash-led path with a folder is absolute", "/worlds/default/x.json", "/worlds/default/x.json"},
        {"drive form", "C:/saves/a.json", "C:/saves/a.json"},
        {"network form", "//server/share/a.json", "//server/share/a.json"},
        {"backslash network form", "\\\\server\\share\\a.json", "\\\\server\\share\\a.json"},
        {"already under the data folder", d + "/worlds/a.json", d + "/worlds/a.json"},
        {"the data folder itself with a trailing slash", d + "/", d + "/"},
        {"under the data folder with backslashes", d + "\\worlds\\a.json", d + "\\worlds\\a.json"},
        {"empty path", "", d},
    };
    for (const auto& c : cases) EXPECT_EQ(store.GetCombinedPath(c.input), c.expected) << c.name;
}

// A drive form needs a letter, a colon and a separator, so "C:x" and "1:/x" fail. The data
// folder's path with "x" appended passes because it is slash-led with folders, not because it lies
// under the data folder. A path made of separators alone is not absolute when they are mixed, as
// in the last case.
TEST_F(JsonDataServiceTest, AbsolutePathTests) {
    const std::string d = data.path();
    struct Case {
        std::string path;
        bool supported;
    } cases[] = {
        {"", false},           {"   ", false},         {"timers.json", false},   {"/timers.json", false},
        {"//a", true},         {"\\\\a", true},        {"/a/b", true},           {"\\a\\b", true},
        {"C:/x", true},        {"C:x", false},         {"1:/x", false},          {d, true},
        {d + "/", true},       {d + "\\x.json", true}, {d + "x/a.json", true},  {"/\\//", false},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonDataService::IsSupportedAbsolutePath(c.path), c.supported) << c.path;
}

TEST_F(JsonDataServiceTest, UnderDataFolderIsCaseSensitiveAndWhole) {
    std::string upper = data.path();
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_FALSE(JsonDataService::IsUnderPersistentDataPath(upper + "/a.json"));
    // This sibling folder begins with the same characters as the data folder, so a bare prefix
    // comparison would wrongly accept it. The match has to end at a separator.
    EXPECT_FALSE(JsonDataService::IsUnderPersistentDataPath(data.path() + "-other/a.json"));
    EXPECT_TRUE(JsonDataService::IsUnderPersistentDataPath(data.path() + "//"));
}

TEST_F(JsonDataServiceTest, RoundTripWritesOneLineInDeclarationOrder) {
    SampleSave save;
    // Doubles near this value are 128 apart, so a pass through one would turn the final 123 into
    // 128.
    save.endsAtUtcTicks = 638'000'000'000'000'123LL;  // beyond a double's exact range
    save.stacks = {{3, 2}};
    save.counts = {{"offer.a", 2}};
    ASSERT_TRUE(store.SaveData("worlds/europe/sample.json", save, false));  // creates the folder

    auto text = Files::ReadText(Data("worlds/europe/sample.json"));
    ASSERT_TRUE(text);
    // The whole text is compared, so added spaces, a trailing newline or a changed member order
    // fails here even if the file would still load.
    EXPECT_EQ(*text,
              R"({"version":5,"endsAtUtcTicks":638000000000000123,"name":"default name",)"
              R"("stacks":[{"unitCount":3,"unitClass":2}],"counts":{"offer.a":2}})");

    auto loaded = store.LoadData<SampleSave>("worlds/europe/sample.json", false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->endsAtUtcTicks, save.endsAtUtcTicks);
    EXPECT_EQ(loaded->stacks.at(0).unitCount, 3);
    EXPECT_EQ(loaded->counts.at("offer.a"), 2);
}

TEST_F(JsonDataServiceTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    // The file names just one member of the record, with a value other than its default of 5, so
    // the 3 below can only come from the file.
    ASSERT_TRUE(Files::WriteText(Data("s.json"), R"({"version":3,"extra":[1,2]})"));
    auto loaded = store.LoadData<SampleSave>("s.json", false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->version, 3);
    EXPECT_EQ(loaded->name, "default name");
}

TEST_F(JsonDataServiceTest, ClearingInProgressSkipsSavesButNotLoads) {
    // This save has to come before the flag is set, or there would be nothing to load further
    // down.
    ASSERT_TRUE(store.SaveData("kept.json", SampleSave{}, false));
    Prefs::SetInt("ClearDataInProgress", 1);
    LogCapture log;
    EXPECT_FALSE(store.SaveData("worlds/new/s.json", SampleSave{}, false));
    EXPECT_TRUE(log.Contains("Save skipped because data clearing is in progress.", LogLevel::Info));
    // A skipped save returns false just as a failed one may, so the log level is what tells the
    // two apart.
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // The skip must come before the folder is created, otherwise clearing data could leave new
    // empty folders behind.
    EXPECT_FALSE(Files::DirectoryExists(Data("worlds/new")));
    EXPECT_TRUE(store.LoadData<SampleSave>("kept.json", false).has_value());
    Prefs::SetInt("ClearDataInProgress", 0);
}

TEST_F(JsonDataServiceTest, MissingAndBlankFilesLoadAsNothingSilently) {
    ASSERT_TRUE(Files::WriteText(Data("blank.json"), "  \n\t\r\n "));
    LogCapture log;
    // Starts at a value that neither load should report, so the first check proves that the call
    // wrote the status.
    DataLoadStatus status = DataLoadStatus::Loaded;
    EXPECT_FALSE(store.LoadData<SampleSave>("missing.json", false, &status));
    EXPECT_EQ(status, DataLoadStatus::NoFile);
    EXPECT_FALSE(store.LoadData<SampleSave>("blank.json", false, &status));
    EXPECT_EQ(status, DataLoadStatus::NoFile);
    EXPECT_TRUE(log.Lines().empty());
    // A blank file counts as no file but stays in place, unlike an unreadable one, which is moved
    // aside.
    EXPECT_TRUE(Files::Exists(Data("blank.json")));
}

// The second case is valid JSON of the wrong shape, so parsing alone does not make a file
// readable. In the third the map is the whole file and its one entry does not fit, which gives
// Unreadable rather than an empty map.
TEST_F(JsonDataServiceTest, UnreadableFilesAreKeptAsideBeforeTheNextSave) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"malformed", "{"},
        {"a bare number", "42"},
        {"wrong member types for a map", R"({"a":"not a number"})"},
        {"an array where the map's object belongs", R"([["a",1]])"},
    };
    // The plain name is already taken, so the four cases must be kept under the numbers 2 to 5.
    ASSERT_TRUE(Files::WriteText(Data("counts.json.corrupt"), "older unreadable copy"));
    int number = 2;
    for (const auto& c : cases) {
        ASSERT_TRUE(Files::WriteText(Data("counts.json"), c.text));
        std::string keptAs = "counts.json.corrupt." + std::to_string(number++);
        LogCapture log;
        DataLoadStatus status = DataLoadStatus::Loaded;
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument.
        EXPECT_FALSE((store.LoadData<std::map<std::string, int>>("counts.json", false, &status))) << c.name;
        EXPECT_EQ(status, DataLoadStatus::Unreadable) << c.name;
        EXPECT_TRUE(log.Contains("Failed to load data due to: " + Data("counts.json") + ": ", LogLevel::Error)) << c.name;
        EXPECT_TRUE(log.Contains(keptAs, LogLevel::Warning)) << c.name;
        // The original name must be free again: the file was moved, not copied.
        EXPECT_FALSE(Files::Exists(Data("counts.json"))) << c.name;
        EXPECT_EQ(Files::ReadText(Data(keptAs)).value_or(""), c.text) << c.name;

        // The caller's next save then writes a fresh file and leaves the kept copies alone.
        ASSERT_TRUE(store.SaveData("counts.json", std::map<std::string, int>{{"b", 1}}, false));
        EXPECT_EQ(Files::ReadText(Data(keptAs)).value_or(""), c.text) << c.name;
    }
    // Earlier copies are never overwritten or deleted.
    EXPECT_EQ(Files::ReadText(Data("counts.json.corrupt")).value_or(""), "older unreadable copy");
}

TEST_F(JsonDataServiceTest, TextNestedDeeperThanAnySaveIsKeptAsideUnread) {
    // The brackets balance, so this is well-formed JSON and depth is the sole reason to refuse it.
    const std::string deep = R"({"version":5,"stacks":)" + std::string(66000, '[') + std::string(66000, ']') + "}";
    ASSERT_TRUE(Files::WriteText(Data("deep.json"), deep));
    LogCapture log;
    DataLoadStatus status = DataLoadStatus::Loaded;
    EXPECT_FALSE(store.LoadJson("deep.json", false, &status));
    EXPECT_EQ(status, DataLoadStatus::Unreadable);
    EXPECT_TRUE(log.Contains("deeper", LogLevel::Error));
    EXPECT_FALSE(Files::Exists(Data("deep.json")));
    EXPECT_EQ(Files::ReadText(Data("deep.json.corrupt")), deep);

    // As deep as a save may nest still reads.
    const std::string nested = std::string(20, '[') + std::string(20, ']');
    ASSERT_TRUE(Files::WriteText(Data("nested.json"), nested));
    EXPECT_TRUE(store.LoadJson("nested.json", false, &status));
    EXPECT_EQ(status, DataLoadStatus::Loaded);
}

// Here the record still loads, so the original stays under its name and a copy preserves what the
// next save would lose. The value 4294967301 cut to 32 bits would be 5, a believable version, so
// the misfit has to be found by range and not by looking at the result.
TEST_F(JsonDataServiceTest, AFileThatLoadsInPartIsCopiedBeforeItIsRewritten) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"a text where a number belongs", R"({"version":"five","name":"Ann"})"},
        {"a fraction in a whole number", R"({"endsAtUtcTicks":1.5,"name":"Ann"})"},
        {"2^32 + 5 in an int", R"({"version":4294967301,"name":"Ann"})"},
        {"2^32 + 5 in a table of ints", R"({"counts":{"a":1,"b":4294967301},"name":"Ann"})"},
        {"a stack that is no record", R"({"stacks":[7,{"unitCount":2}],"name":"Ann"})"},
        {"a stack member of the wrong type", R"({"stacks":[{"unitCount":"two"}],"name":"Ann"})"},
    };
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Files::WriteText(Data("save.json"), c.text));
        // The first copy has no number and the second gets 2, so the six cases end at
        // ".corrupt.6".
        std::string keptAs = number == 1 ? "save.json.corrupt" : "save.json.corrupt." + std::to_string(number);
        ++number;
        LogCapture log;
        DataLoadStatus status = DataLoadStatus::NoFile;
        std::optional<SampleSave> loaded = store.LoadData<SampleSave>("save.json", false, &status);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(status, DataLoadStatus::Loaded);
        EXPECT_EQ(loaded->name, "Ann");  // what fits still counts
        EXPECT_TRUE(log.Contains(keptAs, LogLevel::Warning));
        // Loaded again before anything was saved: still one copy.
        EXPECT_TRUE(store.LoadData<SampleSave>("save.json", false));
        // Writes back the reduced record, after which the copy is the one place that still holds
        // the original text.
        ASSERT_TRUE(store.SaveData("save.json", *loaded, false));
        EXPECT_EQ(Files::ReadText(Data(keptAs)), std::string(c.text));
    }
    // The counter is now 7. A second copy from one of the repeated loads would have shifted the
    // names and could show up here.
    EXPECT_FALSE(Files::Exists(Data("save.json.corrupt." + std::to_string(number))));

    // A file that fits whole leaves no copy.
    ASSERT_TRUE(Files::WriteText(Data("whole.json"), R"({"version":3,"endsAtUtcTicks":2.0,"stacks":[{"unitCount":4}]})"));
    EXPECT_TRUE(store.LoadData<SampleSave>("whole.json", false));
    EXPECT_FALSE(Files::Exists(Data("whole.json.corrupt")));
}

TEST_F(JsonDataServiceTest, AdditionalDataPathSitsBetweenFolderAndFile) {
    // Both the folder and the file name bring a leading slash, yet the result has exactly one
    // separator at each joint.
    store.additionalDataPath = "/sub";
    EXPECT_EQ(store.GetCombinedPath("/a.json"), data.path() + "/sub/a.json");
}

}  // namespace
}  // namespace vask::test
