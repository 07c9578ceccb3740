// The strategic layer's static service: relations between the factions and the player, and the
// checks the campaign and battle ask before a fight.
//
// The faction record of a world ("diplomacy.json") is read only once a world is loaded; until the
// strategic layer loads one, every faction counts as at peace with the player.
#pragma once

#include <string>

namespace vask {

struct BattleResult;
struct SettlementOwnershipChange;

class DiplomacyService {
public:
    // Removes and then adds its four bus handlers, so each is held once however often it is called.
    static void Initialize();
    // Writes the loaded record to the active world's "diplomacy.json"; nothing without a record.
    static void Save();
    static void ReloadForActiveWorld();
    static void ClearActiveWorldCache();
    // Drops the transient interception and relief battle garrisons (the map's world teardown).
    static void CleanupTransientBattleGarrisons();

    // False with a reason during a truce or against an ally; true otherwise and for garrisons of no
    // faction. Changes nothing.
    static bool CanPlayerStartBattleAgainst(const std::string& enemyGarrisonId, std::string& blockReason);
    // Declares the player's war on the garrison's faction, only from peace; true when it did.
    static bool TryDeclarePlayerWarForGarrison(const std::string& enemyGarrisonId, const std::string& reason);
    // Re-derives every settlement's relationship to the player from diplomacy.
    static void SyncVisualRelationshipCache();

    static bool hasLoadedRecord() { return _recordLoaded; }

private:
    static void HandleDayEnd();
    static void HandleBattleEnd(const BattleResult& result);
    static void HandleRetreat();
    static void HandleOwnershipChanged(const SettlementOwnershipChange& change);

    static inline bool _recordLoaded = false;
};

}  // namespace vask
