// The market and army menu suites' fixture: a campaign manager, the settlement "main.ctr_beliza"
// with its mercenaries, the player's army, balances, and both screens built as the game scene
// builds them on a canvas of their own.
#pragma once

#include <string>
#include <vector>

#include "campaign/RelationShipData.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "economy/MarketScenes.h"
#include "economy/SettlementShopManager.h"
#include "economy/SettlementUnitCard.h"
#include "economy/ShopOfferProgress.h"
#include "economy/UnitMenuElement.h"
#include "economy/UnitMenuManager.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"

namespace vask::test {

class MarketFixture : public SettlementFixture {
protected:
    void SetUp() override {
        SettlementFixture::SetUp();
        ResetStores();
        Relationships::RelationShipData::SetCurrent(Relationships::RelationShipData::LoadPackaged());
        // The garrisons count as already reseeded, so the mercenaries stay as a test sets them.
        WriteFile("worlds/default/settlement_garrison_reseed_version.json", "{\"version\":1}");
        gm = MakeGameManager();
        Install();
        Frames(1);
        canvas = UiFactory::CreateCanvas("HUD");
    }
    void TearDown() override {
        SettlementFixture::TearDown();
        ResetStores();
        Prefs::DeleteAll();
    }
    static void ResetStores() {
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        ShopOfferProgressStorage::ResetForTests();
    }

    // The army and Beliza with these mercenaries; every object has started when it returns.
    void MakeWorld(std::vector<GarrisonUnitPtr> armyStacks, std::vector<GarrisonUnitPtr> mercStacks) {
        army = MakeGarrison("Player", std::move(armyStacks));
        settlement = MakeSettlement("main.ctr_beliza");
        Frames(1);
        settlement->MercGarrison()->UpdateGarrisonUnitList(mercStacks);
    }
    void SetBalance(const std::string& id, int64_t value) { gm->SetResourceBalance(id, value, true); }
    int64_t Balance(const std::string& id) const { return gm->GetResourceBalance(id, -1); }

    // The live cards of the market, in order (the replaced ones go at the frame's end).
    std::vector<SettlementUnitCard*> Cards(SettlementShopManager* market) const {
        std::vector<SettlementUnitCard*> cards;
        for (Transform* child : market->unitCardsParent->transform().children())
            if (!child->gameObject()->isDestroying())
                if (auto* card = child->gameObject()->GetComponent<SettlementUnitCard>()) cards.push_back(card);
        return cards;
    }
    std::vector<UnitMenuElement*> Rows(UnitMenuManager* menu) const {
        std::vector<UnitMenuElement*> rows;
        for (Transform* child : menu->elementsParent->transform().children())
            if (!child->gameObject()->isDestroying())
                if (auto* row = child->gameObject()->GetComponent<UnitMenuElement>()) rows.push_back(row);
        return rows;
    }

    GameManager* gm = nullptr;
    Canvas* canvas = nullptr;
    Garrison* army = nullptr;
    SettlementController* settlement = nullptr;
};

}  // namespace vask::test
