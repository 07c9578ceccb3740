// The buy button: its price, its decision, its label and its buy flow.
#include "economy/BuyButton.h"

#include <fmt/format.h>

#include <limits>

#include "campaign/CampaignManagerLink.h"
#include "campaign/CurrencyIds.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "core/VaskGameAudio.h"
#include "economy/AdManager.h"
#include "economy/PurchaseBlockers.h"
#include "economy/ShopElement.h"
#include "economy/ShopManager.h"
#include "engine/locale/Localization.h"
#include "engine/platform/Strings.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace vask {

namespace {
// Adds two cost amounts, stopping at the largest int64 instead of wrapping. A wrapped sum would
// come out negative, and IsShort would then call the price affordable for almost any balance.
int64_t SaturatingSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return std::numeric_limits<int64_t>::max();  // both are positive here
}

// Merges one price part into the list, so each currency appears at most once and each amount is at
// least 1. Parts with a zero or negative amount, or without a payable id, add nothing. For
// example, 60 and then 70 of the same currency leave one entry of 130. IsShort and the spending
// loop rely on this.
void AddCost(std::vector<BuyCost>& costs, const std::string& id, int64_t amount) {
    if (amount <= 0 || !IsPayableCurrencyId(id)) return;
    for (BuyCost& c : costs)
        if (c.currencyId == id) {
            c.amount = SaturatingSum(c.amount, amount);
            return;
        }
    costs.push_back({id, amount});
}

// A currency without a stored balance counts as short, just like one whose balance is too low. A
// balance equal to the cost is enough.
bool IsShort(const BuyCost& cost, const IBuyButtonWorld& world) {
    std::optional<int64_t> balance = world.StoredBalance(cost.currencyId);
    return !balance || *balance < cost.amount;
}
}  // namespace

// ---- The decision ----

bool IsPayableCurrencyId(const std::string& id) { return !id.empty() && id != ShopOfferSO::NoneId; }

// Turns either the button's own fields or the offer into one price that the checks, the label and
// the spending all share. The two sources are not mixed: once there is an offer, the own price is
// ignored, even if the offer is free.
ResolvedBuyPrice ResolveBuyPrice(const BuyButtonOwnPrice& own, const ShopOfferSO* offer) {
    ResolvedBuyPrice p;
    p.offer = offer;
    if (!offer) {
        p.priceType = own.priceType;
        p.currencyId = own.currencyId;
        p.requiredAmount = own.requiredAmount;
        p.adReason = own.adReason;
        p.adRewardAmount = own.adRewardAmount;
        if (p.priceType == BuyPriceType::Currency) AddCost(p.costs, p.currencyId, p.requiredAmount);
        return p;
    }
    p.priceType = offer->UsesRewardedAdPrice() ? BuyPriceType::RewardedAd : BuyPriceType::Currency;
    p.adReason = offer->adReason;
    p.adRewardAmount = offer->adRewardAmount;
    p.multipleCurrencies = offer->UsesMultipleCurrencyPrice();
    // These three kinds have no single currency and amount to show, so both fields are
    // neutralised. PriceText and OnBalanceChanged then have to look at the price type, the zero
    // amount or the offer's parts instead.
    if (offer->UsesRewardedAdPrice() || offer->IsFreeOffer() || p.multipleCurrencies) {
        p.currencyId = ShopOfferSO::NoneId;
        p.requiredAmount = 0;
    } else {
        p.currencyId = offer->GetResolvedPriceId();
        p.requiredAmount = offer->priceAmount;
    }
    // Several currencies are read from the offer's raw list, whose entries may be empty and are
    // skipped. A free offer reaches the other branch with amount 0, which AddCost drops, so its
    // cost list stays empty.
    if (p.multipleCurrencies) {
        for (const std::optional<ShopOfferSO::CurrencyPrice>& part : offer->currencyPrices)
            if (part) AddCost(p.costs, part->GetResolvedCurrencyId(), part->amount);
    } else if (p.priceType == BuyPriceType::Currency) {
        AddCost(p.costs, p.currencyId, p.requiredAmount);
    }
    return p;
}

std::vector<std::string> ShortCurrencies(const ResolvedBuyPrice& price, const IBuyButtonWorld& world) {
    std::vector<std::string> shortIds;
    // Without the campaign manager there is nothing to compare with, so the list is empty even
    // though HasEnoughResources may refuse the same price. An empty result therefore does not mean
    // that the price can be paid.
    if (price.priceType != BuyPriceType::Currency || !world.HasBalances()) return shortIds;
    for (const BuyCost& cost : price.costs)
        if (IsShort(cost, world)) shortIds.push_back(cost.currencyId);
    return shortIds;
}

bool HasEnoughResources(const ResolvedBuyPrice& price, const IBuyButtonWorld& world) {
    // No costs normally means free, which needs no balances. A price in several currencies that
    // ended up without a valid part still requires the campaign manager to be there.
    if (price.costs.empty()) return !price.multipleCurrencies || world.HasBalances();
    if (!world.HasBalances()) return false;
    for (const BuyCost& cost : price.costs)
        if (IsShort(cost, world)) return false;
    return true;
}

// All conditions must hold: no lock, no purchase under way, enough balance or a ready
// advertisement depending on the price type, and no active blocker. TrySpendConfiguredCost repeats
// this test at the moment of buying, so the state drawn by the last refresh is not relied on.
bool CanInteract(const ResolvedBuyPrice& price, const BuyButtonFlags& flags, const IBuyButtonWorld& world,
                 const std::vector<const IBuyButtonBlocker*>& blockers) {
    if (flags.externalLock || flags.isProcessingPurchase) return false;
    if (price.priceType == BuyPriceType::Currency && !HasEnoughResources(price, world)) return false;
    if (price.priceType == BuyPriceType::RewardedAd && !(world.HasAdService() && world.IsRewardedAdReady()))
        return false;
    for (const IBuyButtonBlocker* b : blockers)
        if (b->IsBlocked()) return false;
    return true;
}

std::string CurrencyPriceText(const std::string& currencyId, int64_t amount) {
    return fmt::format("<color=#{}><sprite name=\"{}\" tint=1></color> {}", CurrencyIds::GetColorHex(currencyId),
                       CurrencyIds::GetTextSpriteName(currencyId), amount);
}

// Writes the parts as the offer returns them, without the summing that AddCost does. Two returned
// parts of 60 and 70 in one currency would read as two pieces, while the purchase spends 130.
std::string MultiCurrencyPriceText(const ShopOfferSO& offer, const IBuyButtonWorld& world) {
    std::vector<ShopOfferSO::CurrencyPrice> parts = offer.GetResolvedCurrencyPrices();
    if (parts.empty()) return world.ClaimText();
    std::string text;
    for (const ShopOfferSO::CurrencyPrice& part : parts) {
        const std::string& id = part.GetResolvedCurrencyId();
        if (part.amount <= 0 || !IsPayableCurrencyId(id)) continue;
        // The separator depends on the text so far and not on the index, so a skipped first part
        // leaves no leading " + ".
        if (!text.empty()) text += " + ";
        text += CurrencyPriceText(id, part.amount);
    }
    return text;
}

// The icon always comes first, followed by one text: the ad service's text for the offer's reason,
// the offer's own text when it opts out of resolving, the button's own text when there is no
// offer, or else the fallback. An offer that wants its reason resolved while no ad service exists
// also ends at the fallback, which the live world gives as "Watch".
std::string AdPriceText(const ResolvedBuyPrice& price, const std::string& ownRewardedAdText,
                        const IBuyButtonWorld& world) {
    std::string text = fmt::format("<sprite name=\"{}\" tint=1> ", BuyButton::WatchAdIcon);
    if (price.offer && !price.offer->dontResolveAdReason && world.HasAdService())
        text += world.AdReasonText(price.offer->adReason);
    else if (price.offer && price.offer->dontResolveAdReason)
        text += price.offer->rewardedAdText();
    else if (!price.offer && !ownRewardedAdText.empty())
        text += ownRewardedAdText;
    else
        text += world.AdFallbackText();
    return text;
}

namespace {
// The first match wins. A text from the surrounding card replaces every kind of price,
// advertisements included. The advertisement and several-currency cases must come before the
// amount test, because ResolveBuyPrice gives such offers a required amount of 0 and they would
// otherwise read as the claim text.
std::string PriceText(const ResolvedBuyPrice& price, const std::string& ownRewardedAdText, const IBuyButtonWorld& world,
                      std::string&& providerText) {
    if (!providerText.empty()) return std::move(providerText);
    if (price.IsAdPrice()) return AdPriceText(price, ownRewardedAdText, world);
    if (price.offer && price.multipleCurrencies) return MultiCurrencyPriceText(*price.offer, world);
    if (price.requiredAmount <= 0) return world.ClaimText();
    if (!IsPayableCurrencyId(price.currencyId)) return std::to_string(price.requiredAmount);
    return CurrencyPriceText(price.currencyId, price.requiredAmount);
}
}  // namespace

// Chooses the label by the first reason that applies: purchase under way, external lock, too few
// resources, advertisement not ready, then the blockers. A reason without text leaves the label
// empty, and the price fills it at the end. Whether the button can be pressed is decided
// separately by CanInteract, so a new refusal rule has to be added there too.
BuyButtonView DecideBuyButton(const ResolvedBuyPrice& price, const std::string& ownRewardedAdText,
                              const BuyButtonFlags& flags, const IBuyButtonWorld& world,
                              const std::vector<const IBuyButtonBlocker*>& blockers, std::string providerText) {
    BuyButtonView view;
    view.interactable = CanInteract(price, flags, world, blockers);
    if (flags.isProcessingPurchase) {
        view.label = "...";
    } else if (flags.externalLock) {
        view.label = world.LockedText();
    } else if (price.priceType == BuyPriceType::Currency && !HasEnoughResources(price, world)) {
        // the player keeps seeing the price on the dimmed button
    } else if (price.IsAdPrice() && !(world.HasAdService() && world.IsRewardedAdReady())) {
        view.label = world.AdLoadingText();
    } else {
        // A blocker that blocks without a text is passed over, so a later one can still explain
        // the refusal. If none has a text, the dimmed button shows its price.
        for (const IBuyButtonBlocker* b : blockers) {
            if (!b->IsBlocked()) continue;
            view.label = b->GetBlockedText();
            if (!view.label.empty()) break;
        }
    }
    if (view.label.empty()) view.label = PriceText(price, ownRewardedAdText, world, std::move(providerText));
    return view;
}

// ---- The live game ----

const LiveBuyButtonWorld& LiveBuyButtonWorld::Instance() {
    static const LiveBuyButtonWorld world;
    return world;
}

// The registry is tested before the campaign manager is asked for. StoredBalance and the spending
// code dereference the campaign manager only after this has returned true.
bool LiveBuyButtonWorld::HasBalances() const { return SingletonService::Current() && ICampaignManagerLink::Current(); }

std::optional<int64_t> LiveBuyButtonWorld::StoredBalance(const std::string& currencyId) const {
    // The smallest int64 is passed as the default, so that a missing balance can be told from a
    // stored 0: 0 comes back as 0, while the sentinel becomes nullopt.
    constexpr int64_t Missing = std::numeric_limits<int64_t>::min();
    if (!HasBalances()) return std::nullopt;
    int64_t balance = ICampaignManagerLink::Current()->GetResourceBalance(currencyId, Missing);
    return balance == Missing ? std::nullopt : std::optional(balance);
}

bool LiveBuyButtonWorld::HasAdService() const { return SingletonService::TryGet<AdManager>() != nullptr; }

bool LiveBuyButtonWorld::IsRewardedAdReady() const {
    // The service is looked up on each call and not kept, so the answer follows services that are
    // registered or removed later.
    AdManager* ads = SingletonService::TryGet<AdManager>();
    return ads && ads->IsRewardedAdReady();
}

std::string LiveBuyButtonWorld::AdReasonText(AdReason reason) const {
    AdManager* ads = SingletonService::TryGet<AdManager>();
    return ads ? ads->ResolveAdReasonString(reason) : std::string();
}

std::string LiveBuyButtonWorld::AdFallbackText() const {
    AdManager* ads = SingletonService::TryGet<AdManager>();
    std::string text = ads ? ads->fallbackString.GetLocalizedString() : std::string();
    // Without an ad service (or its text) the button still says what it does.
    return text.empty() ? "Watch" : text;
}

std::string LiveBuyButtonWorld::ClaimText() const {
    ShopManager* shop = SingletonService::TryGet<ShopManager>();
    return shop ? shop->ClaimText() : std::string();
}

std::string LiveBuyButtonWorld::LockedText() const {
    ShopManager* shop = SingletonService::TryGet<ShopManager>();
    return shop ? shop->LockedText() : std::string();
}

std::string LiveBuyButtonWorld::AdLoadingText() const {
    ShopManager* shop = SingletonService::TryGet<ShopManager>();
    return shop ? shop->AdLoadingText() : std::string();
}

// ---- The component ----

const IBuyButtonWorld& BuyButton::world() const { return _world ? *_world : LiveBuyButtonWorld::Instance(); }

// The card is known only after CacheHelpers has run, which Start does. Until then only the
// button's own offer resolves, and SetCost and SetAdCost are not held back by a card's offer.
const ShopOfferSO* BuyButton::OfferData() const {
    if (offerData) return offerData;
    if (ShopElement* card = _parentShopElement.get()) return card->offerData;
    return nullptr;
}

ResolvedBuyPrice BuyButton::ResolvedPrice() const {
    BuyButtonOwnPrice own{priceType, currencyId, requiredAmount, adReason, adRewardAmount, rewardedAdText};
    return ResolveBuyPrice(own, OfferData());
}

bool BuyButton::IsAdPrice() const {
    if (const ShopOfferSO* offer = OfferData()) return offer->UsesRewardedAdPrice();
    return priceType == BuyPriceType::RewardedAd;
}

// The Ref is tested before the interface pointer is used: the raw pointer does not notice when its
// component is destroyed, the Ref does. RefreshVisuals treats the text provider the same way.
std::string BuyButton::GetProgressAdditionalId() const {
    if (!IsBlank(progressAdditionalId)) return progressAdditionalId;
    if (_additionalIdProvider) return _additionalIdProviderView->GetAdditionalShopOfferId();
    return {};
}

// When any of these conditions fails, ApplyPurchaseProgress records the time of the purchase on
// the offer instead of starting a timer.
bool BuyButton::ShouldUseTimerManager(const ShopOfferSO* data) const {
    return data && data->isTimerManaged && !IsBlank(timerId) && SingletonService::TryGet<TimerManager>();
}

bool BuyButton::CanInteract() const {
    BuyButtonFlags flags{externalLock, _isProcessingPurchase};
    return vask::CanInteract(ResolvedPrice(), flags, world(), blockers());
}

// Rebuilds a shared buffer on each call, leaving out blockers whose component is gone. The
// returned reference is valid only until the next call, so don't keep it, and don't let a
// blocker's IsBlocked or GetBlockedText call back into this while the list is being walked.
const std::vector<const IBuyButtonBlocker*>& BuyButton::blockers() const {
    _blockerView.clear();
    for (const CachedBlocker& b : _blockers)
        if (b.component) _blockerView.push_back(b.blocker);
    return _blockerView;
}

void BuyButton::SetOfferData(const ShopOfferSO* newOfferData) {
    offerData = newOfferData;
    // The blockers must get the new offer before the refresh, because the refresh asks them
    // whether they block. The next two setters keep the same order.
    SyncBlockers();
    RefreshVisuals();
}

void BuyButton::SetTimerId(const std::string& newTimerId) {
    timerId = newTimerId;
    SyncBlockers();
    RefreshVisuals();
}

void BuyButton::SetProgressAdditionalId(const std::string& newProgressAdditionalId) {
    progressAdditionalId = newProgressAdditionalId;
    SyncBlockers();
    RefreshVisuals();
}

// Also switches the button back to a currency price, so it can follow an earlier SetAdCost.
void BuyButton::SetCost(const std::string& newCurrencyId, int64_t newRequiredAmount) {
    if (OfferData()) return;
    priceType = BuyPriceType::Currency;
    currencyId = newCurrencyId;
    requiredAmount = newRequiredAmount;
    RefreshVisuals();
}

void BuyButton::SetAdCost(AdReason newAdReason, int newRewardAmount, const std::string& newText) {
    if (OfferData()) return;
    currencyId = ShopOfferSO::NoneId;
    priceType = BuyPriceType::RewardedAd;
    adReason = newAdReason;
    adRewardAmount = newRewardAmount;
    requiredAmount = 0;
    // An empty text keeps the previous one, so a caller can change the reason and amount alone.
    if (!newText.empty()) rewardedAdText = newText;
    RefreshVisuals();
}

// Unlike SetCost, this is not refused while an offer resolves. The reason is stored and the event
// raised, but the price keeps using the offer's reason until the offer goes away.
void BuyButton::SetAdReason(AdReason newAdReason) {
    adReason = newAdReason;
    if (AdManager* ads = SingletonService::TryGet<AdManager>()) rewardedAdText = ads->ResolveAdReasonString(newAdReason);
    // Raised before the refresh, so that a handler which resets a blocker, such as a payout count
    // starting again, already shows in the new button state.
    if (AdReasonChanged.HasHandlers()) AdReasonChanged.Raise(*this);
    RefreshVisuals();
}

void BuyButton::LockExternally(bool lockState) {
    externalLock = lockState;
    RefreshVisuals();
}

// Resolves the price once and uses it for both the label and the pressable state, so the two
// cannot disagree. Call it after any change to a field that the decision reads, since nothing
// watches the public fields.
void BuyButton::RefreshVisuals() {
    ResolvedBuyPrice price = ResolvedPrice();
    std::string providerText = _textProvider ? _textProviderView->GetDefaultBuyButtonText() : std::string();
    BuyButtonView view = DecideBuyButton(price, rewardedAdText, {externalLock, _isProcessingPurchase}, world(),
                                         blockers(), std::move(providerText));
    ApplyState(view.interactable);
    // The label is optional and is written only when the text differs, so frequent balance events
    // do not set the same text again.
    if (TextLabel* label = priceText.get())
        if (label->text() != view.label) label->SetText(std::move(view.label));
}

void BuyButton::RefreshInteractable() { ApplyState(CanInteract()); }

// Both targets are optional. With the default values a refused button is drawn at 0.75 alpha and
// an available one at 1.0; only the alpha changes and the tint stays.
void BuyButton::ApplyState(bool isInteractable) {
    if (Button* b = buyButton.get()) b->SetInteractable(isInteractable);
    if (Image* image = buyButtonImage.get()) image->color.a = isInteractable ? enabledAlpha : disabledAlpha;
}

// Collects the card, the blockers and the two providers once. Components added or reparented later
// are not seen until this runs again. Blockers count only on the button's own object, while
// providers may sit anywhere above it.
void BuyButton::CacheHelpers() {
    _parentShopElement = GetComponentInParent<ShopElement>();
    _blockers.clear();
    for (const auto& c : gameObject()->components())
        if (!c->isDestroying())
            if (auto* blocker = dynamic_cast<const IBuyButtonBlocker*>(c.get())) _blockers.push_back({c.get(), blocker});
    _textProvider = nullptr;
    _textProviderView = nullptr;
    _additionalIdProvider = nullptr;
    _additionalIdProviderView = nullptr;
    // Climbs from the button's own object to the root, so the nearest provider wins, and on one
    // object the first in component order. The two kinds are searched independently and may come
    // from different objects.
    for (Transform* t = &transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject()->components()) {
            if (c->isDestroying()) continue;
            if (!_textProviderView)
                if (auto* p = dynamic_cast<const IBuyButtonTextProvider*>(c.get())) {
                    _textProvider = c.get();
                    _textProviderView = p;
                }
            if (!_additionalIdProviderView)
                if (auto* p = dynamic_cast<const IShopOfferAdditionalIdProvider*>(c.get())) {
                    _additionalIdProvider = c.get();
                    _additionalIdProviderView = p;
                }
        }
    }
}

void BuyButton::SyncBlockers() {
    // Stops a nested call if one of the setters below leads back to this button.
    if (_isSyncingBlockers) return;
    _isSyncingBlockers = true;
    const ShopOfferSO* offer = OfferData();
    std::string additionalId = GetProgressAdditionalId();
    // Looked up on the object and not in the cached list, so the setters also reach these blockers
    // before Start has filled the cache.
    if (auto* delay = GetComponent<PurchaseDelayBuyButtonBlocker>()) {
        delay->SetOfferData(offer);
        delay->SetTimerId(timerId);
        delay->SetProgressAdditionalId(additionalId);
    }
    if (auto* limit = GetComponent<PurchaseLimitRefreshBuyButtonBlocker>()) {
        limit->SetOfferData(offer);
        limit->SetProgressAdditionalId(additionalId);
    }
    _isSyncingBlockers = false;
}

// ---- Buying ----

void BuyButton::OnBuyPressed() {
    if (_suppressDefaultClickHandler) return;
    if (IsAdPrice()) {
        // The callbacks hold a Ref and not this, because the button may be destroyed while the
        // advertisement plays.
        Ref<BuyButton> self(this);
        TrySpendConfiguredCost(
            [self] {
                if (BuyButton* b = self.get()) b->CompletePurchase();
            },
            [self] {
                if (BuyButton* b = self.get()) b->RefreshVisuals();
            });
        return;
    }
    if (TrySpendConfiguredCost(nullptr, nullptr)) CompletePurchase();
}

bool BuyButton::TrySpendConfiguredCost(std::function<void()> onAdRewarded, std::function<void()> onAdClosedWithoutReward) {
    ResolvedBuyPrice price = ResolvedPrice();
    const IBuyButtonWorld& live = world();
    if (!vask::CanInteract(price, {externalLock, _isProcessingPurchase}, live, blockers())) {
        // The events follow from the balances and not from the check that refused. A locked button
        // whose price is also too high still raises one per short currency.
        RaisePurchaseDeniedIfShort(price);
        return false;
    }
    if (price.IsAdPrice()) {
        AdManager* ads = SingletonService::TryGet<AdManager>();
        if (!ads) return false;
        // Set before ShowAd, so that the button already refuses a second press, and so that a
        // callback arriving during the call clears the flag after it was set and not before.
        _isProcessingPurchase = true;
        RefreshVisuals();
        // The button may be gone when the advertisement ends.
        Ref<BuyButton> self(this);
        // Common end of both advertisement outcomes. The flag is cleared before the callback, so
        // that a refresh inside it no longer shows "...". If the button is gone, the caller's
        // callback is not run either.
        auto finish = [self](const std::function<void()>& then) {
            BuyButton* b = self.get();
            if (!b) return;
            b->_isProcessingPurchase = false;
            if (then) then();
            b->RefreshVisuals();
        };
        bool shown = ads->ShowAd(
            price.adReason, price.adRewardAmount, [finish, onAdRewarded] { finish(onAdRewarded); },
            [finish, onAdClosedWithoutReward] { finish(onAdClosedWithoutReward); }, true);
        if (shown) return true;
        // Nothing was shown, so the processing state set above is undone here.
        _isProcessingPurchase = false;
        RefreshVisuals();
        return false;
    }
    ICampaignManagerLink* campaign = live.HasBalances() ? ICampaignManagerLink::Current() : nullptr;
    // Tested apart from HasBalances, because an installed test world can report balances while no
    // live campaign manager exists.
    if (!campaign) return false;
    // The test above found each balance large enough, and a currency occurs only once in the
    // costs, so no subtraction relies on a balance already reduced by this loop: 300 with a cost
    // of 250 becomes 50. A free price has no costs and simply succeeds.
    for (const BuyCost& cost : price.costs)
        campaign->SetResourceBalance(cost.currencyId, campaign->GetResourceBalance(cost.currencyId, 0) - cost.amount, false);
    return true;
}

void BuyButton::RaisePurchaseDeniedIfShort(const ResolvedBuyPrice& price) {
    // ShortCurrencies returns a list of its own, so handlers that change balances do not disturb
    // the loop.
    for (const std::string& id : ShortCurrencies(price, world())) EventBusService::OnPurchaseDenied.Raise(id);
}

// Progress is recorded first, so PurchaseSucceeded handlers already see the new purchase count and
// delay. Payment must have happened before this is called; nothing here checks it.
void BuyButton::CompletePurchase() {
    ApplyPurchaseProgress();
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlayPurchase();
    Ref<BuyButton> self(this);
    if (PurchaseSucceeded.HasHandlers()) PurchaseSucceeded.Raise(*this);
    // A handler may have destroyed the button, for instance by closing its panel, so the Ref is
    // tested before members are touched again.
    if (self) RefreshVisuals();
}

void BuyButton::ApplyPurchaseProgress() {
    const ShopOfferSO* offer = OfferData();
    // A button with a price of its own has no progress to record.
    if (!offer) return;
    std::string additionalId = GetProgressAdditionalId();
    if (ShopManager* shop = SingletonService::TryGet<ShopManager>()) shop->OnInGamePurchaseMade(offer);
    // Purchases are counted only for a limit of 0 or more; a negative limit leaves the count
    // untouched. The count is read and written under the same additional id, so 2 becomes 3 for
    // that id alone.
    if (offer->maxPurchaseCount >= 0) offer->SetPurchasesMade(offer->GetPurchasesMade(additionalId) + 1, additionalId);
    if (offer->delayBetweenPurchases > 0) {
        // The delay is kept in one place only: in the timer manager when it can be used, otherwise
        // as the time of this purchase on the offer.
        if (ShouldUseTimerManager(offer))
            SingletonService::TryGet<TimerManager>()->StartTimer(timerId, TimeSpan(offer->delayBetweenPurchases));
        else
            offer->SetLastPurchaseTime(WallClock::UtcNowTicks(), additionalId);
    }
}

// ---- Refreshing ----

void BuyButton::OnBalanceChanged(const std::string& updatedResourceId, int64_t, int64_t) {
    ResolvedBuyPrice price = ResolvedPrice();
    if (price.priceType != BuyPriceType::Currency) return;
    bool ours = updatedResourceId == price.currencyId;
    // The price's currency id is "NONE" for several currencies, so the comparison above cannot
    // match a real one and each part has to be checked.
    if (price.offer && price.multipleCurrencies)
        for (const std::optional<ShopOfferSO::CurrencyPrice>& part : price.offer->currencyPrices)
            ours = ours || (part && part->GetResolvedCurrencyId() == updatedResourceId);
    if (ours) RefreshVisuals();
}

void BuyButton::OnRewardedAdAvailabilityChanged() {
    // Currency prices do not depend on whether an advertisement is ready.
    if (IsAdPrice()) RefreshVisuals();
}

void BuyButton::OnSelectedLocaleChanged(const LocaleInfo&) { RefreshVisuals(); }

// ---- Lifecycle ----

void BuyButton::Awake() {
    // References that are already set are kept; only missing ones are taken from the button's own
    // object. The click listener lasts from here to OnDestroy, regardless of enabling and
    // disabling.
    if (!buyButton) buyButton = GetComponent<Button>();
    if (!buyButtonImage) buyButtonImage = GetComponent<Image>();
    if (Button* b = buyButton.get()) b->onClick.AddListener(this, &BuyButton::OnBuyPressed);
}

void BuyButton::OnEnable() {
    // Guards against subscribing twice, which would refresh twice per event and leave the first
    // locale listener without a stored id to remove it by.
    if (_subscribed) return;
    _subscribed = true;
    EventBusService::OnBalanceChanged.Add(this, &BuyButton::OnBalanceChanged);
    AdManager::RewardedAdAvailabilityChanged.Add(this, &BuyButton::OnRewardedAdAvailabilityChanged);
    _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo& l) { OnSelectedLocaleChanged(l); });
}

void BuyButton::Start() {
    // The helpers come first, because SyncBlockers needs the card's offer and the id provider, and
    // the refresh needs the blockers already set up.
    CacheHelpers();
    SyncBlockers();
    RefreshVisuals();
}

void BuyButton::OnDisable() {
    // Only undoes a subscription that was made. The locale listener captures this, so it must be
    // removed before the button goes away.
    if (!_subscribed) return;
    _subscribed = false;
    EventBusService::OnBalanceChanged.Remove(this, &BuyButton::OnBalanceChanged);
    AdManager::RewardedAdAvailabilityChanged.Remove(this, &BuyButton::OnRewardedAdAvailabilityChanged);
    Localization::RemoveLocaleChangedListener(_localeListener);
    _localeListener = -1;
}

void BuyButton::OnDestroy() {
    if (Button* b = buyButton.get()) b->onClick.RemoveListenersOf(this);
}

}  // namespace vask
