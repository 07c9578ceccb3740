// Stack levels, class repair, merging rule, saves, pictures and the stat computation.
#include "campaign/GarrisonUnit.h"

#include "campaign/CampaignManagerLink.h"

namespace vask {

namespace {
// A missing array is written as an explicit null instead of being left out, because ReadUpgrades
// treats the two differently: null comes back as missing, an absent key as the default.
void WriteUpgrades(Json& j, const char* name, const std::optional<std::vector<int>>& slots) {
    if (slots) j[name] = *slots;
    else j[name] = nullptr;
}

// Reads an int array member; null stays missing, a wrong shape keeps the default with a warning.
// A slot that is not a whole number an int holds reads as empty, with a warning.
void ReadUpgrades(const Json& j, const char* name, std::optional<std::vector<int>>& slots) {
    auto it = j.find(name);
    // An absent key leaves what the caller put in `slots`, which for a new GarrisonUnitSave is
    // twelve slots of -1.
    if (it == j.end()) return;
    if (it->is_null()) {
        slots.reset();
        return;
    }
    if (!it->is_array()) {
        record_detail::NoteMisfit();
        Log::Warning("Record: member \"{}\" is not an array; default kept", name);
        return;
    }
    // Built apart and moved in at the end. A bad value still takes up a place, since a slot's
    // position is its class level: [0, "x", 2] becomes {0, -1, 2}, not {0, 2}.
    std::vector<int> values;
    for (const Json& v : *it) {
        int slot = -1;
        if (!record_detail::ReadNumber(v, slot)) {
            record_detail::NoteMisfit();
            Log::Warning("Record: member \"{}\" holds {}, not an upgrade slot; read as empty", name, v.dump());
            // Set again so that the slot reads as empty whatever the failed read left in it.
            slot = -1;
        }
        values.push_back(slot);
    }
    slots = std::move(values);
}
}  // namespace

void to_json(Json& j, const GarrisonUnitSave& v) {
    j = Json::object();
    j["unitCount"] = v.unitCount;
    j["unitClassName"] = v.unitClassName;
    WriteUpgrades(j, "unitUpgrades", v.unitUpgrades);
    j["unitExp"] = v.unitExp;
}

// Members the object lacks keep the values already in `v`, so a partial record falls back to the
// struct's defaults. A value that is no object changes nothing.
void from_json(const Json& j, GarrisonUnitSave& v) {
    if (!j.is_object()) {
        record_detail::NoteMisfit();
        return;
    }
    record_detail::ReadMember(j, "unitCount", v.unitCount);
    record_detail::ReadMember(j, "unitClassName", v.unitClassName);
    ReadUpgrades(j, "unitUpgrades", v.unitUpgrades);
    record_detail::ReadMember(j, "unitExp", v.unitExp);
}

void to_json(Json& j, const GarrisonSave& v) {
    j = Json::object();
    if (v.garrisonUnitsSave) j["garrisonUnitsSave"] = *v.garrisonUnitsSave;
    else j["garrisonUnitsSave"] = nullptr;
}

void from_json(const Json& j, GarrisonSave& v) {
    if (!j.is_object()) {
        record_detail::NoteMisfit();
        Log::Warning("Record: a garrison save is a JSON {}, not a record; left empty", j.type_name());
        return;
    }
    auto it = j.find("garrisonUnitsSave");
    // The list stays as the caller passed it, null for a new record. An empty array is different:
    // it ends as a list that is present but holds no stacks.
    if (it == j.end() || it->is_null()) return;
    if (!it->is_array()) {
        record_detail::NoteMisfit();
        Log::Warning("Record: member \"garrisonUnitsSave\" is not an array; default kept");
        return;
    }
    std::vector<GarrisonUnitSave> units;
    for (const Json& u : *it) {
        // Checked before the stack is read, because the stack's own from_json would merely return
        // on a non-object and a default stack of zero soldiers would enter the list.
        if (!u.is_object()) {
            record_detail::NoteMisfit();
            Log::Warning("Record: a garrison stack is a JSON {}, not a stack; left out", u.type_name());
            continue;
        }
        GarrisonUnitSave s;
        from_json(u, s);
        // No army holds fewer than no soldiers; such a stack is no stack.
        if (s.unitCount < 0) {
            record_detail::NoteMisfit();
            Log::Warning("Record: a garrison stack holds {} soldiers; the stack is left out", s.unitCount);
            continue;
        }
        units.push_back(std::move(s));
    }
    v.garrisonUnitsSave = std::move(units);
}

// Scans from the back, so a gap does not end the search: {0, -1, 2, -1} gives 2.
int GarrisonUnit::UnitLevelIndex() const {
    if (!unitUpgrades) return -1;
    for (int i = static_cast<int>(unitUpgrades->size()) - 1; i >= 0; --i)
        if ((*unitUpgrades)[i] != -1) return i;
    return -1;
}

// No filled slot gives -1 + 2 = 1, slot 0 filled gives 2, all twelve filled give 13.
int GarrisonUnit::UnitLevel() const { return unitUpgrades ? UnitLevelIndex() + 2 : -1; }

void GarrisonUnit::CheckForErrors() {
    ICampaignManagerLink* gm = ICampaignManagerLink::Current();
    if (!gm) return;
    // Fills whichever of the two fields is missing from the other. With both missing there is
    // nothing to go by and both stay as they are.
    if (unitClass && unitClassEnum == UnitClass::None) unitClassEnum = gm->GetUnitClassEnum(unitClass);
    else if (!unitClass && unitClassEnum != UnitClass::None) unitClass = gm->GetUnitClassSO(unitClassEnum);
    if (unitClass && unitClassEnum != UnitClass::None) {
        // A record the registry does not know comes back as None and is kept. Only a record
        // registered under another class is replaced.
        UnitClass registered = gm->GetUnitClassEnum(unitClass);
        // The enumeration is what saves keep, so it wins over a mismatched record.
        if (registered != UnitClass::None && registered != unitClassEnum) unitClass = gm->GetUnitClassSO(unitClassEnum);
    }
    if (!unitUpgrades) unitUpgrades = NewUpgradeSlots();
    else if (unitUpgrades->size() < UpgradeSlotCount) unitUpgrades->resize(UpgradeSlotCount, -1);
}

// Equal pointers cover both the same array and two missing ones. A missing array counts as length
// 0, so it equals twelve slots of -1, and {1} equals {1, -1, -1}.
bool GarrisonUnit::UpgradesEqualForStacking(const std::vector<int>* a, const std::vector<int>* b) {
    if (a == b) return true;
    size_t na = a ? a->size() : 0, nb = b ? b->size() : 0;
    size_t n = std::max(na, nb);
    for (size_t i = 0; i < n; ++i) {
        int va = i < na ? (*a)[i] : -1;
        int vb = i < nb ? (*b)[i] : -1;
        if (va != vb) return false;
    }
    return true;
}

// The upgrades are copied, so a change to the clone's slots leaves this stack alone; the class
// record is shared. This stack's own count is not reduced, and a short array is copied without
// padding.
std::shared_ptr<GarrisonUnit> GarrisonUnit::CloneForBattleInstance() const {
    auto clone = std::make_shared<GarrisonUnit>();
    clone->unitCount = 1;
    clone->unitClass = unitClass;
    clone->unitClassEnum = unitClassEnum;
    clone->unitExp = unitExp;
    clone->unitUpgrades = unitUpgrades ? *unitUpgrades : NewUpgradeSlots();
    return clone;
}

void GarrisonUnit::ApplySave(const GarrisonUnitSave& save, const UnitClassSO* resolvedClass) {
    unitCount = save.unitCount;
    // The number is kept even when `resolvedClass` is null, so GetSave writes the same class back
    // and CheckForErrors can still look the record up from it.
    unitClassEnum = static_cast<UnitClass>(save.unitClassName);
    unitExp = save.unitExp;
    unitClass = resolvedClass;
    unitUpgrades = save.unitUpgrades ? *save.unitUpgrades : NewUpgradeSlots();
    if (unitUpgrades->size() < UpgradeSlotCount) unitUpgrades->resize(UpgradeSlotCount, -1);
}

// The class is saved only through its enumeration value, so a stack that has just its record set
// needs CheckForErrors first or it saves as None. A missing array is saved as twelve empty slots,
// never as null.
GarrisonUnitSave GarrisonUnit::GetSave() const {
    GarrisonUnitSave save;
    save.unitCount = unitCount;
    save.unitClassName = static_cast<int>(unitClassEnum);
    save.unitUpgrades = unitUpgrades ? *unitUpgrades : NewUpgradeSlots();
    save.unitExp = unitExp;
    return save;
}

bool GarrisonUnit::UpgradeUnitLevel(int upgradeIndex) {
    if (!unitUpgrades) return false;
    // With {0, 2, -1, ...} the last filled slot is 1, so the choice goes into slot 2. With all
    // twelve filled this gives 12, which the size check refuses.
    int slot = UnitLevelIndex() + 1;
    if (slot >= static_cast<int>(unitUpgrades->size())) return false;
    (*unitUpgrades)[slot] = upgradeIndex;
    return true;
}

std::string GarrisonUnit::UnitSprite() const {
    if (!unitClass) return {};
    const UnitClassSO& c = *unitClass;
    if (c.classLevels.empty()) return c.classDefaultIcon;
    // Undoes the + 2 of UnitLevel to get back the last filled slot: -1 for a stack without
    // upgrades and -3 without an array, both of which end at the class's default icon.
    int k = UnitLevel() - 2;
    if (k < 0 || k >= c.LevelCount() || !c.classLevels[k]) return c.classDefaultIcon;
    const LevelData& level = *c.classLevels[k];
    int branches = static_cast<int>(level.levelUpgrades.size());
    // A branch's own picture counts only where the level offers a choice; with a single branch the
    // level's picture is used even if the branch has one.
    if (branches > 1 && unitUpgrades && k < static_cast<int>(unitUpgrades->size())) {
        int v = (*unitUpgrades)[k];
        if (const LevelUpgrade* branch = level.Branch(v); branch && !branch->branchSprite.empty())
            return branch->branchSprite;
    }
    if (!level.classLevelSprite.empty()) return level.classLevelSprite;
    return c.classDefaultIcon;
}

// Upgrades are applied in slot order and, within a branch, in list order, so order changes the
// result: base 10 with +5 and then x2 gives 30, the other way round 25.
float GarrisonUnit::UnitStat(const UnitStatSO* stat) const {
    if (!stat || !unitClass) {
        Log::Error("UnitStat or UnitClass is null! (stat {}, class {} from {})", stat ? stat->assetName : "none",
                   UnitClassName(unitClassEnum), unitClass ? unitClass->assetName : "no record");
        return -2;
    }
    const UnitClassSO& c = *unitClass;
    float value = 0;
    if (!c.TryGetBaseStat(stat, value)) {
        Log::Warning("Requesting UnitStat: " + stat->statName + ", which is not present on UnitClass: " + c.ClassName());
        return -1;
    }
    if (!unitUpgrades) return value;
    const std::vector<int>& slots = *unitUpgrades;
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        int v = slots[i];
        // Empty slots are passed over before the level check, so a class with fewer than twelve
        // levels logs an error only for a slot that is really filled.
        if (v < 0) continue;
        if (i >= c.LevelCount()) {
            Log::Error("Level {} upgrade selected, but UnitClass {} does not have that many levels defined!", i,
                       c.ClassName());
            continue;
        }
        const std::optional<LevelData>& level = c.classLevels[i];
        if (!level || v >= static_cast<int>(level->levelUpgrades.size())) {
            Log::Warning("Upgrade index {} out of range at level {} for class {}", v, i, c.ClassName());
            continue;
        }
        const LevelUpgrade* branch = level->Branch(v);
        if (!branch) continue;
        for (const LevelUpgradeValue& change : branch->levelUpgradeValues) {
            switch (change.upgradeType) {
                case UpgradeType::Additive:
                    if (change.upgradeStat == stat) value += change.upgradeAdditiveValue;
                    break;
                case UpgradeType::Multiplicative:
                    if (change.upgradeStat == stat) value *= change.upgradeMultiplicativeValue;
                    break;
                case UpgradeType::Absolute:
                    // Drops everything computed so far; only changes that come after it still
                    // count.
                    if (change.upgradeStat == stat) value = change.upgradeAbsoluteValue;
                    break;
                case UpgradeType::ClassChange:
                    // Logged whichever stat was asked for, since this case does not compare
                    // `upgradeStat`; the value stays unchanged.
                    Log::Warning(
                        "Selected upgrade at level {} for class {} is a class change, which cannot be applied to stats "
                        "directly. Skipping.",
                        i, c.ClassName());
                    break;
            }
        }
    }
    return value;
}

}  // namespace vask
