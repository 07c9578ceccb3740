// Who owns a settlement and how it stands to the player; both are saved as their integers.
#pragma once

#include <array>
#include <string_view>

namespace vask::Relationships {

// The five computer factions and the player. None is no owner; 0 is not a member.
enum class OwnerType : int { Centerals = 1, Leftens = 2, Rightins = 3, Sands = 4, Tundras = 5, Player = 99, None = 100 };

// A settlement's relationship to the player; player-owned settlements have Player.
enum class RelationshipType : int { Neutral = 0, Enemy = 1, Ally = 2, Player = 3, Trade = 4, None = 99 };

// Every member in increasing value.
inline constexpr std::array<OwnerType, 7> AllOwnerTypes = {OwnerType::Centerals, OwnerType::Leftens,
                                                           OwnerType::Rightins,  OwnerType::Sands,
                                                           OwnerType::Tundras,   OwnerType::Player,
                                                           OwnerType::None};
inline constexpr std::array<RelationshipType, 6> AllRelationshipTypes = {
    RelationshipType::Neutral, RelationshipType::Enemy, RelationshipType::Ally,
    RelationshipType::Player,  RelationshipType::Trade, RelationshipType::None};

// The computer factions in increasing value.
inline constexpr std::array<OwnerType, 5> ComputerFactions = {OwnerType::Centerals, OwnerType::Leftens,
                                                              OwnerType::Rightins, OwnerType::Sands,
                                                              OwnerType::Tundras};

constexpr bool IsDefinedOwnerType(int value) { return (value >= 1 && value <= 5) || value == 99 || value == 100; }
constexpr bool IsDefinedRelationshipType(int value) { return (value >= 0 && value <= 4) || value == 99; }

// Member names ("Centerals"); "Unknown" for a value outside the enumeration.
constexpr std::string_view OwnerTypeName(OwnerType o) {
    switch (o) {
        case OwnerType::Centerals: return "Centerals";
        case OwnerType::Leftens: return "Leftens";
        case OwnerType::Rightins: return "Rightins";
        case OwnerType::Sands: return "Sands";
        case OwnerType::Tundras: return "Tundras";
        case OwnerType::Player: return "Player";
        case OwnerType::None: return "None";
    }
    return "Unknown";
}

constexpr std::string_view RelationshipTypeName(RelationshipType r) {
    switch (r) {
        case RelationshipType::Neutral: return "Neutral";
        case RelationshipType::Enemy: return "Enemy";
        case RelationshipType::Ally: return "Ally";
        case RelationshipType::Player: return "Player";
        case RelationshipType::Trade: return "Trade";
        case RelationshipType::None: return "None";
    }
    return "Unknown";
}

}  // namespace vask::Relationships
