// The real executable on a player's save folder with one file damaged (empty, torn, wrong types,
// numbers out of range or past 2^32, negative counts, fractions, nesting deeper than any save): it
// starts and quits cleanly, every other file of the player's comes through as it was, and each
// file that did not load whole is kept aside as the player had it. Also: start-up with the packaged
// settlement registry, the start world's record or its settlement layout missing or unusable stops
// before anything is written, and temporary files of interrupted saves are cleared away.
//
// Each damaged file is its own case, so the runs go side by side. The player's folder they start
// from takes two runs of the game to make; the first case to need it makes it once for the build
// (under a lock, keyed to the game's binary and its packaged data) and the others copy it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"

namespace vask::test {
namespace {

namespace fs = std::filesystem;

std::string GameBinary() {
    std::error_code ec;
    auto self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto game = self.parent_path() / "vask";
    return fs::exists(game) ? game.string() : std::string();
}

// Every file below a folder by its relative path, with its text.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const std::string& folder) {
    Snapshot files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string relative = fs::relative(it->path(), folder).string();
        if (relative == "run.log") continue;
        files[relative] = Files::ReadText(it->path().string()).value_or("<unreadable>");
    }
    return files;
}

void Restore(const std::string& folder, const Snapshot& files) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
    for (const auto& [relative, text] : files) ASSERT_TRUE(Files::WriteText(Files::Join(folder, relative), text));
}

// JSON nested 66,000 deep, as a member's value.
std::string Deep() { return std::string(66000, '[') + std::string(66000, ']'); }

// A damaged file's text: given, or made from the player's settlements file (its text and its first
// settlement's id), which exists only once the game has written it.
class DamagedText {
public:
    using Make = std::function<std::string(const Snapshot& player, const std::string& first)>;
    DamagedText(std::string text)
        : _make([t = std::move(text)](const Snapshot&, const std::string&) { return t; }) {}
    DamagedText(const char* text) : DamagedText(std::string(text)) {}
    explicit DamagedText(Make make) : _make(std::move(make)) {}
    std::string For(const Snapshot& player, const std::string& first) const {
        return _make(player, first);
    }

private:
    Make _make;
};

// In a member path, the first settlement of the world.
const std::string first = "@FIRST@";
const std::string runtime = "runtimeBySettlementId";

// The settlement file with one value set (as JSON text) at a path of members.
DamagedText settlementsWith(std::vector<std::string> path, std::string value) {
    return DamagedText([path, value](const Snapshot& player, const std::string& firstId) {
        Json file = Json::parse(player.at("worlds/default/settlements.json"));
        Json* at = &file;
        for (const std::string& member : path) at = &(*at)[member == first ? firstId : member];
        *at = "@VALUE@";
        std::string text = file.dump();
        const std::string marker = "\"@VALUE@\"";
        text.replace(text.find(marker), marker.size(), value);
        return text;
    });
}

// A player file cut in half.
DamagedText tornFile(std::string file) {
    return DamagedText([file](const Snapshot& player, const std::string&) {
        const std::string& text = player.at(file);
        return text.substr(0, text.size() / 2);
    });
}
DamagedText tornSettlements() { return tornFile("worlds/default/settlements.json"); }

// The diplomacy record with the first occurrence of a piece of its text replaced.
DamagedText diplomacyWith(std::string from, std::string to) {
    return DamagedText([from, to](const Snapshot& player, const std::string&) {
        std::string text = player.at("worlds/default/diplomacy.json");
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    });
}

// A damaged text with "@DEEP@" standing for the deep nesting.
DamagedText WithDeep(DamagedText text) {
    return DamagedText([text](const Snapshot& player, const std::string& firstId) {
        std::string made = text.For(player, firstId);
        const std::string marker = "\"@DEEP@\"";
        made.replace(made.find(marker), marker.size(), Deep());
        return made;
    });
}

struct Case {
    const char* name;
    std::string file;
    DamagedText text;
    bool keptAside = true;  // an empty file holds nothing to keep
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const std::vector<Case>& DamagedCases() {
    static const std::vector<Case> cases = {

        {"empty preferences", "prefs.json", "", false},
        {"torn preferences", "prefs.json", R"({"ClearDataInProgress":0,"Settings.Qual)"},
        {"a preference that is a list", "prefs.json", R"({"ClearDataInProgress":0,"PlayerName":["Ann"]})"},
        {"a preference nested deep", "prefs.json", R"({"ClearDataInProgress":0,"Deep":)" + Deep() + "}"},

        {"empty timers", "timers.json", "", false},
        {"torn timers", "timers.json", R"({"shop_offer_delay:test":{"endsAt)"},
        {"a timer end as text", "timers.json", R"({"a":{"endsAtUtcTicks":"soon"}})"},
        {"a timer end beyond 64 bits", "timers.json", R"({"a":{"endsAtUtcTicks":1e300}})"},
        {"a fractional timer end", "timers.json", R"({"a":{"endsAtUtcTicks":1.5}})"},
        {"a timer nested deep", "timers.json", R"({"a":{"endsAtUtcTicks":)" + Deep() + "}}"},

        {"empty profile currencies", "currency_global_cache.json", "", false},
        {"torn profile currencies", "currency_global_cache.json", R"({"balances":{"GEM":1)"},
        {"gems as text", "currency_global_cache.json", R"({"balances":{"GEM":"lots","ENERGY":5},"metadata":{}})"},
        {"fractional gems", "currency_global_cache.json", R"({"balances":{"GEM":12.5,"ENERGY":5},"metadata":{}})"},
        {"gems past 2^63", "currency_global_cache.json",
         R"({"balances":{"GEM":9223372036854775808,"ENERGY":5},"metadata":{}})"},
        {"negative energy", "currency_global_cache.json", R"({"balances":{"GEM":12,"ENERGY":-1},"metadata":{}})"},
        {"profile currencies nested deep", "currency_global_cache.json",
         R"({"balances":{"GEM":12,"ENERGY":5},"metadata":{"x":)" + Deep() + "}}"},

        {"empty world currencies", "worlds/default/currency_cache.json", "", false},
        {"torn world currencies", "worlds/default/currency_cache.json", R"({"balances":{"COIN":250,"FO)"},
        {"coins as a flag", "worlds/default/currency_cache.json", R"({"balances":{"COIN":true,"FOOD":40},"metadata":{}})"},
        {"fractional food", "worlds/default/currency_cache.json", R"({"balances":{"COIN":250,"FOOD":1.5},"metadata":{}})"},
        {"a seeded flag that is a number", "worlds/default/currency_cache.json",
         R"({"balances":{"COIN":250},"metadata":{"__WORLD_LOCAL_SEEDED__":1.5}})"},
        {"negative coins", "worlds/default/currency_cache.json",
         R"({"balances":{"COIN":-1,"FOOD":40,"XP":9},"metadata":{"__IN_GAME_DAY_REMAINING_MS__":"90500","__WORLD_LOCAL_SEEDED__":"1"}})"},
        {"world currencies nested deep", "worlds/default/currency_cache.json",
         R"({"balances":{"COIN":)" + Deep() + "}}"},

        {"an empty seeded flag", "profile_seeded.json", "", false},
        {"a torn seeded flag", "profile_seeded.json", R"({"seed)"},
        {"a seeded flag as text", "profile_seeded.json", R"({"seeded":"yes"})"},
        {"a seeded flag nested deep", "profile_seeded.json", R"({"seeded":)" + Deep() + "}"},

        {"empty garrisons", "worlds/default/garrisons.json", "", false},
        {"torn garrisons", "worlds/default/garrisons.json", R"({"Player":{"garrisonUnitsSave":[{"unitCount":7,)"},
        {"a count as text", "worlds/default/garrisons.json",
         R"({"Player":{"garrisonUnitsSave":[{"unitCount":"seven","unitClassName":2}]}})"},
        {"a garrison that is a list", "worlds/default/garrisons.json", R"({"Player":[1,2]})"},
        {"a class past 2^32", "worlds/default/garrisons.json",
         R"({"Player":{"garrisonUnitsSave":[{"unitCount":7,"unitClassName":4294967298}]}})"},
        {"an upgrade past 2^32", "worlds/default/garrisons.json",
         R"({"Player":{"garrisonUnitsSave":[{"unitCount":7,"unitClassName":2,"unitUpgrades":[4294967296]}]}})"},
        {"a negative army", "worlds/default/garrisons.json",
         R"({"Player":{"garrisonUnitsSave":[{"unitCount":-5,"unitClassName":2}]}})"},
        {"fractional experience", "worlds/default/garrisons.json",
         R"({"Player":{"garrisonUnitsSave":[{"unitCount":7,"unitClassName":2,"unitExp":1.5}]}})"},
        {"garrisons nested deep", "worlds/default/garrisons.json",
         R"({"Player":{"garrisonUnitsSave":[{"unitCount":7,"unitUpgrades":)" + Deep() + "}]}}"},

        {"a position past 2^63", "worlds/default/player_map_position.json",
         R"({"x":9223372036854775808,"y":9223372036854775808,"z":0})"},
        {"a position in the sea", "worlds/default/player_map_position.json", R"({"x":-900.0,"y":-900.0,"z":0.0})"},

        {"a negative reseed version", "worlds/default/settlement_garrison_reseed_version.json", R"({"version":-1})"},

        {"empty settlements", "worlds/default/settlements.json", "", false},
        {"torn settlements", "worlds/default/settlements.json", tornSettlements()},
        {"an owner as text", "worlds/default/settlements.json", settlementsWith({"ownerBySettlementId", first}, "\"me\"")},
        {"an owner out of range", "worlds/default/settlements.json", settlementsWith({"ownerBySettlementId", first}, "150")},
        {"an owner past 2^32", "worlds/default/settlements.json",
         settlementsWith({"ownerBySettlementId", first}, "4294967395")},
        {"a negative template count", "worlds/default/settlements.json",
         settlementsWith({runtime, first, "cityDefenseTemplate"}, R"([{"unitCount":-3,"stackUnitClass":1}])")},
        {"a fractional income", "worlds/default/settlements.json", settlementsWith({runtime, first, "baseIncome"}, "12.5")},
        {"a name nested deep", "worlds/default/settlements.json",
         WithDeep(settlementsWith({"customNameBySettlementId", first}, "\"@DEEP@\""))},

        {"empty diplomacy", "worlds/default/diplomacy.json", "", false},
        {"torn diplomacy", "worlds/default/diplomacy.json", tornFile("worlds/default/diplomacy.json")},
        {"a diplomacy version of 0", "worlds/default/diplomacy.json", diplomacyWith("\"version\":1", "\"version\":0")},
        {"a relation of no relation", "worlds/default/diplomacy.json", diplomacyWith("\"relation\":0", "\"relation\":7")},
        {"a capture count past 2^31", "worlds/default/diplomacy.json", diplomacyWith("\"capturesByA\":0", "\"capturesByA\":2147483648")},
        {"a negative capture count", "worlds/default/diplomacy.json", diplomacyWith("\"capturesByB\":0", "\"capturesByB\":-2")},
        {"diplomacy nested deep", "worlds/default/diplomacy.json", R"({"version":1,"pairs":)" + Deep() + "}"},

        {"torn world unlocks", "world_unlocks.json", R"({"europe":tr)"},
        {"an unlock as text", "world_unlocks.json", R"({"europe":"yes"})"},
        {"world unlocks that are a list", "world_unlocks.json", R"(["europe"])"},
        {"world unlocks nested deep", "world_unlocks.json", R"({"europe":)" + Deep() + "}"},
    };
    return cases;
}

// "gems past 2^63" -> "GemsPast263": a case's name as a test name.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    bool upper = true;
    for (const char* c = info.param.name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = *c == ' ';
        }
    }
    return name;
}

// The player's folder the damage is done to, and its first settlement.
struct PlayersFolder {
    Snapshot files;
    std::string first;
};

// What the player's folder is made from: the game, the test itself and the packaged data.
std::string BuildStamp(const std::string& game) {
    auto stampOf = [](const fs::path& path) {
        std::error_code ec;
        auto size = fs::file_size(path, ec);
        auto time = fs::last_write_time(path, ec).time_since_epoch().count();
        return std::to_string(size) + ":" + std::to_string(time);
    };
    std::string stamp = stampOf(game) + " " + stampOf("/proc/self/exe");
    std::error_code ec;
    fs::file_time_type newest{};
    for (auto it = fs::recursive_directory_iterator(Assets::Root(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        newest = std::max(newest, it->last_write_time(ec));
    return stamp + " " + Assets::Root() + ":" + std::to_string(newest.time_since_epoch().count());
}

class DamagedSavesTest : public CoreTest {
protected:
    std::string game = GameBinary();

    int RunGame(const std::string& environment = "") {
        std::string command = environment + " \"" + game + "\" --headless --no-tutorial --frames 30 --data-dir \"" + data.path() +
                              "\" > \"" + data.File("run.log") + "\" 2>&1";
        return std::system(command.c_str());
    }
    std::string RunLog() { return Files::ReadText(data.File("run.log")).value_or(""); }

    // A player's folder after a few sessions: preferences, a running shop timer, both currency
    // files, an army, and settlements with one taken and renamed. Run once, so every file is in
    // the form the game writes.
    PlayersFolder MakePlayersFolder() {
        const std::string slots = "[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1]";
        Snapshot files = {
            {"prefs.json", R"({"ClearDataInProgress":0,"Settings.QualityPreset":1,"Vask_MusicVolume":0.5,"PlayerName":"Ann"})"},
            {"timers.json", R"({"shop_offer_delay:test":{"endsAtUtcTicks":946000000000000000}})"},
            {"currency_global_cache.json", R"({"balances":{"GEM":12,"ENERGY":5},"metadata":{}})"},
            {"profile_seeded.json", R"({"seeded":true})"},
            {"worlds/default/currency_cache.json",
             R"({"balances":{"COIN":250,"FOOD":40,"XP":9},"metadata":{"__IN_GAME_DAY_REMAINING_MS__":"90500","__WORLD_LOCAL_SEEDED__":"1"}})"},
            {"worlds/default/garrisons.json",
             R"({"Player":{"garrisonUnitsSave":[{"unitCount":7,"unitClassName":2,"unitUpgrades":[0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1],"unitExp":3},)"
             R"({"unitCount":4,"unitClassName":4,"unitUpgrades":)" + slots + R"(,"unitExp":0}]}})"},
        };
        Restore(data.path(), files);
        EXPECT_EQ(RunGame(), 0) << RunLog();
        Json settlements = Json::parse(Files::ReadText(data.File("worlds/default/settlements.json")).value_or(""));
        PlayersFolder folder;
        folder.first = settlements["ownerBySettlementId"].begin().key();
        settlements["ownerBySettlementId"][folder.first] = 99;
        settlements["customNameBySettlementId"][folder.first] = "Home";
        EXPECT_TRUE(Files::WriteText(data.File("worlds/default/settlements.json"), settlements.dump()));
        EXPECT_EQ(RunGame(), 0) << RunLog();
        folder.files = Take(data.path());
        return folder;
    }

    // The player's folder, made once for the build and copied from there after; the data folder
    // holds it afterwards.
    const PlayersFolder& Player() {
        if (!_player) {
            fs::path cache = fs::path(game).parent_path() / "test-data" / "damaged-saves-players-folder";
            fs::create_directories(cache);
            int lock = ::open((cache / "lock").c_str(), O_CREAT | O_RDWR, 0644);
            if (lock >= 0) ::flock(lock, LOCK_EX);
            const std::string stamp = BuildStamp(game);
            PlayersFolder folder;
            if (Files::ReadText((cache / "stamp").string()) == stamp) {
                folder.files = Take((cache / "files").string());
                folder.first = Files::ReadText((cache / "first").string()).value_or("");
            } else {
                std::error_code ec;
                fs::remove(cache / "stamp", ec);
                folder = MakePlayersFolder();
                fs::remove_all(cache / "files", ec);
                fs::create_directories(cache / "files");
                Restore((cache / "files").string(), folder.files);
                // The stamp last: a folder left half-written by a killed run is made again.
                if (!::testing::Test::HasFailure() && Files::WriteText((cache / "first").string(), folder.first))
                    Files::WriteText((cache / "stamp").string(), stamp);
            }
            if (lock >= 0) {
                ::flock(lock, LOCK_UN);
                ::close(lock);
            }
            _player = std::move(folder);
        }
        Restore(data.path(), _player->files);
        return *_player;
    }

private:
    std::optional<PlayersFolder> _player;
};

TEST_F(DamagedSavesTest, AnUndamagedFolderComesThroughAsItWas) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const Snapshot& player = Player().files;
    // The six files above, the settlements file, the party's map position, the default world's
    // two garrison migration markers written when its settlements first load, its diplomacy, the
    // shop's last restock and the progress of its limited offers, which that restock resets, and the
    // cloud stand-in's player.
    ASSERT_EQ(player.size(), 14u);
    ASSERT_TRUE(player.count("cloud_standin.json"));
    ASSERT_TRUE(player.count("worlds/default/diplomacy.json"));
    ASSERT_TRUE(player.count("shop_last_refresh.json"));
    ASSERT_TRUE(player.count("shop_offer_progress.json"));
    ASSERT_TRUE(player.count("worlds/default/player_map_position.json"));
    ASSERT_TRUE(player.count("worlds/default/settlements.json"));
    // Starting again changes nothing.
    ASSERT_EQ(RunGame(), 0) << RunLog();
    EXPECT_EQ(Take(data.path()), player);
}

class DamagedSavesFileTest : public DamagedSavesTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DamagedSavesFileTest, IsKeptAndTheOthersComeThrough) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const Case& c = GetParam();
    const PlayersFolder& folder = Player();
    const Snapshot& player = folder.files;
    ASSERT_TRUE(player.count("worlds/default/settlements.json"));
    const std::string damaged = c.text.For(player, folder.first);
    ASSERT_TRUE(Files::WriteText(data.File(c.file), damaged));
    ASSERT_EQ(RunGame(), 0) << RunLog();

    Snapshot after = Take(data.path());
    for (const auto& [relative, text] : player) {
        if (relative == c.file) continue;
        if (relative == "timers.json" && c.file == "currency_global_cache.json") {
            // A lost profile file gives the player full energy again, and the refill timer
            // only runs below the cap: every other timer comes through as it was.
            auto withoutEnergy = [](const std::string& t) {
                Json j = Json::parse(t, nullptr, false);
                if (j.is_object()) j.erase("energy_regen");
                return j.dump();
            };
            EXPECT_EQ(withoutEnergy(after.count(relative) ? after[relative] : "{}"), withoutEnergy(text));
            continue;
        }
        EXPECT_EQ(after.count(relative) ? after[relative] : "<gone>", text) << relative;
    }
    // Besides the player's files, only kept copies of the damaged one.
    int kept = 0;
    bool keptAsItWas = false;
    for (const auto& [relative, text] : after) {
        if (player.count(relative)) continue;
        EXPECT_TRUE(relative.starts_with(c.file + ".corrupt")) << relative;
        ++kept;
        keptAsItWas = keptAsItWas || text == damaged;
    }
    if (c.keptAside) {
        EXPECT_EQ(kept, 1);
        EXPECT_TRUE(keptAsItWas);
    } else {
        EXPECT_EQ(kept, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Each, DamagedSavesFileTest, ::testing::ValuesIn(DamagedCases()), CaseName);

TEST_F(DamagedSavesTest, AMissingOrUnreadableSettlementRegistryStopsStartUpBeforeAnyWrite) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const Snapshot player = Player().files;
    // Packaged data the same as the game's, but for the settlement registry record.
    std::string assets = data.File("../" + fs::path(data.path()).filename().string() + "-assets");
    struct Case {
        const char* name;
        const char* record;  // nullptr: no record at all
    } cases[] = {
        {"no record", nullptr},
        {"an empty record", ""},
        {"a record that is not JSON", "{\"_defaultSettlements\": ["},
        {"a record without its list", "{\"settlements\": []}"},
        {"a record of no readable settlement", "{\"_defaultSettlements\": [\"Settlements/none/such\", 5]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(assets, ec);
        fs::create_directories(assets);
        for (const auto& entry : fs::directory_iterator(Assets::Root()))
            if (entry.path().filename() != "SettlementsData.json")
                fs::create_symlink(entry.path(), fs::path(assets) / entry.path().filename());
        if (c.record) {
            ASSERT_TRUE(Files::WriteText(assets + "/SettlementsData.json", c.record));
        }
        Restore(data.path(), player);

        EXPECT_NE(RunGame("VASK_ASSETS=\"" + assets + "\""), 0);
        EXPECT_EQ(Take(data.path()), player);  // every file as it was, and nothing new
        std::string log = RunLog();
        EXPECT_NE(log.find("SettlementsData"), std::string::npos) << log;
        EXPECT_EQ(log.find("Game loaded"), std::string::npos) << log;
        size_t stops = 0;
        for (size_t at = log.find("Start-up stopped"); at != std::string::npos; at = log.find("Start-up stopped", at + 1))
            ++stops;
        EXPECT_EQ(stops, 1u) << log;
    }
    std::error_code ec;
    fs::remove_all(assets, ec);

    // A record with some bad definitions keeps the rest: the game starts.
    fs::create_directories(assets);
    for (const auto& entry : fs::directory_iterator(Assets::Root()))
        if (entry.path().filename() != "SettlementsData.json")
            fs::create_symlink(entry.path(), fs::path(assets) / entry.path().filename());
    Json record = Json::parse(*Files::ReadText(Files::Join(Assets::Root(), "SettlementsData.json")));
    record["_defaultSettlements"].push_back("Settlements/none/such");
    record["_defaultSettlements"].push_back(7);
    ASSERT_TRUE(Files::WriteText(assets + "/SettlementsData.json", record.dump()));
    Restore(data.path(), player);
    EXPECT_EQ(RunGame("VASK_ASSETS=\"" + assets + "\""), 0) << RunLog();
    EXPECT_NE(RunLog().find("Game loaded"), std::string::npos);
    EXPECT_EQ(Take(data.path()), player);
    fs::remove_all(assets, ec);
}

// The packaged data as the game's, linked file by file, with the record at `relative` replaced by
// `text`; the folder's path.
std::string PackagedDataWith(const std::string& folder, const std::string& relative, const std::string& text) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::path source = Assets::Root(), target = folder;
    fs::create_directories(target);
    // Along the replaced record's folders, real folders whose other entries are links.
    for (const fs::path& part : fs::path(relative).parent_path()) {
        for (const auto& entry : fs::directory_iterator(source))
            if (entry.path().filename() != part) fs::create_symlink(entry.path(), target / entry.path().filename());
        source /= part;
        target /= part;
        fs::create_directories(target);
    }
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != fs::path(relative).filename())
            fs::create_symlink(entry.path(), target / entry.path().filename());
    EXPECT_TRUE(Files::WriteText((fs::path(folder) / relative).string(), text));
    return folder;
}

TEST_F(DamagedSavesTest, AnUnusableStartWorldOrLayoutStopsStartUpBeforeAnyWrite) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const Snapshot player = Player().files;
    ASSERT_TRUE(player.count("worlds/default/settlements.json"));
    const std::string assets = data.File("../" + fs::path(data.path()).filename().string() + "-assets");
    const std::string layoutFile = "worlds/default/SettlementLayout.json";
    const std::string layout = *Files::ReadText(Files::Join(Assets::Root(), layoutFile));
    Json emptied = Json::parse(layout);
    for (Json& entry : emptied["entries"]) {
        entry["settlementData"] = "";
        entry["settlementTemplate"] = "";
    }
    struct Case {
        const char* name;
        std::string file;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a torn layout", layoutFile, layout.substr(0, 100)},
        {"an empty layout", layoutFile, ""},
        {"a layout that is null", layoutFile, "null"},
        {"a layout that is a list", layoutFile, "[]"},
        {"a layout with no entries", layoutFile, "{}"},
        {"a layout nested deep", layoutFile, "{\"entries\":" + Deep() + "}"},
        {"a layout with its texts emptied", layoutFile, emptied.dump()},
        {"an empty world record", "worlds/default.json", "{}"},
        {"a world record naming a missing layout", "worlds/default.json",
         R"({"worldId":"default","settlementLayout":"worlds/default/NoSuchLayout"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackagedDataWith(assets, c.file, c.text);
        Restore(data.path(), player);

        EXPECT_NE(RunGame("VASK_ASSETS=\"" + assets + "\""), 0);
        EXPECT_EQ(Take(data.path()), player);  // every file as it was, and nothing new
        std::string log = RunLog();
        EXPECT_EQ(log.find("Game loaded"), std::string::npos) << log;
        EXPECT_NE(log.find("Start-up stopped, no save was touched"), std::string::npos) << log;
    }
    std::error_code ec;
    fs::remove_all(assets, ec);
}

TEST_F(DamagedSavesTest, StartUpClearsTemporaryFilesThatKilledSavesLeft) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const Snapshot player = Player().files;
    Restore(data.path(), player);
    // Ids above the largest a process can have: those writers are gone.
    ASSERT_TRUE(Files::WriteText(data.File("worlds/default/settlements.json.4999999-2.tmp"), "{\"version\":5,\"own"));
    ASSERT_TRUE(Files::WriteText(data.File("timers.json.4999998-1.tmp"), "{"));
    ASSERT_TRUE(Files::WriteText(data.File("notes.tmp"), "the player's own"));
    ASSERT_EQ(RunGame(), 0) << RunLog();
    Snapshot after = Take(data.path());
    Snapshot expected = player;
    expected["notes.tmp"] = "the player's own";
    EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace vask::test
