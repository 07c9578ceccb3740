// A shop offer's card: it paints the offer's name, icon, amounts and colours, links its buy button
// to the offer and supplies the button's default text, including the purchases left before the
// next restock (" 2/3"). The shop screen's cards are set up in the scene; the settlement market
// fills its supply cards through Configure. Every widget may be left unset; the card skips it.
#pragma once

#include <string>

#include "economy/BuyButton.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Button;
class Image;
class TextLabel;
struct LocaleInfo;
struct ShopOfferSO;

class ShopElement : public Component, public IBuyButtonTextProvider {
public:
    const ShopOfferSO* offerData = nullptr;
    std::string timerId;
    std::string progressAdditionalId;
    Ref<Button> buyButton;
    Ref<Image> mainOutlineImage, mainBackgroundImage, stripedBackgroundImage;
    Ref<TextLabel> itemNameText;
    // The name's size on one line; a name too long for its box shrinks from it instead of breaking
    // inside a word. Zero takes the label's size the first time.
    float itemNameFontSize = 0;
    Ref<Image> itemIcon, itemIconBackground;
    Ref<TextLabel> rewardText, rewardSpecialText;
    Ref<Image> rewardStrikethroughLine;
    Ref<Image> rewardAmountField;
    Ref<TextLabel> priceText;  // its colour only; the buy button writes it
    Ref<Image> priceAmountField;
    const ShopOfferSO* subscribedOfferData = nullptr;
    Ref<BuyButton> buyButtonController;

    // Shows another offer (or none) with its timer id and the additional id of its progress.
    void Configure(const ShopOfferSO* newOfferData, const std::string& newTimerId,
                   const std::string& newProgressAdditionalId);
    std::string GetDefaultBuyButtonText() const override;
    std::string GetMultiCurrencyPriceText() const;
    void RefreshUI();
    void SubscribeToOfferChanges();
    void UnsubscribeFromOfferChanges();
    void SyncLinkedBuyButton();
    void CacheReferences();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void FitNameOnOneLine(TextLabel& label);
    const IBuyButtonWorld& World() const;
    void OnSelectedLocaleChanged(const LocaleInfo& locale);
    int _localeListener = -1;
};

// Makes the Buy button of a shop card a buy button with its delay and limit blockers; its label is
// the price text. The button's object is woken once everything is on it.
BuyButton* AddShopCardBuyButton(Button* buy, TextLabel* price);

// Grants an offer's reward when its buy button reports a completed purchase. An offer priced by
// advertisement is paid by the ad service itself.
class ShopRewardGiver : public Component {
public:
    const ShopOfferSO* offerData = nullptr;  // optional: else the button's offer
    Ref<BuyButton> buyButton;
    // Used only when no offer resolves; "OTHER" means otherRewardID.
    std::string rewardID = "NONE";
    std::string otherRewardID;
    int64_t rewardAmount = 0;

    void SetOfferData(const ShopOfferSO* newOfferData) { offerData = newOfferData; }
    const ShopOfferSO* GetResolvedOffer() const;
    std::string GetResolvedRewardId() const;
    int64_t GetResolvedRewardAmount() const;
    void OnPurchaseSucceeded(BuyButton& sender);
    // Energy goes through the campaign manager's grant (its cap applies, clamped to 32 bits); any
    // other id is raised by the amount, from 0 without a stored balance.
    void GrantReward();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool _listening = false;
};

}  // namespace vask
