// The strategic layer's static service: relations between the factions and the player, and the
// checks the campaign and battle ask before a fight.
// Not built yet: no "diplomacy.json" is read or written, its handlers do nothing, all are at peace.
#pragma once

#include <string>

namespace vask {

struct BattleResult;
struct SettlementOwnershipChange;

class DiplomacyService {
public:
    // Removes and then adds its four bus handlers, so each is held once however often it is called.
    static void Initialize();
    // Meant to write the active world's "diplomacy.json"; no record is ever loaded, so it writes nothing.
    static void Save();
    static void ReloadForActiveWorld();
    static void ClearActiveWorldCache();
    // Meant to drop the transient interception and relief battle garrisons; there are none yet.
    static void CleanupTransientBattleGarrisons();

    // Whether the player may attack the garrison (false with a reason during a truce or against an
    // ally, once relations exist); with every faction at peace it is always true. Changes nothing.
    static bool CanPlayerStartBattleAgainst(const std::string& enemyGarrisonId, std::string& blockReason);
    // Always false and changes nothing: no faction exists to declare war on yet. (It is to declare
    // the player's war on the garrison's faction, only from peace, and answer whether it did.)
    static bool TryDeclarePlayerWarForGarrison(const std::string& enemyGarrisonId, const std::string& reason);
    // Re-derives every settlement's relationship to the player from diplomacy; without a record the
    // saved relationships stay as they are.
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
