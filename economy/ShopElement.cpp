// Shop cards and their rewards.
#include "economy/ShopElement.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "campaign/CampaignManagerLink.h"
#include "campaign/CurrencyIds.h"
#include "core/SingletonService.h"
#include "economy/PurchaseBlockers.h"
#include "economy/ShopOffers.h"
#include "engine/locale/Localization.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

namespace vask {

namespace {
constexpr float NameSideMargin = 8, MinNameFontSize = 20;

void AppendPriceIcon(std::string& text, const std::string& colorHex, const std::string& sprite) {
    fmt::format_to(std::back_inserter(text), "<color=#{}><sprite name=\"{}\" tint=1></color>", colorHex, sprite);
}
}  // namespace

const IBuyButtonWorld& ShopElement::World() const {
    if (BuyButton* b = buyButtonController.get()) return b->world();
    return LiveBuyButtonWorld::Instance();
}

void ShopElement::CacheReferences() {
    BuyButton* controller = nullptr;
    if (Button* b = buyButton.get()) controller = b->gameObject()->GetComponent<BuyButton>();
    if (!controller) controller = GetComponentInChildren<BuyButton>(true);
    buyButtonController = controller;
}

void ShopElement::SubscribeToOfferChanges() {
    if (!offerData) {
        subscribedOfferData = nullptr;
        return;
    }
    if (offerData == subscribedOfferData) return;
    UnsubscribeFromOfferChanges();
    // Offers are shared records; Changed is only ever raised by the authoring tools.
    const_cast<ShopOfferSO*>(offerData)->Changed.Add(this, &ShopElement::RefreshUI);
    subscribedOfferData = offerData;
}

void ShopElement::UnsubscribeFromOfferChanges() {
    if (subscribedOfferData) const_cast<ShopOfferSO*>(subscribedOfferData)->Changed.Remove(this, &ShopElement::RefreshUI);
    subscribedOfferData = nullptr;
}

void ShopElement::SyncLinkedBuyButton() {
    BuyButton* b = buyButtonController.get();
    if (!b) return;
    b->SetOfferData(offerData);
    b->SetTimerId(timerId);
}

void ShopElement::Configure(const ShopOfferSO* newOfferData, const std::string& newTimerId,
                            const std::string& newProgressAdditionalId) {
    if (subscribedOfferData && subscribedOfferData != newOfferData) UnsubscribeFromOfferChanges();
    offerData = newOfferData;
    timerId = newTimerId;
    progressAdditionalId = newProgressAdditionalId;
    CacheReferences();
    if (BuyButton* b = buyButtonController.get()) b->SetProgressAdditionalId(newProgressAdditionalId);
    SubscribeToOfferChanges();
    SyncLinkedBuyButton();
    RefreshUI();
}

void ShopElement::FitNameOnOneLine(TextLabel& label) {
    if (itemNameFontSize <= 0) itemNameFontSize = label.fontSize();
    // A little air on both sides, so a name never touches the card's edge.
    label.FitOnOneLine(itemNameFontSize, MinNameFontSize, NameSideMargin);
}

void ShopElement::RefreshUI() {
    const ShopOfferSO* o = offerData;
    if (!o) return;
    if (Image* i = mainOutlineImage.get()) i->color = o->mainOutlineColor;
    if (Image* i = mainBackgroundImage.get()) i->color = o->mainBackgroundColor;
    if (Image* i = stripedBackgroundImage.get()) {
        i->gameObject()->SetActive(o->stripedBackground);
        if (o->stripedBackground) i->color = o->backgroundStripesColor;
    }
    if (TextLabel* t = itemNameText.get()) {
        t->SetText(o->offerName());
        t->color = o->nameColor;
        FitNameOnOneLine(*t);
    }
    if (Image* i = itemIcon.get()) {
        i->SetSprite(SpriteRegistry::Get(o->offerIcon));
        i->color = o->iconColor;
    }
    if (Image* i = itemIconBackground.get()) i->color = o->iconBackgroundColor;
    if (TextLabel* t = rewardSpecialText.get()) {
        t->gameObject()->SetActive(o->hasSpecialRewardAmount);
        t->color = o->speciaRewardColor;
        t->SetText(std::to_string(o->specialRewardAmount));
    }
    if (Image* i = rewardStrikethroughLine.get()) i->gameObject()->SetActive(o->hasSpecialRewardAmount);
    if (TextLabel* t = rewardText.get()) {
        t->color = o->normalRewardColor;
        t->SetText(std::to_string(o->rewardAmount));
    }
    if (Image* i = rewardAmountField.get()) i->color = o->rewardAmountFieldColor;
    if (TextLabel* t = priceText.get()) t->color = o->priceColor;
    if (Image* i = priceAmountField.get()) i->color = o->priceAmountFieldColor;
    if (BuyButton* b = buyButtonController.get()) b->RefreshVisuals();
}

std::string ShopElement::GetDefaultBuyButtonText() const {
    const ShopOfferSO* o = offerData;
    if (!o) return {};
    if (o->UsesMultipleCurrencyPrice()) return GetMultiCurrencyPriceText();
    std::string c = CurrencyIds::ColorHex(o->priceIconColor);
    std::string text;
    // Built in one buffer: every buy button asks for it once a second.
    if (o->IsFreeOffer()) {
        text = World().ClaimText();
    } else {
        text.reserve(96);
        if (o->UsesRewardedAdPrice()) {
            AppendPriceIcon(text, c, BuyButton::WatchAdIcon);
        } else if (o->priceIconId == ShopOfferSO::NoneId) {
            fmt::format_to(std::back_inserter(text), "{}", o->priceAmount);
        } else {
            AppendPriceIcon(text, c, o->priceIconId == ShopOfferSO::OtherId ? o->otherPriceIconId : o->priceIconId);
            if (!o->hidePriceAmount) fmt::format_to(std::back_inserter(text), " {}", o->priceAmount);
        }
    }
    if (o->maxPurchaseCount > 0) {
        int left = std::max(0, o->maxPurchaseCount - o->GetPurchasesMade(progressAdditionalId));
        fmt::format_to(std::back_inserter(text), " {}/{}", left, o->maxPurchaseCount);
    }
    return text;
}

std::string ShopElement::GetMultiCurrencyPriceText() const {
    return offerData ? MultiCurrencyPriceText(*offerData, World()) : std::string();
}

void ShopElement::OnSelectedLocaleChanged(const LocaleInfo&) { RefreshUI(); }

void ShopElement::Awake() { CacheReferences(); }

void ShopElement::Start() {
    SubscribeToOfferChanges();
    SyncLinkedBuyButton();
    RefreshUI();
}

void ShopElement::OnEnable() {
    if (_localeListener < 0)
        _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo& l) { OnSelectedLocaleChanged(l); });
}

void ShopElement::OnDisable() {
    if (_localeListener >= 0) Localization::RemoveLocaleChangedListener(_localeListener);
    _localeListener = -1;
    UnsubscribeFromOfferChanges();
}

void ShopElement::OnDestroy() {
    if (_localeListener >= 0) Localization::RemoveLocaleChangedListener(_localeListener);
    _localeListener = -1;
    UnsubscribeFromOfferChanges();
}

// ---- Rewards ----

const ShopOfferSO* ShopRewardGiver::GetResolvedOffer() const {
    if (offerData) return offerData;
    if (BuyButton* b = buyButton.get()) return b->OfferData();
    return nullptr;
}

std::string ShopRewardGiver::GetResolvedRewardId() const {
    if (const ShopOfferSO* o = GetResolvedOffer()) return o->GetResolvedRewardId();
    return rewardID == ShopOfferSO::OtherId ? otherRewardID : rewardID;
}

int64_t ShopRewardGiver::GetResolvedRewardAmount() const {
    const ShopOfferSO* o = GetResolvedOffer();
    if (!o) return rewardAmount;
    return o->hasSpecialRewardAmount ? o->specialRewardAmount : o->rewardAmount;
}

void ShopRewardGiver::OnPurchaseSucceeded(BuyButton&) {
    if (const ShopOfferSO* o = GetResolvedOffer(); o && o->UsesRewardedAdPrice()) return;
    GrantReward();
}

void ShopRewardGiver::GrantReward() {
    ICampaignManagerLink* campaign = SingletonService::Current() ? ICampaignManagerLink::Current() : nullptr;
    if (!campaign) return;
    int64_t amount = GetResolvedRewardAmount();
    std::string id = GetResolvedRewardId();
    if (amount <= 0 || !IsPayableCurrencyId(id)) return;
    if (id == CurrencyIds::Energy) {
        // A grant beyond 32 bits is the largest one, never a wrapped (negative) one.
        campaign->AddEnergy(static_cast<int>(std::min<int64_t>(amount, std::numeric_limits<int>::max())));
        return;
    }
    int64_t balance = campaign->GetResourceBalance(id, 0), raised = 0;
    if (__builtin_add_overflow(balance, amount, &raised)) raised = std::numeric_limits<int64_t>::max();
    campaign->SetResourceBalance(id, raised, false);
}

void ShopRewardGiver::Awake() {
    if (!buyButton) buyButton = GetComponent<BuyButton>();
    if (!buyButton) buyButton = GetComponentInChildren<BuyButton>(true);
}

void ShopRewardGiver::OnEnable() {
    if (_listening) return;
    if (BuyButton* b = buyButton.get()) {
        b->PurchaseSucceeded.Add(this, &ShopRewardGiver::OnPurchaseSucceeded);
        _listening = true;
    }
}

void ShopRewardGiver::OnDisable() {
    if (!_listening) return;
    if (BuyButton* b = buyButton.get()) b->PurchaseSucceeded.Remove(this, &ShopRewardGiver::OnPurchaseSucceeded);
    _listening = false;
}

BuyButton* AddShopCardBuyButton(Button* buy, TextLabel* price) {
    GameObject* buyObject = buy->gameObject();
    buyObject->SetActive(false);
    auto* buyButton = buyObject->AddComponent<BuyButton>();
    buyButton->buyButton = buy;
    buyButton->buyButtonImage = buy->GetComponent<Image>();
    buyButton->priceText = price;
    buyObject->AddComponent<PurchaseDelayBuyButtonBlocker>()->buyButton = buyButton;
    buyObject->AddComponent<PurchaseLimitRefreshBuyButtonBlocker>()->buyButton = buyButton;
    buyObject->SetActive(true);
    return buyButton;
}

}  // namespace vask
