// The result panel shown after a battle: the result's look, one element per reward line (applied
// as it is listed), and the rewarded advertisement: after a victory it grants the positive resource
// lines twice more, after a defeat it gives the player's army back as it was before the battle.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/BattleResult.h"
#include "economy/AdReason.h"
#include "engine/locale/LocalizedString.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Image;
class PopupImage;
class TextLabel;

// One look of the panel: its localised name, colour and icon.
struct BattleResultSO {
    LocalizedString _resultName;
    std::string fallbackName;  // shown when the string tables give nothing
    Color resultColor = Color::White();
    std::string resultIcon;    // sprite name

    std::string resultName() const;
};

// The advertisement button as the panel drives it (the scene assembly installs the economy's buy button).
class IRewardedAdButton {
public:
    virtual ~IRewardedAdButton() = default;
    virtual void SetAdReason(AdReason reason) = 0;
};

// One listed line: its icon and amount.
class BattleRewardElement : public Component {
public:
    Ref<Image> rewardIcon;
    Ref<TextLabel> rewardAmount;
    Ref<Image> rewardBackground, rewardOutline;  // keep the template's look

    void SetReward(const BattleReward& reward, const std::string& valueSign);
};

class BattleResultPanel : public Component {
public:
    // Makes one reward element under the parent.
    using RewardTemplate = std::function<BattleRewardElement*(Transform* parent)>;

    Ref<Image> gradient;
    Ref<Image> resultIcon;
    Ref<TextLabel> resultText;
    const BattleResultSO* victorySO = nullptr;
    const BattleResultSO* defeatSO = nullptr;
    const BattleResultSO* errorSO = nullptr;
    Ref<PopupImage> panelPopup;
    IRewardedAdButton* adButton = nullptr;
    Ref<GameObject> rewardsParent;
    RewardTemplate rewardPref;
    float actionTime = 0.5f;
    std::vector<BattleReward> rewardsCache;

    // What the battle flow (the first two) and the worlds layer do at the panel's calls; each
    // fills its own in.
    static inline std::function<void()> restorePlayerGarrisonAfterBattleAd;
    static inline std::function<void()> clearPlayerBattleRecoveryCache;
    static inline std::function<void()> showPendingWorldCompletion;

    void OnEnable() override;
    void OnDisable() override;

    bool IsOpen() const;
    void SetResult(const BattleResultSO* result);
    void SetRewards(const std::vector<BattleReward>& rewards);
    void GrantPositiveRewards();
    void CloseResultPanel();
    void OnRewardedAdSuccess(AdReason adReason);

    AdReason shownAdReason() const { return _adReason; }

private:
    AdReason _adReason = AdReason::None;
};

}  // namespace vask
