// The result panel and its reward elements.
#include "battle/BattleResultPanel.h"

#include <algorithm>
#include <cstdlib>

#include "campaign/CurrencyIds.h"
#include "core/EventBusService.h"
#include "core/VaskGameAudio.h"
#include "core/ui/PopupImage.h"
#include "engine/assets/Assets.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiTweens.h"

namespace vask {

namespace {

// The sprite of that name from the packaged atlases, else a packaged picture of that name;
// nothing while it is not drawn yet.
std::shared_ptr<Sprite> SpriteNamed(const std::string& name) {
    // An empty name means no picture is configured, so neither the atlases nor the packaged assets
    // are searched.
    if (name.empty()) return nullptr;
    if (auto sprite = SpriteRegistry::Find(name)) return sprite;
    // The check comes before the load, so a picture that is not packaged yields null instead of a
    // load request, and callers keep the sprite they already show.
    if (!Assets::Exists(name, ".png")) return nullptr;
    auto texture = Texture::Load(name);
    return texture ? Sprite::Create(texture) : nullptr;
}

}  // namespace

// Looks the text up on each call, so a change of language shows the next time the name is read.
std::string BattleResultSO::resultName() const {
    std::string text = _resultName.GetLocalizedString();
    return text.empty() ? fallbackName : text;
}

void BattleRewardElement::SetReward(const BattleReward& reward, const std::string& valueSign) {
    if (Image* icon = rewardIcon.get()) {
        if (auto sprite = SpriteNamed(reward.icon)) icon->SetSprite(sprite);
        icon->color = reward.iconColor;
    }
    std::string sign = valueSign;
    // Only an empty valueSign derives the sign from the amount, and zero gets none. The number is
    // printed without its own sign: -30 becomes "-" and "30", while a caller's "x" with -30 would
    // print "x30".
    if (sign.empty()) sign = reward.amount > 0 ? "+" : (reward.amount < 0 ? "-" : "");
    if (TextLabel* amount = rewardAmount.get())
        amount->SetText(fmt::format("{}{}", sign, std::llabs(static_cast<long long>(reward.amount))));
}

// The panel hears advertisement results only while enabled. The Remove in OnDisable must name the
// same object and method to undo this.
void BattleResultPanel::OnEnable() { EventBusService::RewardedAdSuccess.Add(this, &BattleResultPanel::OnRewardedAdSuccess); }

void BattleResultPanel::OnDisable() {
    EventBusService::RewardedAdSuccess.Remove(this, &BattleResultPanel::OnRewardedAdSuccess);
}

bool BattleResultPanel::IsOpen() const {
    PopupImage* popup = panelPopup.get();
    return popup && popup->IsShown();
}

// Must run before SetRewards, which reads the advertisement reason chosen here.
void BattleResultPanel::SetResult(const BattleResultSO* result) {
    if (!result) return;
    if (TextLabel* text = resultText.get()) text->SetText(result->resultName());
    if (Image* icon = resultIcon.get())
        if (auto sprite = SpriteNamed(result->resultIcon)) icon->SetSprite(sprite);
    if (Image* g = gradient.get()) {
        // Starting from white gives the colour tween the same starting point each time, whatever
        // the previous result left behind.
        g->color = Color::White();
        UiTweens::ColorTo(*g, result->resultColor, actionTime).SetEase(Ease::OutQuad);
    }
    // The result is recognised by pointer, not by content, so it must be the very object held in
    // victorySO or defeatSO. Any other, such as errorSO, offers FreeGems.
    _adReason = result == victorySO  ? AdReason::BattleTripleReward
                : result == defeatSO ? AdReason::BAttleRecoverLossReward
                                     : AdReason::FreeGems;
    if (adButton) adButton->SetAdReason(_adReason);
}

void BattleResultPanel::SetRewards(const std::vector<BattleReward>& rewards) {
    // Kept because the advertisement can succeed long after this call, when GrantPositiveRewards
    // needs the same lines.
    rewardsCache = rewards;
    // A victory that gained nothing has nothing to triple: its advertisement is not offered.
    if (_adReason == AdReason::BattleTripleReward &&
        std::none_of(rewards.begin(), rewards.end(), [](const BattleReward& line) {
            return line.rewardType == BattleRewardType::Resource && line.amount > 0;
        })) {
        _adReason = AdReason::None;
        if (adButton) adButton->SetAdReason(_adReason);
    }
    // The old elements go before the early return below, so an empty list still clears what the
    // previous battle showed.
    if (GameObject* parent = rewardsParent.get())
        for (Transform* child : parent->transform().children()) Object::Destroy(child->gameObject());
    GameObject* parent = rewardsParent.get();
    if (rewards.empty() || !rewardPref || !parent) return;
    bool coins = false;
    for (const BattleReward& line : rewards) {
        if (line.amount == 0) continue;
        line.ApplyReward();
        // Only notes that coins were gained, so the sound plays once after the loop however many
        // coin lines there are.
        if (line.rewardType == BattleRewardType::Resource && line.data == CurrencyIds::Coin && line.amount > 0) coins = true;
        if (BattleRewardElement* element = rewardPref(&parent->transform())) element->SetReward(line, "");
    }
    if (coins)
        if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlayCoinsReward();
}

void BattleResultPanel::GrantPositiveRewards() {
    for (const BattleReward& line : rewardsCache)
        if (line.rewardType == BattleRewardType::Resource && line.amount >= 0) line.ApplyReward();
}

void BattleResultPanel::CloseResultPanel() {
    if (PopupImage* popup = panelPopup.get()) popup->HidePopup(false);
    // The hooks are optional and tested first, because calling an empty std::function throws.
    if (clearPlayerBattleRecoveryCache) clearPlayerBattleRecoveryCache();
    if (showPendingWorldCompletion) showPendingWorldCompletion();
}

void BattleResultPanel::OnRewardedAdSuccess(AdReason adReason) {
    if (adReason == AdReason::BAttleRecoverLossReward) {
        if (restorePlayerGarrisonAfterBattleAd) restorePlayerGarrisonAfterBattleAd();
    } else if (adReason == AdReason::BattleTripleReward) {
        GrantPositiveRewards();
        // With the grant already made in SetRewards, a line of 50 coins ends at 50 + 50 + 50 =
        // 150.
        GrantPositiveRewards();
    }
}

}  // namespace vask
