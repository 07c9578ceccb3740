// The relation between two factions and the payload of the bus's five diplomacy events.
#pragma once

#include <string>

#include "campaign/OwnerType.h"

namespace vask {

enum class DiplomacyRelationState : int { Peace = 0, War = 1, Alliance = 2, Truce = 3 };

// Made once per change and handed to every handler.
struct DiplomacyRelationChange {
    Relationships::OwnerType factionA = Relationships::OwnerType::None;
    Relationships::OwnerType factionB = Relationships::OwnerType::None;
    DiplomacyRelationState oldRelation = DiplomacyRelationState::Peace;
    DiplomacyRelationState newRelation = DiplomacyRelationState::Peace;
    // Empty when the caller gave none; else "Peace", "Alliance", "BreakAlliance", "TruceExpired" or
    // the reason given with a declaration of war.
    std::string reason;
};

}  // namespace vask
