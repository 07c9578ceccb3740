// The purchase control of the shop, the settlement market, the unit upgrade rows and the battle
// result panel. It sells a shop offer (its own, or the one of the shop card around it) or a price of
// its own (an amount of one currency, or a watched rewarded advertisement); it decides whether the
// player may press it, writes the price or the reason for a refusal on its label, spends the
// currencies or asks the ad service for an advertisement, and on success records the offer's
// purchase progress, plays the purchase sound and raises PurchaseSucceeded. What a purchase gives is
// granted elsewhere (a reward giver, the owner, or the ad service's own reward for the reason).
//
// The decision is plain data and functions (ResolveBuyPrice, DecideBuyButton), so it is tested
// without a scene; the component gathers the facts and applies the result.
//
// A price listing one currency in several parts is tested and spent as the parts' sum: testing
// each part against the whole balance would let the parts together exceed it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/BattleResultPanel.h"
#include "core/Event.h"
#include "economy/AdReason.h"
#include "economy/ShopOffers.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Button;
class Image;
class ShopElement;
class TextLabel;
struct LocaleInfo;

enum class BuyPriceType : int { Currency = 0, RewardedAd = 1 };

// Refuses purchases for a while (components on the button's own object).
class IBuyButtonBlocker {
public:
    virtual ~IBuyButtonBlocker() = default;
    virtual bool IsBlocked() const = 0;
    // Empty for no text: the button then passes over to the next reason.
    virtual std::string GetBlockedText() const = 0;
};

// Decides the button's default text (a shop card around the button).
class IBuyButtonTextProvider {
public:
    virtual ~IBuyButtonTextProvider() = default;
    // Empty for none.
    virtual std::string GetDefaultBuyButtonText() const = 0;
};

// ---- The decision, as plain data ----

// One currency to pay: a price's valid parts summed per currency, in order of first appearance.
struct BuyCost {
    std::string currencyId;
    int64_t amount = 0;
};

// The button's own price, used when no offer resolves.
struct BuyButtonOwnPrice {
    BuyPriceType priceType = BuyPriceType::Currency;
    std::string currencyId = ShopOfferSO::NoneId;
    int64_t requiredAmount = 0;
    AdReason adReason = AdReason::None;
    int adRewardAmount = 0;
    std::string rewardedAdText;
};

// The price after the offer (when there is one) has had its say.
struct ResolvedBuyPrice {
    const ShopOfferSO* offer = nullptr;
    BuyPriceType priceType = BuyPriceType::Currency;
    std::string currencyId = ShopOfferSO::NoneId;  // "NONE" for free, advertisement and several currencies
    int64_t requiredAmount = 0;                     // 0 in the same cases
    AdReason adReason = AdReason::None;
    int adRewardAmount = 0;
    bool multipleCurrencies = false;
    std::vector<BuyCost> costs;  // what a purchase spends; empty for a free price

    bool IsAdPrice() const { return priceType == BuyPriceType::RewardedAd; }
};

// An id that names a currency to pay: not empty and not "NONE".
bool IsPayableCurrencyId(const std::string& id);
ResolvedBuyPrice ResolveBuyPrice(const BuyButtonOwnPrice& own, const ShopOfferSO* offer);

// What the decision needs to know of the game around the button.
class IBuyButtonWorld {
public:
    virtual ~IBuyButtonWorld() = default;
    // Whether the campaign manager (the balances' keeper) is there.
    virtual bool HasBalances() const = 0;
    // The stored balance; nullopt without one (or without the campaign manager).
    virtual std::optional<int64_t> StoredBalance(const std::string& currencyId) const = 0;
    virtual bool HasAdService() const = 0;
    virtual bool IsRewardedAdReady() const = 0;
    // The ad service's text for the reason (its fallback when the reason has none).
    virtual std::string AdReasonText(AdReason reason) const = 0;
    virtual std::string AdFallbackText() const = 0;
    // The shop's texts; empty without the shop's clock.
    virtual std::string ClaimText() const = 0;
    virtual std::string LockedText() const = 0;
    virtual std::string AdLoadingText() const = 0;
};

// The live game: the registry's campaign manager, ad service and shop clock.
class LiveBuyButtonWorld final : public IBuyButtonWorld {
public:
    static const LiveBuyButtonWorld& Instance();
    bool HasBalances() const override;
    std::optional<int64_t> StoredBalance(const std::string& currencyId) const override;
    bool HasAdService() const override;
    bool IsRewardedAdReady() const override;
    std::string AdReasonText(AdReason reason) const override;
    std::string AdFallbackText() const override;
    std::string ClaimText() const override;
    std::string LockedText() const override;
    std::string AdLoadingText() const override;
};

// The button's state besides its price.
struct BuyButtonFlags {
    bool externalLock = false;
    bool isProcessingPurchase = false;
};

struct BuyButtonView {
    bool interactable = false;
    std::string label;
};

// The currencies of the costs that the player is short of (or has no balance of), in order.
std::vector<std::string> ShortCurrencies(const ResolvedBuyPrice& price, const IBuyButtonWorld& world);
bool HasEnoughResources(const ResolvedBuyPrice& price, const IBuyButtonWorld& world);
bool CanInteract(const ResolvedBuyPrice& price, const BuyButtonFlags& flags, const IBuyButtonWorld& world,
                 const std::vector<const IBuyButtonBlocker*>& blockers);
// "<color=#RRGGBB><sprite name=\"Icon\" tint=1></color> 250" from the currency catalogue.
std::string CurrencyPriceText(const std::string& currencyId, int64_t amount);
// One piece per valid part of the offer's price, joined with " + "; the claim text for an empty list.
std::string MultiCurrencyPriceText(const ShopOfferSO& offer, const IBuyButtonWorld& world);
std::string AdPriceText(const ResolvedBuyPrice& price, const std::string& ownRewardedAdText, const IBuyButtonWorld& world);
// The label and whether the button can be pressed. providerText: the shop card's default text.
BuyButtonView DecideBuyButton(const ResolvedBuyPrice& price, const std::string& ownRewardedAdText,
                              const BuyButtonFlags& flags, const IBuyButtonWorld& world,
                              const std::vector<const IBuyButtonBlocker*>& blockers, std::string providerText);

// ---- The component ----

class BuyButton : public Component, public IRewardedAdButton {
public:
    static constexpr const char* WatchAdIcon = "IconWatchAd";

    Ref<Button> buyButton;
    Ref<Image> buyButtonImage;
    Ref<TextLabel> priceText;
    const ShopOfferSO* offerData = nullptr;
    std::string timerId;
    std::string progressAdditionalId;
    BuyPriceType priceType = BuyPriceType::Currency;
    std::string currencyId = ShopOfferSO::NoneId;
    int64_t requiredAmount = 0;
    AdReason adReason = AdReason::None;
    int adRewardAmount = 0;
    std::string rewardedAdText;
    float disabledAlpha = 0.75f;
    float enabledAlpha = 1.0f;
    bool externalLock = false;
    Event<BuyButton&> PurchaseSucceeded;
    // Raised by SetAdReason, after the reason is stored (a payout limit starts counting again).
    Event<BuyButton&> AdReasonChanged;

    // The offer that resolves: the button's own, else its shop card's, else none.
    const ShopOfferSO* OfferData() const;
    bool IsAdPrice() const;
    ResolvedBuyPrice ResolvedPrice() const;
    bool isProcessingPurchase() const { return _isProcessingPurchase; }
    bool suppressDefaultClickHandler() const { return _suppressDefaultClickHandler; }

    void SetOfferData(const ShopOfferSO* newOfferData);
    void SetTimerId(const std::string& newTimerId);
    void SetProgressAdditionalId(const std::string& newProgressAdditionalId);
    // Ignored while an offer resolves.
    void SetCost(const std::string& newCurrencyId, int64_t newRequiredAmount);
    void SetAdCost(AdReason newAdReason, int newRewardAmount, const std::string& newText);
    // The own reason and its text; the price kind stays.
    void SetAdReason(AdReason newAdReason) override;
    void LockExternally(bool lockState);
    void SetSuppressDefaultClickHandler(bool suppress) { _suppressDefaultClickHandler = suppress; }

    bool TrySpendConfiguredCost() { return TrySpendConfiguredCost(nullptr, nullptr); }
    // Refused (and OnPurchaseDenied once per short currency) while the button cannot be pressed. An
    // advertisement price returns true once the advertisement is on screen; the callbacks come later.
    bool TrySpendConfiguredCost(std::function<void()> onAdRewarded, std::function<void()> onAdClosedWithoutReward);

    void RefreshVisuals();
    void RefreshInteractable();
    bool CanInteract() const;
    // The additional id of the offer's progress: the own one, else the provider's, else "" (profile).
    std::string GetProgressAdditionalId() const;
    bool ShouldUseTimerManager(const ShopOfferSO* data) const;

    void CacheHelpers();
    void SyncBlockers();
    // The cached blockers that are still there, in component order.
    const std::vector<const IBuyButtonBlocker*>& blockers() const;

    // The world the decision reads (tests install a fake one); the live game by default.
    void SetWorld(const IBuyButtonWorld* world) { _world = world; }
    const IBuyButtonWorld& world() const;

    void OnBuyPressed();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ApplyState(bool isInteractable);
    void RaisePurchaseDeniedIfShort(const ResolvedBuyPrice& price);
    void CompletePurchase();
    void ApplyPurchaseProgress();
    void OnBalanceChanged(const std::string& updatedResourceId, int64_t oldBalance, int64_t newBalance);
    void OnRewardedAdAvailabilityChanged();
    void OnSelectedLocaleChanged(const LocaleInfo& locale);

    struct CachedBlocker {
        Ref<Component> component;
        const IBuyButtonBlocker* blocker = nullptr;
    };
    std::vector<CachedBlocker> _blockers;
    mutable std::vector<const IBuyButtonBlocker*> _blockerView;
    Ref<Component> _textProvider;
    const IBuyButtonTextProvider* _textProviderView = nullptr;
    Ref<Component> _additionalIdProvider;
    const IShopOfferAdditionalIdProvider* _additionalIdProviderView = nullptr;
    Ref<ShopElement> _parentShopElement;
    bool _isProcessingPurchase = false;
    bool _isSyncingBlockers = false;
    bool _suppressDefaultClickHandler = false;
    bool _subscribed = false;
    int _localeListener = -1;
    const IBuyButtonWorld* _world = nullptr;
};

}  // namespace vask
