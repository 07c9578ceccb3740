// The campaign data check.
#include "campaign/CampaignDataCheck.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "campaign/AssetCache.h"
#include "campaign/GarrisonUnit.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementDataSO.h"
#include "campaign/UnitClassSO.h"
#include "campaign/WorldDefinitionSO.h"
#include "campaign/WorldMapPictureCheck.h"
#include "engine/platform/Files.h"
#include "engine/render/SpriteRegistry.h"

namespace vask {

using namespace SettlementData;
using Relationships::OwnerType;
using Relationships::RelationshipType;

namespace {

// The tutorial's first conquest in the world "default".
constexpr const char* TutorialSettlementId = "main.ctr_beliza";

// Walks the packaged campaign records and gathers what it finds in one report. A finding has a
// level, the record it concerns and a message, and a bad record is reported and passed over so
// that the run goes on. The passes share three sets: the world and registry passes fill the placed
// settlements that the unlisted pass reads, and several passes note picture names that are looked
// up at the end. The free functions below run a check, count, search and print its findings, and
// empty the record caches.
class Checker {
public:
    DataCheckReport report;

    void Error(const std::string& record, const std::string& message) { Add(DataIssueLevel::Error, record, message); }
    void Warning(const std::string& record, const std::string& message) {
        Add(DataIssueLevel::Warning, record, message);
    }
    void Info(const std::string& record, const std::string& message) { Add(DataIssueLevel::Info, record, message); }

    // The order matters. A pass that calls NoteSprite belongs before CheckPictures, since a name
    // noted later is not looked up, and a pass that marks settlements as placed belongs before
    // CheckUnlistedSettlements, or they are reported as unplaced.
    void Run() {
        CheckEveryRecordParses();
        CheckStats();
        CheckUnitClasses();
        CheckSoldierRows();
        CheckPalette();
        CheckWorlds();
        CheckRegistryRecord();
        CheckUnlistedSettlements();
        CheckShopOffers();
        CheckPictures();
    }

private:
    std::set<std::string> _sprites;          // every picture a record names
    std::set<std::string> _listedSettlements; // definitions some layout places
    std::set<std::string> _templates;         // settlement templates some layout names

    // Findings stay in the order the checks meet them. Repeats are not removed, so a faulty
    // definition placed by two layouts appears twice.
    void Add(DataIssueLevel level, const std::string& record, const std::string& message) {
        report.issues.push_back({level, record, message});
    }

    // Drops an empty name without a finding, so a caller that needs a picture has to report the
    // missing name itself.
    void NoteSprite(const std::string& name) {
        if (!name.empty()) _sprites.insert(name);
    }

    // Catches broken JSON even in records that no later pass opens. Without the data folder it
    // adds one error and returns, and the other passes still run.
    void CheckEveryRecordParses() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path root(Assets::Root());
        if (!fs::is_directory(root, ec)) {
            Error(Assets::Root(), "the packaged data folder does not exist");
            return;
        }
        std::vector<fs::path> files;
        // Given an error code, the iterator does not throw. An error ends the walk, and the files
        // gathered so far are still parsed.
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
        // Directory order is unspecified, so sorting keeps the findings in the same order from run
        // to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // Turns a path into the name used for a record: Stats/Health.json under the root
            // becomes "Stats/Health", with forward slashes on every platform.
            std::string name = fs::relative(file, root, ec).replace_extension().generic_string();
            auto text = Files::ReadText(file.string());
            if (!text) {
                Error(name, "cannot be read");
                continue;
            }
            // The last argument turns exceptions off, so broken text comes back as a discarded
            // value that can be tested.
            if (Json::parse(*text, nullptr, false).is_discarded()) Error(name, "is not valid JSON");
        }
    }

    void CheckStats() {
        for (const std::string& name : Assets::List("Stats")) {
            const UnitStatSO* stat = UnitStatSO::Load(name);
            if (!stat) {
                Error(name, "stat record cannot be loaded");
                continue;
            }
            if (stat->statName.empty()) Warning(name, "stat has no statName");
            if (stat->maxValue <= 0) Warning(name, "stat has a maxValue of 0 or less");
            NoteSprite(stat->statIcon);
        }
    }

    // Goes through the class list rather than the folder, so a class without a record is noticed,
    // while a stray record that matches no class is not.
    void CheckUnitClasses() {
        for (UnitClass uc : AllUnitClasses) {
            std::string name = UnitClassSO::AssetNameFor(uc);
            if (!Assets::Exists(name)) {
                Error(name, "unit class record is missing");
                continue;
            }
            const UnitClassSO* c = UnitClassSO::Load(name);
            if (!c) {
                Error(name, "unit class record cannot be loaded");
                continue;
            }
            CheckUnitClass(name, *c);
        }
    }

    void CheckUnitClass(const std::string& name, const UnitClassSO& c) {
        if (c.classDefaultPrice <= 0) Warning(name, "classDefaultPrice is 0 or less");
        if (c.recruitUpgradeMarkup < 0) Warning(name, "recruitUpgradeMarkup is negative");
        if (c.classDefaultIcon.empty()) Warning(name, "has no classDefaultIcon");
        NoteSprite(c.classDefaultIcon);
        // Pairs each stat with its field name, so that a message can say which field is at fault.
        const std::pair<const char*, const UnitStatSO*> keys[] = {
            {"statHealth", c.statHealth},
            {"statDamage", c.statDamage},
            {"statAttackSpeed", c.statAttackSpeed},
            {"statMoveSpeed", c.statMoveSpeed},
            {"statCoinsConsumption", c.statCoinsConsumption},
            {"statFoodConsumption", c.statFoodConsumption},
        };
        float unused = 0;
        // A stat that is not set is not asked for a base value, so each key gives at most one
        // error.
        for (const auto& [key, stat] : keys) {
            if (!stat) Error(name, fmt::format("{} is not set or names a missing stat", key));
            else if (!c.TryGetBaseStat(stat, unused)) Error(name, fmt::format("{} has no base value", key));
        }
        if (c.classLevels.empty()) {
            Error(name, "class has no level");
            return;
        }
        // Too many levels is only a warning, and the loop below still checks the levels beyond the
        // slots.
        if (c.LevelCount() > GarrisonUnit::UpgradeSlotCount)
            Warning(name, fmt::format("class has {} levels but a stack has only {} upgrade slots", c.LevelCount(),
                                      GarrisonUnit::UpgradeSlotCount));
        for (int i = 0; i < c.LevelCount(); ++i) {
            if (!c.classLevels[i]) {
                Error(name, fmt::format("level {} is missing", i));
                continue;
            }
            const LevelData& level = *c.classLevels[i];
            NoteSprite(level.classLevelSprite);
            if (level.requiredExp < 0) Warning(name, fmt::format("level {} needs negative XP", i));
            // Branch 0 is judged here, for an empty list as well as a missing first entry, and the
            // loop below reports only later branches. A list of missing, present, missing gives
            // "no first branch" and "branch 2 is missing".
            if (level.levelUpgrades.empty() || !level.levelUpgrades[0]) {
                Error(name, fmt::format("level {} has no first branch", i));
            }
            for (int b = 0; b < static_cast<int>(level.levelUpgrades.size()); ++b) {
                const LevelUpgrade* branch = level.Branch(b);
                if (!branch) {
                    if (b > 0) Error(name, fmt::format("level {} branch {} is missing", i, b));
                    continue;
                }
                NoteSprite(branch->branchSprite);
                if (branch->upgradeCost < 0) Warning(name, fmt::format("level {} branch {} has a negative cost", i, b));
                for (const LevelUpgradeValue& v : branch->levelUpgradeValues) CheckUpgradeValue(name, c, i, b, v);
            }
        }
    }

    void CheckUpgradeValue(const std::string& name, const UnitClassSO& c, int level, int branch,
                           const LevelUpgradeValue& v) {
        std::string where = fmt::format("level {} branch {}", level, branch);
        int type = static_cast<int>(v.upgradeType);
        // Tested as a plain number first, since the field may hold a value without an enumerator.
        // A 3 goes on to the tests below, a 4 is reported and ends them.
        if (type < 0 || type > 3) {
            Error(name, where + fmt::format(" has an unknown upgrade type {}", type));
            return;
        }
        // A class change is judged by its target class alone. It has to leave before the stat
        // tests, which would otherwise demand a stat from it.
        if (v.upgradeType == UpgradeType::ClassChange) {
            if (!v.UpgradeChangeClass()) Error(name, where + " changes class to a missing class record");
            return;
        }
        // TryGetBaseStat is called for its answer only; the value it writes is not used.
        float unused = 0;
        if (!v.upgradeStat) Error(name, where + " changes a missing stat");
        else if (!c.TryGetBaseStat(v.upgradeStat, unused))
            Warning(name, where + " changes " + v.upgradeStat->assetName + ", which the class has no base value for");
        // Runs even when the stat is missing, so one upgrade value can give two findings. A factor
        // of 0.5 passes, while 0 and -1 are reported.
        if (v.upgradeType == UpgradeType::Multiplicative && v.upgradeMultiplicativeValue <= 0)
            Warning(name, where + " multiplies a stat by 0 or less");
    }

    // The battle's per-class soldier rows: each class needs one that lets its soldiers find, reach and
    // hurt their enemies, or a battle with them could never end.
    void CheckSoldierRows() {
        const std::string name = "Battle/BattleNPCData";
        // Owns the JSON that rows and row point into, so it has to live until the end of the
        // method.
        std::optional<Json> record = Assets::Exists(name) ? Assets::LoadJson(name) : std::nullopt;
        const Json* rows = nullptr;
        if (record && record->is_object())
            if (auto it = record->find("_npcs"); it != record->end() && it->is_array()) rows = &*it;
        if (!rows) {
            Error(name, "the soldier rows are missing");
            return;
        }
        for (UnitClass uc : AllUnitClasses) {
            std::string cls(UnitClassName(uc));
            const Json* row = nullptr;
            // The first row whose npcType equals the class number is taken, and later rows for
            // that class are not looked at. A row without npcType counts as 0.
            for (const Json& r : *rows)
                if (r.is_object() && r.value("npcType", 0) == static_cast<int>(uc)) {
                    row = &r;
                    break;
                }
            if (!row) {
                Error(name, "no soldier row for " + cls);
                continue;
            }
            // A missing or non-numeric key reads as 0, so a row without an attack range fails the
            // range test just like a row that sets it to 0.
            auto number = [row](const char* key) {
                auto it = row->find(key);
                return it != row->end() && it->is_number() ? it->get<float>() : 0.0f;
            };
            auto flag = row->find("IS_AUTO_FINDING_NEW_ENEMIES");
            if (flag == row->end() || !flag->is_boolean() || !flag->get<bool>())
                Error(name, cls + " soldiers never look for a new enemy");
            if (!(number("CONST_DISTANCE_TO_START_ATTACKING") > 0)) Error(name, cls + " soldiers have no attack range");
            const UnitClassSO* c = UnitClassSO::LoadForClass(uc);
            // Without a class record there are no base stats to compare with, so the two spread
            // tests are skipped.
            if (!c) continue;
            float damage = 0, speed = 0;
            c->TryGetBaseStat(c->statDamage, damage);
            c->TryGetBaseStat(c->statMoveSpeed, speed);
            float dispersion = number("CONST_ATTACK_DISPERSION");
            // The two limits differ at equality. With an attack of 10, a dispersion of 10 passes
            // and 10.5 is an error; with a move speed of 3, a spread of 3 is already an error. A
            // speed of 0 therefore fails even without a spread key, which reads as 0.
            if (dispersion > damage)
                Error(name, fmt::format("{} attack dispersion {} is above its attack {}", cls, dispersion, damage));
            if (number("CONST_SPEED_OF_MOVE_DISPERSION") >= speed)
                Error(name, cls + " speed spread reaches its move speed");
        }
    }

    // Owner and relationship colours have to be complete, with an entry for each listed value.
    // Pair colours are optional: a pair without an entry is not reported, only an entry with
    // undefined values.
    void CheckPalette() {
        const std::string name = "RelationShipData";
        if (!Assets::Exists(name)) {
            Error(name, "owner colour palette is missing");
            return;
        }
        const Relationships::RelationShipData* palette = Relationships::RelationShipData::LoadPackaged(name);
        if (!palette) {
            Error(name, "owner colour palette cannot be loaded");
            return;
        }
        for (OwnerType o : Relationships::AllOwnerTypes) {
            // Entries are found by their owner value and not by position, so their order in the
            // record is free.
            bool found = std::any_of(palette->_ownerColors.begin(), palette->_ownerColors.end(),
                                     [o](const auto& e) { return e.ownerType == o; });
            if (!found) Error(name, fmt::format("no owner colour for {}", Relationships::OwnerTypeName(o)));
        }
        for (RelationshipType r : Relationships::AllRelationshipTypes) {
            bool found = std::any_of(palette->_relationshipColors.begin(), palette->_relationshipColors.end(),
                                     [r](const auto& e) { return e.relationshipType == r; });
            if (!found) Error(name, fmt::format("no relationship colour for {}", Relationships::RelationshipTypeName(r)));
        }
        // Compared as integers, because an enum field filled from a record can hold a number that
        // has no enumerator.
        for (const auto& p : palette->_pairColors)
            if (!Relationships::IsDefinedOwnerType(static_cast<int>(p.ownerType)) ||
                !Relationships::IsDefinedRelationshipType(static_cast<int>(p.relationshipType)))
                Warning(name, "a pair colour names an owner or relationship outside the enumerations");
        // Both ends are allowed, so weights of exactly 0 and 1 pass.
        if (palette->_ownerWeight < 0 || palette->_ownerWeight > 1) Warning(name, "_ownerWeight lies outside 0..1");
    }

    void CheckWorlds() {
        std::vector<std::string> names = Assets::List(WorldDefinitionsFolder);
        if (names.empty()) {
            Error(WorldDefinitionsFolder, "no world definitions are packaged");
            return;
        }
        std::map<std::string, std::string> worldIds;  // id -> record
        for (const std::string& name : names) {
            const WorldDefinitionSO* w = WorldDefinitionSO::Load(name);
            if (!w) {
                Error(name, "world definition cannot be loaded");
                continue;
            }
            WorldDefinitionRuntime runtime = w->ToRuntime();
            // The runtime form supplies the id used from here on, while the message below prints
            // the record's own worldId, the text to search for in the file.
            std::string id = runtime.WorldId();
            if (id.empty() || !SettlementIds::IsValid(id)) {
                Error(name, "world id '" + w->worldId + "' is invalid");
                continue;
            }
            // emplace leaves an existing entry alone, so the message can name the record that took
            // the id first. The later record is skipped whole: its layout is not walked, and
            // settlements placed only there can show up as unplaced.
            if (auto [it, added] = worldIds.emplace(id, name); !added) {
                Error(name, "duplicate world id '" + id + "' (also " + it->second + ")");
                continue;
            }
            if (w->displayName.empty()) Warning(name, "world has no displayName");
            // A locked world needs one way in. A gem cost of 50 is enough, and so is the
            // advertisement flag with a cost of 0; only the lack of both gives the warning.
            if (!w->unlockedByDefault && w->gemUnlockCost <= 0 && !w->rewardedAdUnlockEnabled)
                Warning(name, "world is locked but can be unlocked neither for gems nor by an advertisement");
            if (w->worldStartConfig.empty()) Warning(name, "world names no start configuration");
            else if (!Assets::Exists(w->worldStartConfig))
                Warning(name, "start configuration " + w->worldStartConfig + " is missing");
            // A map without a picture is information rather than a fault, and the picture's
            // content is checked only once the file exists.
            if (!Assets::Exists(runtime.MapResourcePath(), ".png"))
                Info(name, "map picture " + runtime.MapResourcePath() + ".png is not drawn yet");
            else
                for (const MapPictureIssue& issue :
                     CheckWorldMapPicture(runtime, w->settlementLayout, w->playerSpawnPosition))
                    Add(issue.level, name, issue.message);
            NoteSprite(w->previewSprite);
            if (!w->settlementLayout) {
                Error(name, "settlement layout '" + w->settlementLayoutName + "' is missing");
                continue;
            }
            CheckLayout(name, id, *w->settlementLayout);
        }
        // The map holds only worlds that passed the id and duplicate tests. A default world whose
        // layout is missing still counts, because its id was entered before the layout was looked
        // at.
        if (!worldIds.contains("default")) Error(WorldDefinitionsFolder, "there is no world \"default\"");
    }

    void CheckLayout(const std::string& worldRecord, const std::string& worldId, const WorldSettlementLayoutSO& layout) {
        const std::string& name = layout.assetName;
        if (layout.entries.empty()) Warning(name, "layout places no settlement");
        // Local to one layout, so ids have to be unique within a world only. Two worlds may place
        // the same settlement, which is then checked once for each.
        std::set<std::string> ids;
        int computerOwned = 0;
        for (size_t i = 0; i < layout.entries.size(); ++i) {
            const WorldSettlementLayoutEntry& e = layout.entries[i];
            if (!e.settlementData) {
                Error(name, fmt::format("entry {} has no settlement definition ('{}')", i, e.settlementDataName));
                continue;
            }
            // Marked as placed before its id is judged, so a definition with a bad id is not
            // reported as unplaced as well.
            _listedSettlements.insert(e.settlementDataName);
            if (e.settlementTemplate.empty()) Warning(name, fmt::format("entry {} names no settlement template", i));
            else NoteTemplateVisual(name, e.settlementTemplate);
            std::string id = e.SettlementId();
            if (id.empty() || !SettlementIds::IsValid(id)) {
                Error(e.settlementDataName, "settlement has no valid id");
                continue;
            }
            // A repeated id is neither checked again nor counted a second time as computer-owned.
            if (!ids.insert(id).second) {
                Error(name, "duplicate settlement id " + id);
                continue;
            }
            CheckSettlement(*e.settlementData);
            int owner = static_cast<int>(e.settlementData->ownerType);
            // Owner numbers 1 to 5 count as computer factions. Owners 0, 6 and 3 give a count of
            // 1, which is enough to avoid the warning below.
            if (owner >= 1 && owner <= 5) ++computerOwned;
        }
        if (computerOwned == 0 && !layout.entries.empty())
            Warning(name, "no settlement belongs to a computer faction");
        // Applies to this one world only. A missing tutorial settlement is an error, a missing
        // legacy one a warning. An entry with an invalid id never reached ids, so it counts as
        // missing here.
        if (worldId == "default") {
            if (!ids.contains(TutorialSettlementId))
                Error(name, std::string("the tutorial settlement ") + TutorialSettlementId + " is missing");
            for (int n = 1; n <= LegacySettlementNameCount; ++n) {
                std::string legacy;
                SettlementIds::TryGetLegacySettlementId(n, legacy);
                if (!ids.contains(legacy))
                    Warning(name, "legacy settlement " + legacy + " is missing, so its old saves cannot be read");
            }
        }
        (void)worldRecord;
    }

    void CheckSettlement(const SettlementDataSO& d) {
        const std::string& name = d.assetName;
        int owner = static_cast<int>(d.ownerType);
        // The tests form one chain, so an owner gives at most one finding, with the zero test
        // ahead of the enumeration test.
        if (owner == 0) Error(name, "settlement has no owner");
        else if (!Relationships::IsDefinedOwnerType(owner))
            Error(name, fmt::format("owner {} is outside the owner enumeration", owner));
        else if (d.ownerType == OwnerType::None)
            Warning(name, "settlement starts without an owner");
        if (!IsDefinedSettlementType(static_cast<int>(d.settlementType)))
            Error(name, fmt::format("settlement type {} is unknown", static_cast<int>(d.settlementType)));
        // Settlements without a legacy name skip this block. With an empty settlementId the legacy
        // name still has to be a known one, but the two ids are not compared.
        if (d.settlementName != SettlementName::None) {
            std::string legacy = SettlementIds::GetLegacySettlementId(d.settlementName);
            if (legacy.empty()) Error(name, "legacy SettlementName is outside the enumeration");
            else if (!d.settlementId.empty() && legacy != d.SettlementId())
                Warning(name, "legacy SettlementName maps to " + legacy + ", not to the settlement's own id");
        }
        if (d.baseIncome < 0) Error(name, "baseIncome is negative");
        // Both ends are allowed: 0 and 1 pass, while -0.1 and 1.2 are reported.
        auto fraction = [&](const char* field, float v) {
            if (v < 0 || v > 1) Warning(name, fmt::format("{} {} lies outside 0..1", field, v));
        };
        fraction("incomeVariance", d.incomeVariance);
        fraction("garrisonVariance", d.garrisonVariance);
        fraction("defenseStackVariance", d.defenseStackVariance);
        fraction("mercDailyRefillFraction", d.mercDailyRefillFraction);
        // Adds up only positive counts of stacks with a known class, so a bad stack cannot cancel
        // a good one: counts of 5 and -5 give 5, not 0.
        int soldiers = 0;
        for (size_t i = 0; i < d.defenseStackSeeds.size(); ++i) {
            const SettlementGarrisonStackSeed& s = d.defenseStackSeeds[i];
            int cls = static_cast<int>(s.stackUnitClass);
            if (!IsDefinedUnitClass(cls)) {
                Error(name, fmt::format("defence stack {} has unknown class {}", i, cls));
                continue;
            }
            if (s.unitCount < 1) Warning(name, fmt::format("defence stack {} has no soldiers", i));
            else soldiers += s.unitCount;
            // A stack of no class is seeded with the fallback class, the warrior.
            UnitClass seeded = s.stackUnitClass == UnitClass::None ? UnitClass::Warrior : s.stackUnitClass;
            const UnitClassSO* c = UnitClassSO::LoadForClass(seeded);
            // Indexed by class level, one choice for each. If the class record cannot be loaded,
            // the loop does not run, as there are no branches to compare with.
            const int tiers[4] = {s.tier0Choice, s.tier1Choice, s.tier2Choice, s.tier3Choice};
            for (int k = 0; k < 4 && c; ++k) {
                // A negative choice names no branch, so there is nothing to look up at this level.
                if (tiers[k] < 0) continue;
                // The bound is tested before the index, so a level the class lacks becomes null
                // instead of a read past the list. Levels count from 0: for a class with three
                // levels, a tier3Choice of 0 is reported as branch 0 at level 3.
                const LevelData* level = k < c->LevelCount() && c->classLevels[k] ? &*c->classLevels[k] : nullptr;
                if (!level || !level->Branch(tiers[k]))
                    Error(name, fmt::format("defence stack {} takes branch {} at level {}, which {} lacks", i, tiers[k],
                                            k, c->ClassName()));
            }
        }
        // Either source of defenders is enough. No stacks with a garrison of 10 passes, and so
        // does one stack of 5 with a garrison of 0.
        if (soldiers == 0 && d.garrison < 1) Warning(name, "settlement has no defenders, so it falls without a battle");
    }

    // The settlement registry's record lists the definitions used until a world is loaded.
    void CheckRegistryRecord() {
        const std::string name = "SettlementsData";
        if (!Assets::Exists(name)) {
            Warning(name, "settlement registry record is missing; no settlements exist until a world loads");
            return;
        }
        auto json = Assets::LoadJson(name);
        // The contains test has to come first, because operator[] on a JSON object that is not
        // const would insert the missing key.
        if (!json || !json->is_object() || !json->contains("_defaultSettlements") ||
            !(*json)["_defaultSettlements"].is_array()) {
            Error(name, "has no \"_defaultSettlements\" list");
            return;
        }
        std::set<std::string> ids;
        for (const Json& entry : (*json)["_defaultSettlements"]) {
            // An entry has to be a string naming a definition. Other JSON types are treated like a
            // missing record, and dump() lets the message show them.
            const SettlementDataSO* d = entry.is_string() ? SettlementDataSO::Load(entry.get<std::string>()) : nullptr;
            if (!d) {
                Error(name, "lists a missing settlement definition " + (entry.is_string() ? entry.get<std::string>() : entry.dump()));
                continue;
            }
            // Being listed here is enough to keep a definition out of the unplaced findings, even
            // if no layout uses it.
            _listedSettlements.insert(d->assetName);
            // Compares ids and not record names, so two different records that share an id are
            // reported too.
            if (!ids.insert(d->SettlementId()).second) Error(name, "lists settlement " + d->SettlementId() + " twice");
        }
    }

    void CheckUnlistedSettlements() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path root = fs::path(Assets::Root()) / "Settlements";
        // If the folder is missing, the iterator starts out equal to the end and the pass adds
        // nothing.
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
            // Has to take the same form as the names in _listedSettlements, or the lookup would
            // miss: relative to the data root and not to this folder, so "Settlements/Town" and
            // not "Town".
            std::string name = fs::relative(it->path(), Assets::Root(), ec).replace_extension().generic_string();
            if (!_listedSettlements.contains(name)) Info(name, "no world layout places this settlement");
        }
    }

    // A settlement template's record ("SettlementTemplates/Settlement_Town") names its map sprite.
    void NoteTemplateVisual(const std::string& layout, const std::string& templateName) {
        std::string record = "SettlementTemplates/" + templateName;
        // The insertion doubles as a visited test. A template is examined for the first layout
        // that names it and later calls return, so a missing record is reported once, under that
        // layout.
        if (!_templates.insert(templateName).second) return;
        if (!Assets::Exists(record)) {
            Warning(layout, "settlement template " + templateName + " has no record " + record);
            return;
        }
        std::optional<Json> json = Assets::LoadJson(record);
        // A record that cannot be loaded or is not an object leaves the text empty, so it gets the
        // same warning as a record without the key.
        std::string visual = json && json->is_object() ? json->value("settlementVisual", std::string()) : std::string();
        if (visual.empty()) Warning(record, "settlement template names no settlementVisual");
        NoteSprite(visual);
    }

    void CheckCurrencies() {
        for (const char* id : {"COIN", "FOOD", "XP", "GEM", "ENERGY"}) {
            std::string record = std::string("Currencies/Currency_") + id;
            std::optional<Json> json = Assets::Exists(record) ? Assets::LoadJson(record) : std::nullopt;
            if (!json || !json->is_object()) continue;  // the currency tests own the records themselves
            std::string sprite = json->value("currencySprite", std::string());
            if (sprite.empty()) Warning(record, "currency names no currencySprite");
            NoteSprite(sprite);
        }
    }

    // Every picture a record names must be drawn: in a sprite atlas, or a packaged picture.
    // Shop offers, read as plain records (the offer type belongs to the economy): an advertisement
    // price must be one the ad service pays itself, with the amount its card shows; an energy
    // reward must fit the energy grant's 32 bits; a price in several currencies names each once.
    void CheckShopOffers() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path folder = fs::path(Assets::Root()) / "Shop";
        // The shop folder is optional: without it there is no finding, unlike a missing data root.
        if (!fs::is_directory(folder, ec)) return;
        std::vector<std::string> names;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".json")
                names.push_back(fs::relative(it->path(), Assets::Root(), ec).replace_extension().generic_string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::optional<Json> j = Assets::LoadJson(name);
            if (!j || !j->is_object()) continue;  // reported by the parse check
            // Records are told apart by their keys, and one record may be both a screen and an
            // offer. Any one of the four offer keys is enough, so an incomplete offer is still
            // checked.
            if (j->contains("offers")) CheckShopScreen(name, *j);
            if (j->contains("rewardID") || j->contains("priceID") || j->contains("isNotFree") || j->contains("offerId"))
                CheckShopOffer(name, *j);
        }
    }

    // The caller must have made sure that "offers" exists, because operator[] on a const object
    // has no fallback for a missing key. The offers are only looked up by name here, not opened.
    void CheckShopScreen(const std::string& name, const Json& j) {
        const Json& offers = j["offers"];
        if (!offers.is_array()) return;
        for (const Json& offer : offers)
            if (!offer.is_string() || !Assets::Exists(offer.get<std::string>()))
                Error(name, "lists a missing offer " + offer.dump());
    }

    void CheckShopOffer(const std::string& name, const Json& j) {
        // The fallback's type decides what is read, which is why numbers pass int64_t{0}: a plain
        // 0 would read an int. A missing, null or wrongly typed key gives the fallback.
        auto read = [&j](const char* key, auto fallback) {
            auto it = j.find(key);
            using T = decltype(fallback);
            if (it == j.end() || it->is_null()) return fallback;
            if constexpr (std::is_same_v<T, std::string>) return it->is_string() ? it->get<std::string>() : fallback;
            else if constexpr (std::is_same_v<T, bool>) return it->is_boolean() ? it->get<bool>() : fallback;
            else return it->is_number() ? it->get<T>() : fallback;
        };
        // A missing isNotFree means that the offer has a price. A free offer switches both price
        // forms off, and an advertisement price takes precedence over a price in several
        // currencies.
        bool isNotFree = read("isNotFree", true);
        bool adPrice = isNotFree && read("useRewardedAdAsPrice", false);
        bool severalCurrencies = isNotFree && !adPrice && read("useMultipleCurrenciesAsPrice", false);
        std::string rewardId = read("rewardID", std::string("NONE"));
        // Resolved before the energy test, so that OTHER with an otherRewardID of ENERGY is held
        // to the same limit as ENERGY itself.
        if (rewardId == "OTHER") rewardId = read("otherRewardID", std::string());
        // When the special flag is set, rewardAmount no longer counts. With a rewardAmount of 5
        // and a specialRewardAmount of 20 the card shows 20, so adRewardAmount has to be 20.
        int64_t shownAmount = read("hasSpecialRewardAmount", false) ? read("specialRewardAmount", int64_t{0})
                                                                    : read("rewardAmount", int64_t{0});
        NoteSprite(read("offerIcon", std::string()));
        if (adPrice) {
            int64_t reason = read("adReason", int64_t{0});
            // Only FreeGems (1) and FreeEnergy (2) pay anything of their own.
            if (reason != 1 && reason != 2)
                Error(name, fmt::format("priced by an advertisement whose reason {} grants nothing itself", reason));
            // Compared even after a bad reason, so one offer can get both errors. A missing amount
            // reads as 0.
            int64_t adAmount = read("adRewardAmount", int64_t{0});
            if (adAmount != shownAmount)
                Error(name, fmt::format("its advertisement pays {} but its card shows {}", adAmount, shownAmount));
        }
        // The amount was read as 64 bits, so an oversized value arrives here unchanged: 3000000000
        // is above the limit of 2147483647 and is reported.
        if (rewardId == "ENERGY" &&
            (shownAmount > std::numeric_limits<int32_t>::max() || shownAmount < std::numeric_limits<int32_t>::min()))
            Error(name, fmt::format("energy reward {} is outside 32 bits", shownAmount));
        if (severalCurrencies) {
            std::set<std::string> seen;
            auto parts = j.find("currencyPrices");
            if (parts == j.end() || !parts->is_array()) return;
            for (const Json& part : *parts) {
                if (!part.is_object()) continue;
                std::string id = part.value("currencyId", std::string("NONE"));
                // Resolved before the repeat test. GEM beside an OTHER that stands for GEM is a
                // repeat, while two OTHER parts with different ids are not.
                if (id == "OTHER") id = part.value("otherCurrencyId", std::string());
                // Parts that name no currency are passed over, or two of them would look like a
                // repeat.
                if (id.empty() || id == "NONE") continue;
                if (!seen.insert(id).second) Error(name, "its price names " + id + " twice");
            }
        }
    }

    void CheckPictures() {
        // Has to run before the loop, since it adds the currency sprites to the set that the loop
        // reads.
        CheckCurrencies();
        // The set holds a shared sprite once, so it gets a single warning, filed under the
        // sprite's own name instead of a record's.
        for (const std::string& sprite : _sprites)
            if (!SpriteRegistry::Has(sprite)) Warning(sprite, "no atlas holds this sprite and no picture has its name");
    }
};

const char* LevelName(DataIssueLevel level) {
    switch (level) {
        case DataIssueLevel::Error: return "error";
        case DataIssueLevel::Warning: return "warning";
        default: return "info";
    }
}

}  // namespace

// Counts exactly this level, whereas Has also accepts levels that compare higher.
int DataCheckReport::Count(DataIssueLevel level) const {
    return static_cast<int>(
        std::count_if(issues.begin(), issues.end(), [level](const DataIssue& i) { return i.level == level; }));
}

// One finding has to meet all three conditions. The record name must match in full, the message
// only in part, and an empty fragment fits any message.
bool DataCheckReport::Has(DataIssueLevel level, const std::string& record, const std::string& fragment) const {
    return std::any_of(issues.begin(), issues.end(), [&](const DataIssue& i) {
        return i.level >= level && i.record == record && i.message.find(fragment) != std::string::npos;
    });
}

// Goes over the findings once for each level, so errors come first and findings of one level keep
// the order they were added in. The text is empty when nothing reaches the minimum.
std::string DataCheckReport::Describe(DataIssueLevel minimum) const {
    std::string out;
    for (DataIssueLevel level : {DataIssueLevel::Error, DataIssueLevel::Warning, DataIssueLevel::Info}) {
        if (level < minimum) continue;
        for (const DataIssue& i : issues)
            if (i.level == level) out += fmt::format("{}: {}: {}\n", LevelName(level), i.record, i.message);
    }
    return out;
}

// Each call starts with a fresh Checker, so no findings, noted sprites or visited templates carry
// over from an earlier check.
DataCheckReport CheckCampaignData() {
    Checker checker;
    checker.Run();
    return checker.report;
}

// Names one cache for each record type that the check handles as a typed object, layouts included,
// so a further type kept in an AssetCache needs its own line here. These calls do not concern
// records read as plain JSON, such as shop offers.
void ClearCampaignRecordCaches() {
    AssetCache<UnitStatSO>::Clear();
    AssetCache<UnitClassSO>::Clear();
    AssetCache<SettlementDataSO>::Clear();
    AssetCache<WorldSettlementLayoutSO>::Clear();
    AssetCache<WorldDefinitionSO>::Clear();
    AssetCache<Relationships::RelationShipData>::Clear();
}

}  // namespace vask
