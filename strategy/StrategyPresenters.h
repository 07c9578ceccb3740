// The strategic layer's scene objects that the campaign and the map reach, in one include: the
// marker manager and its markers, the threat panel and the roaming squads.
#pragma once

#include "strategy/AmbientSquadController.h"
#include "strategy/CampaignArmyMarker.h"
#include "strategy/CampaignArmyVisualManager.h"
#include "strategy/ThreatIndicatorPanel.h"
