// The map object of one settlement: binds its definition, live state and two garrisons, tints its
// sprite by owner, opens its panel when the party touches it, runs the player's attack up to the
// battle and the conquest after it, resets or tops up its garrisons at each day's end, and applies
// the one-shot garrison migrations that older saves need.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "campaign/SettlementState.h"
#include "core/Event.h"
#include "core/JsonDataService.h"
#include "economy/ShopOffers.h"
#include "engine/assets/Record.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventData.h"

namespace vask {

class Garrison;
struct BattleResult;
struct UnitClassSO;
namespace SettlementData {
struct SettlementDataSO;
}

// "settlement_garrison_reseed_version.json".
struct SettlementGarrisonReseedVersionSave {
    int version = 0;
};
VASK_RECORD(SettlementGarrisonReseedVersionSave, version)

class SettlementController : public Component, public IPointerClickHandler, public IShopOfferAdditionalIdProvider {
public:
    static constexpr const char* EconomyVarietyMigrationKeyPrefix = "Vask_SettlementEconomyVariety_v1_";
    static constexpr int LegacySettlementMaxGarrisonCount = 20;
    static constexpr int CurrentSettlementGarrisonReseedVersion = 1;
    static constexpr const char* ReseedVersionFileName = "settlement_garrison_reseed_version.json";
    static constexpr const char* LegacyReseedVersionFile = "/settlement_garrison_reseed_version.json";

    // --- Authored ---
    const SettlementData::SettlementDataSO* settlementSO = nullptr;  // set by ConfigureRuntime
    ObjectTemplate battleMarkerTemplate;  // the marker shown while the player attacks here
    Ref<Garrison> _mercGarrison;
    Ref<SpriteRenderer> settlementVisual;
    std::vector<const ShopOfferSO*> shopOffers;
    float punchStrength = 0.5f;
    float punchDuration = 0.1f;

    // Raised at every refresh with the bound state.
    Event<SettlementData::SettlementState*> OnSettlementDataUpdated;

    // --- Lifecycle ---
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;
    void OnCollisionEnter2D(const Collision2D& collision) override;
    void OnCollisionExit2D(const Collision2D& collision) override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;
    void OnPointerClick(PointerEventData& e) override;

    // --- Identity and binding ---
    std::string SettlementId() const;
    const SettlementData::SettlementDataSO* SettlementDefinition() const { return settlementSO; }
    SettlementData::SettlementState* State() const { return _state; }
    Garrison* CityGarrison() const;
    Garrison* MercGarrison() const;
    // Set by the map before the settlement starts: the definition and both garrison ids.
    void ConfigureRuntime(const SettlementData::SettlementDataSO* data, const std::string& cityGarrisonId,
                          const std::string& mercGarrisonId);
    void Initialize();
    void ReloadStateFromCurrent();
    void RefreshFromState();
    void RefreshVisualsFromState() { RefreshFromState(); }

    // --- Panel and market ---
    std::string GetSettlementName() const;
    std::shared_ptr<Sprite> GetSettlementIcon() const;
    std::string GetAdditionalShopOfferId() const override { return SettlementId(); }
    std::string GetLegacyAdditionalShopOfferId() const;
    float GetMaxGarrisonUpkeep() const;
    static float CalculateGarrisonUpkeep(const Garrison* garrison);

    // --- The player's attack ---
    void ConquerSettlement();
    bool isEngaged() const { return _engaged; }
    GameObject* activeBattlePoint() const { return _activeBattlePoint.get(); }

    // --- Day's end ---
    void ReplenishNpcCityGarrisonIfNeeded();
    void ReplenishMercRecruitsForDay();

    // --- Migrations ---
    void SeedGarrisonsIfFirstRun();
    void ReseedSettlementGarrisonsIfVersionRequiresIt();
    void TryUpgradeNpcGarrisonsToVariedTemplate();
    // Forgets the reseed decision, so the next settlement to initialise reads the file again. The
    // map calls it when it tears a world down, before the next load.
    static void ResetGarrisonReseedDecision();
    static std::optional<SettlementGarrisonReseedVersionSave> LoadSettlementGarrisonReseedVersion();
    static void SaveSettlementGarrisonReseedVersion();
    static void TryMigrateSettlementGarrisonReseedVersionIfNeeded();
    static JsonDataService& SettlementGarrisonReseedVersionDataService();
    // Writes what this frame's settlement starts marked (the reseed version and the variety
    // store), once each; the engine calls it at every frame's end.
    static void FlushStartupWrites();
    static void DropStartupWrites();

    // The per-world record of garrisons already moved to the varied templates.
    class SettlementVarietyMigrationStore {
    public:
        static constexpr const char* FileName = "settlement_variety_migrations.json";
        static constexpr const char* LegacyFile = "/settlement_variety_migrations.json";
        struct Save {
            std::vector<std::string> migratedGarrisonIds;
        };

        static bool IsMigrated(const std::string& garrisonId);
        static void MarkMigrated(const std::string& garrisonId);
        static void EnsureLoaded();
        // True when the file was written.
        static bool Persist();
        // Writes the set if a settlement's start changed it; false when that write failed.
        static bool FlushPending();
        // Forgets that write (the set keeps the ids, and the next mark writes them).
        static void DropPending();
        static void TryMigrateLegacySaveIfNeeded();
        static std::string GetActiveSaveFile();
        static std::string GetDefaultSaveFile() { return "worlds/default/settlement_variety_migrations.json"; }
        // Forgets the cache (tests that swap the data folder).
        static void ResetCache();

    private:
        static JsonDataService& DataService();
        static bool PersistOrDefer(const std::string& legacyKey);
        static inline std::set<std::string> _cache;
        static inline bool _isLoaded = false;
        static inline bool _unsaved = false;  // the set holds ids the file does not
        static inline bool _persistPending = false;  // a start changed the set; written at the frame's end
        static inline std::vector<std::string> _pendingLegacyKeys;  // old flags to drop once that write is done
        static inline std::string _loadedWorldPath;
    };

private:
    void Subscribe();
    void OnBattleEnd(const BattleResult& result);
    void OnPlayerRetreated();
    void EndEngagement();
    void ResolveEmptyGarrisonConquest(const std::string& enemyId);
    void TrySeedCityGarrisonIfEmpty(const UnitClassSO* warrior);
    void TryUpgradeSavedGarrisonToVariedTemplate(Garrison* garrison, bool cityTemplate, const UnitClassSO* warrior);
    void HandlePartyContactBegan(GameObject* other);
    void HandlePartyContactEnded(GameObject* other);
    static const UnitClassSO* WarriorClass();

    SettlementData::SettlementState* _state = nullptr;
    Ref<Garrison> _cityGarrison;
    Ref<GameObject> _activeBattlePoint;
    Tween _punchTween;
    Vector3 _visualRestPosition;
    bool _engaged = false;
    bool _subscribedReload = false;

    static inline bool _reseedDecided = false;
    static inline bool _reseedDue = false;
    static inline std::string _reseedDecisionPath;
    static inline bool _deferStartupWrites = false;  // inside a settlement's Start
    static inline std::string _pendingReseedVersionPath;  // empty: nothing to write
};

VASK_RECORD(SettlementController::SettlementVarietyMigrationStore::Save, migratedGarrisonIds)

// The one-time reseed of the world "europe": its garrisons predate the defence templates.
class EuropeSettlementGarrisonSeedMigration {
public:
    static constexpr const char* FileName = "europe_defense_stack_seeds_v1.json";
    struct MigrationSave {
        bool migrated = false;
        int cityGarrisonsReseeded = 0;
        int mercGarrisonsReseeded = 0;
    };

    static void RunIfNeeded(const std::string& worldId, const std::vector<Ref<SettlementController>>* settlements);
    static bool IsMigrated();
    static void MarkMigrated(int cityGarrisonsReseeded, int mercGarrisonsReseeded);
    static bool HasDefenseTemplate(const SettlementData::SettlementState* state);
    static bool ShouldReseedMercGarrison(const Garrison* garrison);
    static std::string GetSaveFilePath();

private:
    static JsonDataService& DataService();
};

VASK_RECORD(EuropeSettlementGarrisonSeedMigration::MigrationSave, migrated, cityGarrisonsReseeded,
            mercGarrisonsReseeded)

}  // namespace vask
