// Our packaged worlds against the siege camp's placement: for every settlement and every direction a
// besieging army can come from (any other settlement, or none), some camp candidate lies on the map,
// so the every-frame fallback warning never shows with our data.
#include <gtest/gtest.h>

#include "campaign/SettlementController.h"
#include "campaign/WorldDefinitionSO.h"
#include "meta/GameTestSupport.h"
#include "meta/WorldSwitchService.h"
#include "strategy/CampaignArmyVisualManager.h"

namespace vask::test {
namespace {

// Loads each world in turn, gathers its settlements' positions, then has the marker manager build
// camp candidates for each settlement and approach direction. Settlements with a direction that
// yields no candidate on the map are collected and reported together per world. The running game
// and `map` come from the base fixture.
class SiegeCampPlacementTest : public StartedGameTest {};

TEST_F(SiegeCampPlacementTest, EverySettlementOfBothWorldsHasACampOnTheMapFromEveryDirection) {
    CampaignArmyVisualManager* markers = CampaignArmyVisualManager::Current();
    ASSERT_NE(markers, nullptr);
    for (const char* world : {"worlds/default", "worlds/europe"}) {
        SCOPED_TRACE(world);
        const WorldDefinitionSO* definition = WorldDefinitionSO::Load(world);
        ASSERT_NE(definition, nullptr);
        WorldDefinitionRuntime runtime = definition->ToRuntime();
        ASSERT_TRUE(WorldSwitchService::Current()->TryStartWorld(&runtime, nullptr));
        // The switch finishes over later frames; reading settlements straight away could still
        // find the previous world's.
        Frames(10);
        ASSERT_TRUE(WorldSwitchService::Current()->HasLoadedWorld());
        std::vector<Vector3> positions;
        std::vector<std::string> ids;
        for (const auto& settlement : map->RegisteredSettlements())
            if (SettlementController* s = settlement.get()) {
                Vector3 p = s->transform().position();
                positions.push_back({p.x, p.y, 0});
                ids.push_back(s->SettlementId());
            }
        // Guards against an empty list, with which the loops below would pass without checking
        // anything.
        ASSERT_GT(positions.size(), 10u);
        ASSERT_FALSE(CampaignArmyVisualManager::IsValidWorldPosition({100000, 100000, 0}));  // the check can fail
        std::vector<std::string> stranded;
        Vector3 candidates[CampaignArmyVisualManager::SiegeCandidateCount];
        for (size_t t = 0; t < positions.size(); ++t) {
            std::vector<Vector3> directions = {CampaignArmyVisualManager::FixedSiegeDirection};
            for (size_t s = 0; s < positions.size(); ++s) {
                Vector3 d = positions[s] - positions[t];
                const float m = std::hypot(d.x, d.y);
                // Skips the settlement itself and near-coincident ones, where dividing by a tiny
                // length gives no useful direction. An offset of (3, 4) has m = 5 and becomes
                // (0.6, 0.8), pointing from the besieged settlement towards the army's origin.
                if (s != t && m * m > 0.001f) directions.push_back({d.x / m, d.y / m, 0});
            }
            for (Vector3 d : directions) {
                markers->BuildSiegePositionCandidates(positions[t], d, candidates);
                bool onMap = false;
                for (const Vector3& c : candidates) onMap = onMap || CampaignArmyVisualManager::IsValidWorldPosition(c);
                if (!onMap) {
                    stranded.push_back(ids[t] + " from (" + std::to_string(d.x) + ", " + std::to_string(d.y) + ")");
                    // One failing direction is enough, so a settlement is listed at most once per
                    // world.
                    break;
                }
            }
        }
        // EXPECT rather than ASSERT lets the second world be checked even when the first fails.
        EXPECT_TRUE(stranded.empty()) << "siege camps off the map: " << ::testing::PrintToString(stranded);
    }
}

}  // namespace
}  // namespace vask::test
