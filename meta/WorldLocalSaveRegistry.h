// The one list of per-world save files (in "worlds/<id>/"), which the world reset and the save
// previews use.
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
        "settlement_garrison_reseed_version.json",
        "settlement_variety_migrations.json",
        "europe_defense_stack_seeds_v1.json",
        "diplomacy.json",
        "shop_offer_progress.json",
        "world_completion.json",
    };
};

}  // namespace vask
