// The settlement market.
#include "economy/SettlementShopManager.h"

#include <algorithm>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementIds.h"
#include "core/EventBusService.h"
#include "core/PersistentId.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "core/VaskGameAudio.h"
#include "core/WorldSaveContext.h"
#include "core/ui/PopupImage.h"
#include "core/ui/UITabs.h"
#include "economy/BuyButton.h"
#include "economy/MarketRules.h"
#include "economy/SettlementUnitCard.h"
#include "economy/ShopElement.h"
#include "economy/ShopOfferProgress.h"
#include "economy/ShopOffers.h"
#include "engine/platform/Log.h"
#include "engine/platform/Strings.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace vask {

namespace {
// Runs a settlement's market: it fills the screen with mercenary cards and supply offers, and
// sells soldiers from the mercenary garrison to the player's. Opening the shop stores the
// settlement and its ids, builds the cards and clears the selection. A pressed card sets the
// selected stack and price, the slider turns them into a count and a cost, and the buy button
// spends that cost before any soldier moves. Supply offers are handed to their shop elements,
// after progress and timers kept under older ids have been moved to the current ones. The tutorial
// hooks at the end work on the same popup's tabs.
void SetText(const Ref<TextLabel>& label, const std::string& text) {
    if (TextLabel* l = label.get()) l->SetText(text);
}

// The bounds go in before the value, so the value is set against its own range and not the
// previous stack's. Setting it without notification means callers must refresh the purchase texts
// themselves.
void SetSlider(Slider* s, float min, float max, float value) {
    if (!s) return;
    s->SetWholeNumbers(true);
    s->SetMinValue(min);
    s->SetMaxValue(max);
    s->SetValueWithoutNotify(value);
}
}  // namespace

void SettlementShopManager::OnEnable() {
    EventBusService::OnCityMarketOpened.Add(this, [this](SettlementController* s) { OpenShop(s); });
    if (Slider* s = slider.get()) s->onValueChanged.AddListener(this, &SettlementShopManager::OnSliderValueChanged);
    if (BuyButton* b = buyButton.get()) {
        // The button's own click handling is switched off while this screen is enabled, because a
        // purchase here must also move soldiers. OnBuyButtonPressed does both.
        b->SetSuppressDefaultClickHandler(true);
        // The flag shows that _buyClickListener holds a live handle, which keeps a second enable
        // from attaching the handler again and a disable from removing one that was not added.
        if (Button* click = b->buyButton.get(); click && !_hasBuyClickListener) {
            _buyClickListener = click->onClick.AddListener([this] { OnBuyButtonPressed(); });
            _hasBuyClickListener = true;
        }
    }
}

void SettlementShopManager::OnDisable() {
    EventBusService::OnCityMarketOpened.Remove(this);
    if (Slider* s = slider.get()) s->onValueChanged.RemoveListener(this, &SettlementShopManager::OnSliderValueChanged);
    if (BuyButton* b = buyButton.get()) {
        b->SetSuppressDefaultClickHandler(false);
        if (Button* click = b->buyButton.get(); click && _hasBuyClickListener) click->onClick.RemoveListener(_buyClickListener);
    }
    // Cleared even when the button is gone, so the next OnEnable can attach to whatever button is
    // set then.
    _hasBuyClickListener = false;
}

void SettlementShopManager::OpenShop(SettlementController* openedSettlement) {
    // The settlement and both ids must be set before SettlementShopPopulate, which reads the
    // settlement and moves old offer progress from the legacy id to the current one.
    curSettlement = openedSettlement;
    currentSettlementAdditionalId = openedSettlement ? openedSettlement->SettlementId() : std::string();
    currentLegacySettlementAdditionalId = openedSettlement ? openedSettlement->GetLegacyAdditionalShopOfferId() : std::string();
    if (PopupImage* popup = popupImage.get()) popup->ShowPopup();
    SettlementShopPopulate();
    ResetUnitSelectionUI();
}

void SettlementShopManager::SettlementShopPopulate() {
    SettlementController* settlement = curSettlement.get();
    if (!settlement) return;
    if (GameObject* parent = unitCardsParent.get()) {
        for (Transform* child : parent->transform().children()) GameObject::Destroy(child->gameObject());
        if (Garrison* mercs = settlement->MercGarrison(); mercs && unitCardPref) {
            int index = 0;
            for (const GarrisonUnitPtr& stack : mercs->GetGarrisonUnits()) {
                // Empty slots are skipped without using up an index, so the card names stay
                // consecutive: a list of null, A, B gives UnitCard_0 and UnitCard_1.
                if (!stack) continue;
                GameObject* go = Instantiate(unitCardPref, &parent->transform());
                auto* card = go ? go->GetComponent<SettlementUnitCard>() : nullptr;
                if (!card) continue;
                go->name = "UnitCard_" + std::to_string(index++);
                card->mgr = this;
                // A stack without a unit class is listed at price 0.
                int price = stack->unitClass ? stack->unitClass->PurchasePriceForUnit(stack.get()) : 0;
                card->DealCreate(stack, price);
            }
        }
    }

    const std::string settlementId = settlement->SettlementId();
    for (size_t i = 0; i < shopElements.size(); ++i) {
        ShopElement* element = shopElements[i].get();
        if (!element) continue;
        // Elements and offers are paired by position. With four elements and two offers, elements
        // 0 and 1 are shown, while 2 and 3 are emptied and hidden.
        if (i < settlement->shopOffers.size()) {
            const ShopOfferSO* offer = settlement->shopOffers[i];
            // Old progress and timers are moved before Configure, so the element is handed ids
            // under which the earlier state can already be found.
            if (offer && !IsBlank(settlementId)) MigrateLegacyOfferProgressIfNeeded(offer);
            // An offer without a managed timer gets an empty id, which also makes the timer
            // migration return at once.
            std::string timerId = offer && offer->isTimerManaged ? BuildTimerId(settlement, element, offer) : std::string();
            MigrateLegacyTimerIfNeeded(settlement, element, offer, timerId);
            element->gameObject()->SetActive(true);
            element->Configure(offer, timerId, settlementId);
        } else {
            element->Configure(nullptr, "", settlementId);
            element->gameObject()->SetActive(false);
        }
    }
}

// Puts the purchase controls back to nothing selected. The external lock stays on until a card
// press leads to UpdatePurchaseUI and its conditions are met.
void SettlementShopManager::ResetUnitSelectionUI() {
    selectedUnit = nullptr;
    selectedUnitPrice = 0;
    if (GameObject* o = overlay.get()) o->SetActive(false);
    SetSlider(slider.get(), 0, 0, 0);
    SetText(sliderValueText, "0");
    SetText(buyButtonText, "0");
    if (BuyButton* b = buyButton.get()) {
        b->SetCost(purchaseCurrencyId, 0);
        b->LockExternally(true);
    }
}

void SettlementShopManager::OnUnitCardPressed(const GarrisonUnitPtr& unit, int price) {
    selectedUnit = unit;
    selectedUnitPrice = price;
    if (GameObject* o = overlay.get()) o->SetActive(true);
    // A filled stack starts at one soldier: with 12 in it the slider runs from 1 to 12 and stands
    // at 1. With no stack, or one of zero, both ends are 0, which keeps the buy button locked.
    if (!unit)
        SetSlider(slider.get(), 0, 0, 0);
    else if (unit->unitCount <= 0)
        SetSlider(slider.get(), 0, static_cast<float>(unit->unitCount), 0);
    else
        SetSlider(slider.get(), 1, static_cast<float>(unit->unitCount), 1);
    EventBusService::OnMarketUnitSelected.Raise();
    // SetSlider did not notify, so the count, total and lock are brought up to date by hand.
    UpdatePurchaseUI();
}

Garrison* SettlementShopManager::GetPlayerGarrison() const {
    GameManager* gm = GameManager::Current();
    return gm ? gm->GetGarrison(gm->PlayerGarrisonId()) : nullptr;
}

// A purchase needs a selected stack, a settlement that still exists, its mercenary garrison to
// take from and a player garrison to give to. The button's lock and the press handler share this
// test, since any of these can change between the two.
bool SettlementShopManager::CanBuyNow() const {
    SettlementController* settlement = curSettlement.get();
    return selectedUnit && settlement && settlement->MercGarrison() && GetPlayerGarrison();
}

// Derives the shown count, the shown price and the button's cost from one slider reading, so the
// text matches what TrySpendConfiguredCost will be asked to charge.
void SettlementShopManager::UpdatePurchaseUI() {
    const int count = slider ? MarketRules::SliderCount(slider->value()) : 0;
    const int64_t total = MarketRules::PurchaseTotal(count, selectedUnitPrice);
    SetText(sliderValueText, std::to_string(count));
    SetText(buyButtonText, std::to_string(total));
    // A count of 0 locks the button even when both garrisons are present.
    const bool locked = !(CanBuyNow() && count >= 1);
    if (BuyButton* b = buyButton.get()) {
        b->SetCost(purchaseCurrencyId, total);
        b->LockExternally(locked);
    }
}

void SettlementShopManager::OnSliderValueChanged(float) { UpdatePurchaseUI(); }

// Everything that can refuse the purchase is checked before the coins are spent: the garrisons,
// the stack, the amount and the button. After payment the soldiers are moved and saved, and the
// screen is rebuilt from what is left.
void SettlementShopManager::OnBuyButtonPressed() {
    if (!CanBuyNow()) return;
    // The stack the soldiers come from now: the picked one, or an equal one when the mercenaries were
    // rebuilt meanwhile. The count is capped at what it holds, so nobody is bought from nothing.
    GarrisonUnitPtr mercUnit =
        MarketRules::FindMercStack(curSettlement->MercGarrison()->GetGarrisonUnits(), selectedUnit.get());
    if (!mercUnit) return;
    const int picked = slider ? MarketRules::SliderCount(slider->value()) : 0;
    // With 10 on the slider and 6 left in the stack, 6 are bought.
    const int amount = std::min(picked, mercUnit->unitCount);
    if (amount <= 0) return;
    BuyButton* b = buyButton.get();
    if (!b) return;
    // A capped count is charged for the soldiers that move, not for the count on the slider.
    if (amount != picked) b->SetCost(purchaseCurrencyId, MarketRules::PurchaseTotal(amount, selectedUnitPrice));
    if (!b->TrySpendConfiguredCost()) {
        // The cost was lowered to the capped amount for this attempt. After a refused payment it
        // is set again from the slider, so text and cost agree.
        if (amount != picked) UpdatePurchaseUI();
        return;
    }
    // The bought soldiers are cloned before the transfer, so what joins the player's army is a
    // separate object from the mercenary stack about to be reduced.
    GarrisonUnitPtr snapshot = MarketRules::CloneForPurchase(*mercUnit, amount);
    TransferPurchasedUnitsToPlayer(mercUnit, snapshot, amount);
    // The coins are already on disk; the soldiers they bought go there too.
    if (GameManager* gm = GameManager::Current()) gm->SaveGarrionData();
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlayPurchase();
    EventBusService::OnMarketUnitBought.Raise();
    // The selection is dropped before the cards are rebuilt, since the selected stack may have
    // shrunk or left the garrison. A further purchase needs a new card press.
    ResetUnitSelectionUI();
    SettlementShopPopulate();
}

void SettlementShopManager::TransferPurchasedUnitsToPlayer(const GarrisonUnitPtr& mercUnit,
                                                           const GarrisonUnitPtr& snapshot, int amount) {
    SettlementController* settlement = curSettlement.get();
    // The soldiers are added before they are taken away, so the source is read while the mercenary
    // stack is still whole. Both sides get the same amount, which keeps the total number of
    // soldiers unchanged.
    AddUnitsToPlayerGarrison(GetPlayerGarrison(), snapshot ? snapshot.get() : mercUnit.get(), amount);
    RemoveUnitsFromMercGarrison(settlement ? settlement->MercGarrison() : nullptr, mercUnit.get(), amount);
}

void SettlementShopManager::AddUnitsToPlayerGarrison(Garrison* playerGarrison, const GarrisonUnit* source, int amount) {
    if (!playerGarrison || !source || amount <= 0) return;
    // JoinArmy works on this local list. When it merges into an existing stack, only that stack is
    // passed to the garrison; otherwise the list itself has to be handed back.
    std::vector<GarrisonUnitPtr> army = playerGarrison->GetGarrisonUnits();
    MarketRules::ArmyJoin joined = MarketRules::JoinArmy(army, source, amount);
    if (joined.merged)
        playerGarrison->UpdateGarrisonUnit(joined.stack);
    else
        playerGarrison->UpdateGarrisonUnitList(army);
}

void SettlementShopManager::RemoveUnitsFromMercGarrison(Garrison* mercGarrison, const GarrisonUnit* mercUnit, int amount) {
    if (!mercGarrison || !mercUnit || amount <= 0) return;
    std::vector<GarrisonUnitPtr> mercs = mercGarrison->GetGarrisonUnits();
    // The edited local list is written back only when LeaveMercenaries returns true; otherwise the
    // garrison is left as it was.
    if (MarketRules::LeaveMercenaries(mercs, mercUnit, amount)) mercGarrison->UpdateGarrisonUnitList(mercs);
}

// ---- tutorial hooks -------------------------------------------------------------------------------

UITabs* SettlementShopManager::ResolveSettlementTabs() {
    // The found tabs are kept for later calls. The popup's own object is searched first, then this
    // object's children. A failed search stores null, so the next call looks again.
    if (UITabs* tabs = settlementTabs.get()) return tabs;
    UITabs* found = nullptr;
    if (PopupImage* popup = popupImage.get()) found = popup->GetComponent<UITabs>();
    if (!found) found = GetComponentInChildren<UITabs>(true);
    settlementTabs = found;
    return found;
}

// Returns true only when the units tab is current on return. A false during a tab animation is
// temporary, so a caller can ask again once it has ended.
bool SettlementShopManager::ShowUnitsTabForTutorial() {
    UITabs* tabs = ResolveSettlementTabs();
    if (!tabs) {
        Log::Warning("SettlementShopManager: Cannot switch tutorial shop to the units tab because UITabs was not found. ({})",
                     gameObject()->name);
        return false;
    }
    if (tabs->CurrentIndex() == UnitsTabIndex) return true;
    if (tabs->IsAnimating()) return false;
    tabs->SetTab(UnitsTabIndex, false);
    return tabs->CurrentIndex() == UnitsTabIndex;
}

bool SettlementShopManager::IsSuppliesTabActiveForTutorial() {
    UITabs* tabs = ResolveSettlementTabs();
    return tabs && tabs->CurrentIndex() == SuppliesTabIndex;
}

RectTransform* SettlementShopManager::GetSuppliesTabNavigationTargetForTutorial() {
    UITabs* tabs = ResolveSettlementTabs();
    return tabs ? tabs->GetNavigationTargetRectForTab(SuppliesTabIndex) : nullptr;
}

// Collects the shop elements under offersParent in child order. That order decides which offer
// each one gets, because SettlementShopPopulate pairs them by index. Each stays hidden until then.
void SettlementShopManager::PopulateShopElementsList() {
    shopElements.clear();
    GameObject* parent = offersParent.get();
    if (!parent) return;
    for (Transform* child : parent->transform().children()) {
        auto* element = child->gameObject()->GetComponent<ShopElement>();
        if (!element) continue;
        bool listed = false;
        for (const auto& e : shopElements) listed = listed || e.get() == element;
        if (listed) continue;
        shopElements.push_back(element);
        child->gameObject()->SetActive(false);
    }
}

// ---- supply timer ids and legacy keys -------------------------------------------------------------

std::string SettlementShopManager::BuildTimerId(const SettlementController* settlement, const ShopElement* element,
                                                const ShopOfferSO* offer) {
    if (!settlement || !element || !offer) return "";
    const std::string settlementId = SettlementData::SettlementIds::Normalize(settlement->SettlementId());
    // Without a settlement id or a PersistentId no timer id is built. The empty result is passed
    // on to Configure, and the migration skips it.
    if (IsBlank(settlementId)) {
        Log::Warning("Settlement '" + settlement->gameObject()->name + "' has no settlement id. Timer id can't be created.");
        return "";
    }
    auto* persistent = element->GetComponent<PersistentId>();
    if (!persistent) {
        Log::Warning("ShopElement '" + element->gameObject()->name + "' has no PersistentId. Timer id can't be created.");
        return "";
    }
    // The world path is part of the id as well as the settlement, element and offer, so timers can
    // be told apart between worlds.
    return MarketRules::SupplyTimerId(WorldSaveContext::ActiveWorldRelativePath(), settlementId, persistent->Id(),
                                      offer->OfferId());
}

// Progress may lie under the settlement's legacy shop id or under a legacy garrison id, so both
// are tried as sources. The target is the id stored by OpenShop, which must have run first.
void SettlementShopManager::MigrateLegacyOfferProgressIfNeeded(const ShopOfferSO* offer) const {
    if (!offer) return;
    ShopOfferProgressStorage::MigrateAdditionalId(offer->OfferId(), currentLegacySettlementAdditionalId,
                                                  currentSettlementAdditionalId);
    std::string legacyGarrisonId;
    if (GameManager::TryGetLegacyDefaultWorldCityGarrisonId(currentSettlementAdditionalId, legacyGarrisonId))
        ShopOfferProgressStorage::MigrateAdditionalId(offer->OfferId(), legacyGarrisonId, currentSettlementAdditionalId);
}

void SettlementShopManager::MigrateLegacyTimerIfNeeded(const SettlementController* settlement,
                                                       const ShopElement* element, const ShopOfferSO* offer,
                                                       const std::string& newTimerId) const {
    if (!settlement || !element || !offer || IsBlank(newTimerId)) return;
    if (!SingletonService::TryGet<TimerManager>()) return;
    // The old timer ids belong to the default world, so in any other world there is nothing to
    // take over.
    if (WorldSaveContext::ActiveWorldRelativePath() != "worlds/default") return;
    auto* persistent = element->GetComponent<PersistentId>();
    if (!persistent) return;
    const std::string settlementId = SettlementData::SettlementIds::Normalize(settlement->SettlementId());
    std::string legacyGarrisonId;
    // The result is not checked, because the other legacy ids are worth trying even when no
    // garrison id is found.
    GameManager::TryGetLegacyDefaultWorldCityGarrisonId(settlementId, legacyGarrisonId);
    // The order of the old ids matters: once one timer has been moved, the new id is taken and
    // TryMoveTimerIfNeeded refuses the rest.
    for (const std::string& oldId :
         MarketRules::LegacySupplyTimerIds(settlementId, persistent->Id(), offer->OfferId(),
                                           settlement->GetLegacyAdditionalShopOfferId(), legacyGarrisonId,
                                           offer->offerName()))
        TryMoveTimerIfNeeded(oldId, newTimerId);
}

bool SettlementShopManager::TryMoveTimerIfNeeded(const std::string& oldId, const std::string& newId) {
    TimerManager* timers = SingletonService::TryGet<TimerManager>();
    if (!timers || IsBlank(oldId) || IsBlank(newId) || oldId == newId) return false;
    // A timer already running under the new id wins over the old one, which also makes repeated
    // calls harmless on each opening of the shop.
    if (!timers->HasTimer(oldId) || timers->HasTimer(newId)) return false;
    // The timer is stored under the new id before the old entry is deleted, so the countdown is
    // carried over and not restarted.
    timers->SetTimer(newId, timers->GetTimer(oldId));
    timers->DeleteTimer(oldId);
    return true;
}

}  // namespace vask
