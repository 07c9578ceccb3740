// The one list of per-world save files (in "worlds/<id>/"), which the world reset and the save
// previews use, and the files the world "default" kept at the data folder's root before worlds
// had folders of their own.
#pragma once

#include <array>

namespace vask {

class WorldLocalSaveRegistry {
public:
    static constexpr std::array<const char*, 10> SaveFileNames = {
        "currency_cache.json",
        "garrisons.json",
        "player_map_position.json",
        "settlements.json",
        "world_completion.json",
        "europe_defense_stack_seeds_v1.json",
        "settlement_garrison_reseed_version.json",
        "settlement_variety_migrations.json",
        "shop_offer_progress.json",
        "diplomacy.json",
    };
    static constexpr std::array<const char*, 7> LegacyDefaultWorldSaveFileNames = {
        "currency_cache.json",
        "garrisons.json",
        "player_map_position.json",
        "settlements.json",
        "world_completion.json",
        "settlement_garrison_reseed_version.json",
        "settlement_variety_migrations.json",
    };
};

}  // namespace vask
