// Purchase progress of shop offers: one small record per offer and scope, kept for the whole
// profile ("/shop_offer_progress.json") or in the active world's folder per additional id (a
// settlement). A key is the offer id alone (profile) or offer id + "__" + additional id (world).
//
// The profile cache loads once per run; the world cache follows the active world's path, so the
// first access after a world switch reads the new world's file. Each load of a world cache first
// carries legacy progress (settlement-scoped records in the profile file, legacy garrison ids in the
// default world's keys) into the default world's file. Damaged files load as empty and are kept
// aside by the save store.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Record.h"

namespace vask {

// One record. lastPurchaseTimeBinary: 0 for never, else UTC ticks in bits 0..61 and the kind of
// time in bits 62..63 (01 for UTC).
struct ShopOfferProgressSave {
    int purchasesMade = 0;
    int64_t lastPurchaseTimeBinary = 0;
};
VASK_RECORD(ShopOfferProgressSave, purchasesMade, lastPurchaseTimeBinary)

// The packed form of a UTC time, and back (the low 62 bits, whatever the kind bits say).
constexpr int64_t UtcKindBit = int64_t{1} << 62;
constexpr int64_t PackUtcTicks(int64_t utcTicks) { return utcTicks == 0 ? 0 : (utcTicks | UtcKindBit); }
constexpr int64_t UnpackUtcTicks(int64_t binary) { return binary & (UtcKindBit - 1); }

class ShopOfferProgressStorage {
public:
    using Cache = std::map<std::string, ShopOfferProgressSave, std::less<>>;
    // A file's entries in file order; a null entry has no record.
    using Entries = std::vector<std::pair<std::string, std::optional<ShopOfferProgressSave>>>;

    static constexpr const char* ProfileFile = "/shop_offer_progress.json";
    static constexpr const char* FileName = "shop_offer_progress.json";
    static constexpr const char* DefaultWorldFile = "worlds/default/shop_offer_progress.json";

    // Holds the progress files' writes back until the outermost batch ends, then writes each changed
    // file once with the same content (a restock resets many offers at once).
    class SaveBatch {
    public:
        SaveBatch();
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;
    };

    static int GetPurchasesMade(const std::string& offerId, const std::string& additionalId);
    static void SetPurchasesMade(const std::string& offerId, int value, const std::string& additionalId);
    // UTC ticks; 0 (the minimum date) when there is no record or it was never bought.
    static int64_t GetLastPurchaseTime(const std::string& offerId, const std::string& additionalId);
    static void SetLastPurchaseTime(const std::string& offerId, int64_t utcTicks, const std::string& additionalId);
    // Copies the old id's record to the new id in the world cache, unless the new one has one.
    static void MigrateAdditionalId(const std::string& offerId, const std::string& oldAdditionalId,
                                    const std::string& newAdditionalId);
    // Drops the world cache when it was loaded for that world (any world for a blank id).
    static void InvalidateWorldCache(const std::string& worldId);
    // Removes the profile's settlement-scoped legacy records; how many went.
    static int DeleteLegacySettlementScopedProfileProgress();

    // "" for a blank offer id, the offer id for a blank additional id, else offerId + "__" + additionalId.
    static std::string BuildKey(const std::string& offerId, const std::string& additionalId);
    static bool IsWorldLocal(const std::string& additionalId);
    static std::string GetActiveWorldSaveFile();
    static std::string GetDefaultWorldSaveFile() { return DefaultWorldFile; }
    // A key ending in a legacy garrison id of the default world, with that id's settlement id.
    static std::string RemapLegacyDefaultWorldSettlementKey(const std::string& key);
    static bool TryRemapLegacyDefaultWorldSettlementKeys(const Entries* source, Entries& remapped);
    static bool IsLegacySettlementScopedProfileKey(const std::string& key);
    static void TryMigrateLegacyWorldOfferProgressIfNeeded();

    // The caches, loading them first when needed.
    static Cache& EnsureProfileLoaded();
    static Cache& EnsureWorldLoaded();
    // Forgets both caches (tests, and a data folder that changed under the run).
    static void ResetForTests();

    // Reads a progress file; nullopt when there is none or it could not be read (then kept aside).
    static std::optional<Entries> LoadEntries(const std::string& path);
    static bool SaveEntries(const std::string& path, const Cache& cache);
};

}  // namespace vask
