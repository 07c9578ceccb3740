// A shop offer as authored: what the player receives, what it costs (nothing, one currency, several
// currencies or one watched rewarded advertisement), how often it may be bought between restocks,
// the delay between two purchases and the look of its card. Packaged under data/ and loaded by name
// ("Shop/Offer_DailyGems"). The record holds no run-time state: purchase progress lives in
// ShopOfferProgressStorage, under OfferId.
//
// Id fields take "NONE" for no currency or icon and "OTHER" for the companion field's id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Event.h"
#include "economy/AdReason.h"
#include "engine/assets/Record.h"
#include "engine/locale/LocalizedString.h"
#include "engine/math/Math.h"

namespace vask {

struct ShopOfferSO {
    static constexpr const char* NoneId = "NONE";
    static constexpr const char* OtherId = "OTHER";

    // One part of a price.
    struct CurrencyPrice {
        std::string currencyId = NoneId;
        std::string otherCurrencyId;
        int64_t amount = 0;

        // otherCurrencyId when currencyId is exactly "OTHER", else currencyId.
        const std::string& GetResolvedCurrencyId() const { return currencyId == OtherId ? otherCurrencyId : currencyId; }
    };

    LocalizedString _offerName;
    std::string offerId;
    std::string rewardID = NoneId;
    std::string otherRewardID;
    int64_t rewardAmount = 0;
    bool hasSpecialRewardAmount = false;
    int specialRewardAmount = 0;
    bool isNotFree = true;
    bool useMultipleCurrenciesAsPrice = false;
    std::vector<std::optional<CurrencyPrice>> currencyPrices;  // an empty slot is a null entry
    bool useRewardedAdAsPrice = false;
    AdReason adReason = AdReason::None;
    int adRewardAmount = 0;
    bool dontResolveAdReason = false;
    LocalizedString _rewardedText;
    std::string priceID = NoneId;
    std::string otherPriceID;
    bool hidePriceAmount = false;
    int64_t priceAmount = 0;
    int maxPurchaseCount = -1;        // negative: unlimited; 0: none at all
    bool isTimerManaged = false;
    int64_t delayBetweenPurchases = 0;  // ticks of 100 ns; 0 or less: none
    int purchasesMade = 0;              // unused: progress lives in the store
    int64_t lastPurchaseTime = 0;       // unused, ticks
    std::string offerIcon;              // sprite name
    Color iconColor = Rgb(255, 0, 181);
    std::string priceIconId = NoneId;
    std::string otherPriceIconId;
    Color priceIconColor = Rgb(230, 230, 222);
    Color mainOutlineColor = Rgb(45, 47, 48);
    Color mainBackgroundColor = Rgb(0, 255, 0);
    bool stripedBackground = false;
    Color backgroundStripesColor = Rgb(136, 255, 136);
    Color nameColor = Rgb(45, 47, 48);
    Color iconBackgroundColor = Rgb(230, 230, 222);
    Color speciaRewardColor = Rgb(45, 47, 48);
    Color normalRewardColor = Rgb(45, 47, 48);
    Color priceColor = Rgb(230, 230, 222);
    Color rewardAmountFieldColor = Rgb(230, 230, 222);
    Color priceAmountFieldColor = Rgb(45, 47, 48);
    // Raised when the record is edited by our authoring tools; nothing at run time raises it.
    Event<> Changed;

    std::string assetName;  // the record's name, OfferId's fallback

    // offerId, or the record's name when offerId is empty or blank.
    const std::string& OfferId() const;
    std::string offerName() const { return _offerName.GetLocalizedString(); }
    std::string rewardedAdText() const { return _rewardedText.GetLocalizedString(); }

    const std::string& GetResolvedRewardId() const { return rewardID == OtherId ? otherRewardID : rewardID; }
    const std::string& GetResolvedPriceId() const { return priceID == OtherId ? otherPriceID : priceID; }

    // The price kinds: the advertisement flag wins over the several-currencies flag, and a free
    // offer ignores both.
    bool IsFreeOffer() const { return !isNotFree; }
    bool UsesRewardedAdPrice() const { return isNotFree && useRewardedAdAsPrice; }
    bool UsesMultipleCurrencyPrice() const { return isNotFree && !useRewardedAdAsPrice && useMultipleCurrenciesAsPrice; }
    // A new list: empty for free and advertisement offers, the non-null parts in order for several
    // currencies, the single price otherwise. Parts naming "NONE" or priced 0 stay; consumers skip them.
    std::vector<CurrencyPrice> GetResolvedCurrencyPrices() const;

    // Purchase progress under OfferId, in the additional id's scope.
    int GetPurchasesMade(const std::string& additionalId) const;
    void SetPurchasesMade(int value, const std::string& additionalId) const;
    int64_t GetLastPurchaseTime(const std::string& additionalId) const;  // UTC ticks; 0 for never
    void SetLastPurchaseTime(int64_t utcTicks, const std::string& additionalId) const;
    // Count 0 and never bought; the scope's file is written twice.
    void ResetPurchaseProgress(const std::string& additionalId) const;

    static std::optional<ShopOfferSO> FromJson(const Json& j, const std::string& name);
    // The packaged record, loaded once; nullptr when it is missing.
    static const ShopOfferSO* Load(const std::string& name);

    static constexpr Color Rgb(int r, int g, int b) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1); }
};

// Keeps each settlement's offer progress apart: a shop element uses the first provider among the
// components of its parents.
class IShopOfferAdditionalIdProvider {
public:
    virtual ~IShopOfferAdditionalIdProvider() = default;
    virtual std::string GetAdditionalShopOfferId() const = 0;
};

}  // namespace vask
