// The strategic report of the loaded world.
#include "strategy/StrategyReport.h"

#include <algorithm>

#include "campaign/Garrison.h"
#include "campaign/SettlementsData.h"
#include "engine/scene/Engine.h"
#include "strategy/AmbientSquadController.h"
#include "strategy/CampaignArmyVisualManager.h"
#include "strategy/DiplomacyService.h"
#include "strategy/FactionEconomyService.h"
#include "strategy/ThreatIndicatorPanel.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace vask {

using Relationships::OwnerType;

// Gathers the strategic state into one JSON object from the services and scene objects that hold
// it. Diplomacy is loaded first, because the day, pairs, campaigns and sieges come straight from
// its record, and the faction rows join that record with names and economy snapshots. Settlements,
// markers, threats and squads are read from the running scene. Each section filled by a loop is
// built as a local array and moved in afterwards, so its key is present, with an empty array, even
// when the object behind it does not exist.
Json BuildStrategyReport() {
    DiplomacyService::EnsureLoaded();
    // The dereference relies on the load above. The reference is read down to the sieges, so
    // nothing in between may replace the record.
    const DiplomacySaveFile& save = *DiplomacyService::LoadedRecord();
    Json report = Json::object();
    report["world"] = DiplomacyService::GetActiveWorldId();
    report["day"] = save.currentDay;

    Json factions = Json::array();
    for (OwnerType faction : DiplomacyService::GetActiveFactions()) {
        std::string name = DiplomacyService::GetCustomFactionName(faction);
        // A custom name wins; the built-in one is used only when the custom name is empty.
        if (name.empty()) name = std::string(Relationships::OwnerTypeName(faction));
        FactionEconomySnapshot snapshot = FactionEconomyService::CalculateSnapshot(faction);
        // Matches by faction value, so the row does not depend on the two lists having the same
        // order.
        auto runtime = std::find_if(save.factions.begin(), save.factions.end(),
                                    [&](const FactionRuntimeSave& f) { return f.faction == faction; });
        Json entry = Json::object();
        entry["faction"] = static_cast<int>(faction);
        entry["name"] = name;
        entry["snapshot"] = Json{{"ownedSettlements", snapshot.ownedSettlements},
                                 {"grossIncome", snapshot.grossIncome},
                                 {"cityUpkeep", snapshot.cityUpkeep},
                                 {"activeArmyUpkeep", snapshot.activeArmyUpkeep},
                                 {"dailyNetIncome", snapshot.dailyNetIncome}};
        // A faction without an entry in the record gets null rather than 0, which keeps "no entry"
        // distinct from a decision on day 0.
        entry["nextDecisionDay"] = runtime != save.factions.end() ? Json(runtime->nextDecisionDay) : Json(nullptr);
        factions.push_back(std::move(entry));
    }
    report["factions"] = std::move(factions);
    report["pairs"] = save.pairs;
    report["campaigns"] = save.activeCampaigns;
    report["sieges"] = save.activeSieges;

    Json settlements = Json::array();
    if (SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current()) {
        for (const auto& state : registry->DebugGetRuntimeSettlements()) {
            // A slot without a state is passed over, so the array can be shorter than the
            // registry's list.
            if (!state) continue;
            settlements.push_back(Json{{"id", state->settlementId},
                                       {"owner", static_cast<int>(state->ownerType)},
                                       {"relationshipType", static_cast<int>(state->relationshipType)},
                                       {"defenderPower", DiplomacyService::GetSettlementDefenderPower(state.get())}});
        }
    }
    report["settlements"] = std::move(settlements);

    Json markers = Json::array();
    // Both tables go through the same loop, campaign markers before siege markers.
    if (CampaignArmyVisualManager* manager = CampaignArmyVisualManager::Current())
        for (const auto* table : {&manager->CampaignMarkers(), &manager->SiegeMarkers()})
            for (const auto& [id, ref] : *table) {
                const CampaignArmyMarker* marker = ref.get();
                // An id can still be in the table when its marker is gone; such an entry is left
                // out.
                if (!marker) continue;
                const Vector3 p = marker->transform().position();
                markers.push_back(Json{{"id", id},
                                       {"mode", std::string(CampaignArmyMarkerModeName(marker->Mode()))},
                                       {"position", Json::array({p.x, p.y})},
                                       {"inputEnabled", marker->InputEnabled()}});
            }
    report["markers"] = std::move(markers);

    Json threats = Json::array();
    if (ThreatIndicatorPanel* panel = ThreatIndicatorPanel::Current())
        for (const ThreatIndicatorPanel::ThreatViewModel& threat : panel->Threats()) {
            const ThreatIndicatorItem* item = panel->FindItem(threat.Key);
            // Being active in the hierarchy also needs active parents, so an item that is itself
            // on counts as hidden under an inactive panel.
            const bool shown = item && item->gameObject()->activeInHierarchy();
            // Stays null unless the item is shown and has a rectangle, so a hidden indicator does
            // not report the place where it last stood.
            Json position = nullptr;
            if (shown && item->rectTransform) {
                const Vector2 p = item->rectTransform->anchoredPosition();
                position = Json::array({p.x, p.y});
            }
            threats.push_back(Json{{"key", threat.Key}, {"badge", threat.Badge}, {"shown", shown}, {"position", position}});
        }
    report["threats"] = std::move(threats);

    // Squad ids, sizes and routes are drawn at random: runs compare their reports without these.
    Json squads = Json::array();
    for (const AmbientSquadController* squad : Engine::FindObjectsOfType<AmbientSquadController>(false)) {
        // A squad without a garrison is still listed, with an empty id.
        const Garrison* garrison = squad->SquadGarrison();
        const Vector3 p = squad->transform().position();
        squads.push_back(Json{{"id", garrison ? garrison->garrisonId : std::string()},
                              {"origin", static_cast<int>(squad->OriginFaction())},
                              {"units", squad->UnitCount()},
                              {"position", Json{{"x", p.x}, {"y", p.y}}},
                              {"attackable", squad->CanPlayerEngageInMap()}});
    }
    report["squads"] = std::move(squads);
    return report;
}

}  // namespace vask
