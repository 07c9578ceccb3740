// Reading shop offers, their price kinds and their progress.
#include "economy/ShopOffers.h"

#include "campaign/AssetCache.h"
#include "campaign/LocalizedStringJson.h"
#include "economy/ShopOfferProgress.h"
#include "engine/platform/Strings.h"

namespace vask {

// Builds offers from their JSON records, works out what they cost and passes purchase progress on
// to ShopOfferProgressStorage. FromJson sets assetName next to the authored fields, and OfferId
// falls back on it when offerId is blank. Each progress method uses OfferId as its key, so
// changing an offer's id, or the name of a record without one, leaves its earlier progress under
// the old key. The offer itself is never altered by progress, which is why the setters are const.
const std::string& ShopOfferSO::OfferId() const { return IsBlank(offerId) ? assetName : offerId; }

std::vector<ShopOfferSO::CurrencyPrice> ShopOfferSO::GetResolvedCurrencyPrices() const {
    std::vector<CurrencyPrice> prices;
    // An empty list doesn't tell a free offer from one paid by advertisement; callers that need to
    // know ask the price kind methods.
    if (IsFreeOffer() || UsesRewardedAdPrice()) return prices;
    if (UsesMultipleCurrencyPrice()) {
        // Null slots are skipped, so an index in the result may differ from the one in
        // currencyPrices.
        for (const std::optional<CurrencyPrice>& part : currencyPrices)
            if (part) prices.push_back(*part);
        return prices;
    }
    // Both ids are passed on unresolved. With priceID "OTHER" and otherPriceID "gems",
    // GetResolvedCurrencyId on the result returns "gems".
    prices.push_back({priceID, otherPriceID, priceAmount});
    return prices;
}

// Reads the store, not this record's purchasesMade field.
int ShopOfferSO::GetPurchasesMade(const std::string& additionalId) const {
    return ShopOfferProgressStorage::GetPurchasesMade(OfferId(), additionalId);
}

void ShopOfferSO::SetPurchasesMade(int value, const std::string& additionalId) const {
    ShopOfferProgressStorage::SetPurchasesMade(OfferId(), value, additionalId);
}

int64_t ShopOfferSO::GetLastPurchaseTime(const std::string& additionalId) const {
    return ShopOfferProgressStorage::GetLastPurchaseTime(OfferId(), additionalId);
}

void ShopOfferSO::SetLastPurchaseTime(int64_t utcTicks, const std::string& additionalId) const {
    ShopOfferProgressStorage::SetLastPurchaseTime(OfferId(), utcTicks, additionalId);
}

void ShopOfferSO::ResetPurchaseProgress(const std::string& additionalId) const {
    // Each setter saves on its own. Inside an open SaveBatch both only mark the file, so many
    // resets end in a single write. An offer without a record gets one holding zeros.
    SetPurchasesMade(0, additionalId);
    SetLastPurchaseTime(0, additionalId);
}

std::optional<ShopOfferSO> ShopOfferSO::FromJson(const Json& j, const std::string& name) {
    using record_detail::ReadMember;
    // Begins with the defaults from the struct, which stand for whatever the reads below don't
    // set.
    ShopOfferSO o;
    // The record's own name without its folders, as the asset's name reads.
    o.assetName = name.substr(name.find_last_of('/') + 1);
    ReadLocalizedStringMember(j, "offerName", o._offerName);
    ReadMember(j, "offerId", o.offerId);
    ReadMember(j, "rewardID", o.rewardID);
    ReadMember(j, "otherRewardID", o.otherRewardID);
    ReadMember(j, "rewardAmount", o.rewardAmount);
    ReadMember(j, "hasSpecialRewardAmount", o.hasSpecialRewardAmount);
    ReadMember(j, "specialRewardAmount", o.specialRewardAmount);
    ReadMember(j, "isNotFree", o.isNotFree);
    ReadMember(j, "useMultipleCurrenciesAsPrice", o.useMultipleCurrenciesAsPrice);
    // Anything but an array leaves the list empty.
    if (auto it = j.find("currencyPrices"); it != j.end() && it->is_array()) {
        for (const Json& part : *it) {
            if (!part.is_object()) {
                // Null or any other non-object keeps its place as an empty slot, which
                // GetResolvedCurrencyPrices later passes over.
                o.currencyPrices.emplace_back(std::nullopt);
                continue;
            }
            // Made anew for each part, so no value carries over from the previous one.
            CurrencyPrice p;
            ReadMember(part, "currencyId", p.currencyId);
            ReadMember(part, "otherCurrencyId", p.otherCurrencyId);
            ReadMember(part, "amount", p.amount);
            o.currencyPrices.emplace_back(std::move(p));
        }
    }
    ReadMember(j, "useRewardedAdAsPrice", o.useRewardedAdAsPrice);
    ReadMember(j, "adReason", o.adReason);
    ReadMember(j, "adRewardAmount", o.adRewardAmount);
    ReadMember(j, "dontResolveAdReason", o.dontResolveAdReason);
    ReadLocalizedStringMember(j, "rewardedText", o._rewardedText);
    ReadMember(j, "priceID", o.priceID);
    ReadMember(j, "otherPriceID", o.otherPriceID);
    ReadMember(j, "hidePriceAmount", o.hidePriceAmount);
    ReadMember(j, "priceAmount", o.priceAmount);
    ReadMember(j, "maxPurchaseCount", o.maxPurchaseCount);
    ReadMember(j, "isTimerManaged", o.isTimerManaged);
    ReadMember(j, "delayBetweenPurchases", o.delayBetweenPurchases);
    ReadMember(j, "purchasesMade", o.purchasesMade);
    ReadMember(j, "lastPurchaseTime", o.lastPurchaseTime);
    ReadMember(j, "offerIcon", o.offerIcon);
    ReadMember(j, "iconColor", o.iconColor);
    ReadMember(j, "priceIconId", o.priceIconId);
    ReadMember(j, "otherPriceIconId", o.otherPriceIconId);
    ReadMember(j, "priceIconColor", o.priceIconColor);
    ReadMember(j, "mainOutlineColor", o.mainOutlineColor);
    ReadMember(j, "mainBackgroundColor", o.mainBackgroundColor);
    ReadMember(j, "stripedBackground", o.stripedBackground);
    ReadMember(j, "backgroundStripesColor", o.backgroundStripesColor);
    ReadMember(j, "nameColor", o.nameColor);
    ReadMember(j, "iconBackgroundColor", o.iconBackgroundColor);
    // The key repeats the field's spelling, and the records have to use the same one.
    ReadMember(j, "speciaRewardColor", o.speciaRewardColor);
    ReadMember(j, "normalRewardColor", o.normalRewardColor);
    ReadMember(j, "priceColor", o.priceColor);
    ReadMember(j, "rewardAmountFieldColor", o.rewardAmountFieldColor);
    ReadMember(j, "priceAmountFieldColor", o.priceAmountFieldColor);
    return o;
}

// Takes the record's full name with its folders, not the shortened assetName.
const ShopOfferSO* ShopOfferSO::Load(const std::string& name) { return AssetCache<ShopOfferSO>::Get(name); }

}  // namespace vask
