// The registry of the active world's settlements: one live SettlementState per definition, in
// definition order and by id, saved to the world's "settlements.json" (version 5; the older shapes
// 4, 3 and the bare owner map are read and rewritten as 5).
//
// The authored record carries the definitions used until a world is loaded; start-up installs a
// run-time copy as Current, which builds the states, reads the world's file and syncs the player's
// relationships (which saves the file). Owner changes go through ConquestService.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "campaign/ConquestService.h"
#include "campaign/SettlementDataSO.h"
#include "campaign/SettlementState.h"
#include "engine/assets/Record.h"

namespace vask {
struct WorldSettlementLayoutSO;
}

namespace vask::SettlementData {

// A settlement's economy and templates as "settlements.json" keeps them.
struct SettlementRuntimeSave {
    std::string defaultDisplayName;
    int settlementType = 0;
    int baseGarrison = 0;
    int baseIncome = 0;
    float mercDailyRefillFraction = 0;
    std::vector<SettlementRuntimeGarrisonStack> cityDefenseTemplate;
    std::vector<SettlementRuntimeGarrisonStack> mercRecruitTemplate;
};
VASK_RECORD(SettlementRuntimeSave, defaultDisplayName, settlementType, baseGarrison, baseIncome,
            mercDailyRefillFraction, cityDefenseTemplate, mercRecruitTemplate)

// The settlement file. The dictionaries are JSON objects keyed by settlement id, in the registry's
// order; they stay JSON here so that order survives a round trip.
struct SettlementsSaveFileV5 {
    int version = 5;
    Json ownerBySettlementId;
    Json relationshipBySettlementId;
    Json offerPurchasesBySettlementId;
    Json customNameBySettlementId;
    Json runtimeBySettlementId;
};
VASK_RECORD(SettlementsSaveFileV5, version, ownerBySettlementId, relationshipBySettlementId,
            offerPurchasesBySettlementId, customNameBySettlementId, runtimeBySettlementId)

// What one read of a settlement file gave, whatever its shape. A dictionary the shape lacks is null.
struct LoadedSettlementSave {
    Json ownerBySettlementId;
    Json relationshipBySettlementId;
    Json offerPurchasesBySettlementId;
    Json customNameBySettlementId;
    Json runtimeBySettlementId;
    bool keysAreLegacyEnumValues = false;  // keys are the numbers of the old settlement names
    bool shouldUpgradeToV5 = false;
};

class SettlementsData {
public:
    static constexpr const char* LegacySaveFile = "/settlements.json";
    static constexpr const char* SaveFileName = "settlements.json";
    static constexpr int CurrentSaveVersion = 5;
    static constexpr int MaxCustomNameLength = 32;
    static constexpr const char* RecordName = "SettlementsData";

    // The authored definitions (not owned: packaged definitions live for the whole run).
    std::vector<const SettlementDataSO*> _defaultSettlements;

    // The installed run-time copy; null until start-up installs it.
    static SettlementsData* Current() { return _current.get(); }
    // Installs a copy of the record: builds the states, loads the active world's file and syncs the
    // player's relationships. A missing record throws std::invalid_argument naming "asset".
    static void SetCurrent(const SettlementsData* asset);
    // Replaces the definitions of Current by a world's layout and reloads (the world switch).
    static void LoadForWorld(const WorldSettlementLayoutSO* layout);
    // Builds, loads, syncs and then raises OnSettlementsStateReloaded.
    void ReloadForActiveWorld();

    // --- Queries ---
    bool TryGet(const std::string& settlementId, SettlementState*& state) const;
    bool TryGet(SettlementName name, SettlementState*& state) const;
    // Like TryGet, but an unlisted or blank id logs an error.
    SettlementState* Get(const std::string& settlementId) const;
    SettlementState* Get(SettlementName name) const;
    std::string GetDisplayName(const std::string& settlementId) const;
    int TotalSettlementCount() const { return static_cast<int>(_runtimeSettlements.size()); }
    int CountSettlementsOwnedBy(Relationships::OwnerType ownerType) const;
    const std::vector<std::shared_ptr<SettlementState>>& DebugGetRuntimeSettlements() const {
        return _runtimeSettlements;
    }
    int GetTotalPlayerIncome() const;

    // --- Changes (each saves the file) ---
    // Only ConquestService calls the full form in the running game.
    void ChangeSettlementOwnership(const std::string& settlementId, Relationships::OwnerType newOwner,
                                   ConquestReason reason, Relationships::OwnerType actor);
    void ChangeSettlementOwnership(const std::string& settlementId, Relationships::OwnerType newOwner);
    void ChangeSettlementOwnership(SettlementName name, Relationships::OwnerType newOwner);
    void SetCustomName(const std::string& settlementId, const std::string& customName);
    static std::string SanitizeCustomName(const std::string& customName);
    // Every settlement of that faction not yet hostile becomes Enemy.
    void DeclareHostilityTowardsFaction(Relationships::OwnerType faction);
    int GetOfferPurchases(const std::string& settlementId, const std::string& offerId) const;
    int GetOfferPurchases(SettlementName name, const std::string& offerId) const;
    void IncrementOfferPurchases(const std::string& settlementId, const std::string& offerId, int amount);
    void IncrementOfferPurchases(SettlementName name, const std::string& offerId, int amount);

    // Writes the active world's file.
    void SaveState() const;
    static std::string GetActiveWorldSaveFile();
    static std::string GetDefaultWorldSaveFile() { return "worlds/default/settlements.json"; }

    // --- Building blocks ---
    static SettlementState CreateInitialState(const SettlementDataSO* def);
    static std::vector<SettlementRuntimeGarrisonStack> BuildRuntimeTemplate(const SettlementDataSO* def);
    static std::vector<SettlementRuntimeGarrisonStack> CloneTemplate(
        const std::vector<SettlementRuntimeGarrisonStack>& source);
    static SettlementRuntimeSave CreateRuntimeSave(const SettlementState& state);
    static void ApplyRuntimeSave(SettlementState& state, const SettlementRuntimeSave& save);
    // Reads a settlement file in any of its shapes; false when there is none or it is unusable (an
    // unusable file is kept aside by the store, so no later save overwrites it).
    static bool TryReadSettlementSave(const std::string& saveFile, LoadedSettlementSave& save);
    static bool TryResolveSavedSettlementId(const std::string& savedKey, bool keyIsLegacyEnumValue,
                                            std::string& settlementId);

    void InitializeRuntimeFromDefaults();
    void LoadState();
    void TryMigrateLegacySaveIfNeeded();
    bool TryLoadStateFrom(const std::string& saveFile, bool saveUpgrade);
    void ApplySaveState(const LoadedSettlementSave& save);
    void SaveStateTo(const std::string& saveFile) const;
    void SyncPlayerOwnedSettlementRelationships();

    // The packaged record: {"_defaultSettlements": ["Settlements/...", ...]}. Definitions that cannot
    // be read are logged and skipped; a record that is missing, unreadable or names no readable
    // definition gives null, with the reason in `problem`.
    static std::shared_ptr<SettlementsData> LoadPackaged(const std::string& name = RecordName,
                                                         std::string* problem = nullptr);
    // Drops Current (tests).
    static void ResetCurrent() { _current.reset(); }

    SettlementsData() = default;
    // A copy holds the definitions only; its states are built when it is installed.
    SettlementsData(const SettlementsData& other) : _defaultSettlements(other._defaultSettlements) {}
    SettlementsData& operator=(const SettlementsData& other) {
        _defaultSettlements = other._defaultSettlements;
        return *this;
    }

private:
    std::vector<std::shared_ptr<SettlementState>> _runtimeSettlements;
    // States of earlier builds: no longer the registry's, but alive for whoever still holds one.
    std::vector<std::shared_ptr<SettlementState>> _detachedSettlements;
    std::map<std::string, SettlementState*, SettlementIds::Comparer> _byId;
    bool _built = false;

    static inline std::unique_ptr<SettlementsData> _current;
};

}  // namespace vask::SettlementData
