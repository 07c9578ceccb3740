// The road from an engagement on the campaign map into a battle and back: the checks before the
// start panel opens, the player's Start or Retreat, handing both armies to the battle controller,
// the war declaration on a peaceful faction, the switch between the map's popups and the battle's,
// and at the battle's end the result panel and the saves. It keeps the player's garrison as it was
// at Start (restored by a loss-recovery advertisement) and the party's map position at Start.
//
// It works for the campaign manager: it sits on the campaign manager's object and answers the
// campaign manager's battle-flow calls through CampaignLinks (the campaign folder cannot see the
// battle folder); the recovery cache and the captured position are the campaign manager's fields.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/GarrisonUnit.h"
#include "campaign/OwnerType.h"
#include "engine/locale/LocalizedString.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class BattleManager;
class BattleResultPanel;
class Button;
class GameManager;
class Image;
class PopupImage;
class Sprite;
class TextLabel;
struct BattleResult;

// The panel that asks the player to fight or retreat, with both army sizes and the enemy's name.
class StartBattlePanel : public Component {
public:
    Ref<PopupImage> _panelPopup;
    Ref<Button> _startBattleButt, _retreatFromBattleButt;
    Ref<TextLabel> playerUnitCountText, enemyUnitCountText;
    Ref<Image> enemyIcon;
    LocalizedString enemyNameLocalizedString{"Main UI", "Battle_EnemyFallbackName"};
    Ref<TextLabel> enemyNameText;
    bool _isSubmittingChoice = false;

    void Start() override;
    void OnDestroy() override;

    // A negative enemy count shows as "??"; an empty name shows the localised fallback; without a
    // sprite the icon keeps the one it had.
    void ShowUp(int playerUnitCount, int enemyUnitCount, const std::string& enemyName,
                std::shared_ptr<Sprite> enemySprite);
    void OnStartBattleClick();
    void OnRetreatBattleClick();
    void SetButtonsInteractable(bool interactable);
    bool IsShown() const;

private:
    bool _bound = false;
};

// A map trigger: the player's party touching it opens the test battle's start panel.
class BattlePoint : public Component {
public:
    void OnCollisionEnter2D(const Collision2D& collision) override;
    // Takes every battle trigger off a copied marker and its children, so the copy only shows.
    static void RemoveAllFrom(GameObject* marker);
};

class BattleFlow : public Component {
public:
    Ref<BattleManager> _battleManager;
    Ref<StartBattlePanel> _battlePanelService;  // found in the scenes when unset
    Ref<BattleResultPanel> battleResultPanel;   // found in the scenes when unset
    bool _battlePanelOpen = false;
    std::string _pendingEnemyGarrisonId;
    std::string _testEnemyGarrisonId = "EnemyTest";
    static constexpr float BattleUiSwitchDelay = 0.2f;

    // The faction a wandering squad on that object comes from; the strategic layer fills it in.
    static inline std::function<std::optional<Relationships::OwnerType>(GameObject*)> originFactionOf;

    // The flow of the running game; null before it was made.
    static BattleFlow* Current() { return _current.get(); }

    void Awake() override;
    void OnDestroy() override;

    // --- Queries ---
    bool IsBattleFlowBusy() const;
    bool IsBattleResultPanelOpen() const;
    bool IsBattleInPlanningOrCombat() const;
    bool PlayerArmyHasUnitsForBattle() const;
    bool PlayerArmyHasCombatUnitsForBattle() const;
    bool PlayerHasEnergyForBattle() const;
    bool BattleAgainstEnemyRequiresEnergy(const std::string& enemyGarrisonId) const;
    bool CurrentBattlePanelEnemyRequiresEnergy() const;
    int GetPlayerArmyCount() const;
    bool HasCachedPlayerBattleGarrison() const;
    std::string CachedPlayerBattleGarrisonId() const;
    int GetCachedPlayerBattleGarrisonUnitCount() const;
    static int CountGarrisonSaveUnits(const GarrisonSave* save);
    static int CountGarrisonUnitSaves(const std::vector<GarrisonUnitSave>* saves);

    // --- The start panel and the player's choice ---
    // True when the panel opened.
    bool PopUpBattlePanel(const std::string& enemyGarrisonId);
    bool PopUpBattlePanel();
    void OnPlayerChooseToStartBattle();
    void OnPlayerChooseToRetreatFromBattle();
    void OnBattleEnd(const BattleResult& result);
    void TryDeclareHostilityTowardsNeutralFaction(const std::string& enemyGarrisonId);

    // --- Recovery cache and the captured map position ---
    void CaptureBattleFlowPlayerMapPosition();
    void ClearBattleFlowPlayerMapPosition();
    void CachePlayerGarrisonBeforeBattle(const std::string& garrisonId);
    void ClearCachedPlayerBattleGarrison();
    void ClearPlayerBattleRecoveryCache();
    bool RestoreCachedPlayerGarrisonAndSave();
    void RestorePlayerGarrisonAfterBattleAd();
    // Cancels whatever runs without a result (no BattleEnd); true when something was undone.
    bool AbortBattleFlowWithoutResult();

    // --- Popup groups ---
    void SetMainMapUIVisible(bool visible);
    void ShowBattleUI();
    void ShowStaticUI();
    void CancelPendingBattleUiSwitch();
    void RefreshPlayerArmyCountUI();

    static void RegisterAsBattleManager(BattleManager* battleManager);

    BattleManager* battleManager() const;
    StartBattlePanel* startPanel() const;
    BattleResultPanel* resultPanel() const;

private:
    static GameManager* Campaign();
    void SetPlayerMapInput(bool enabled);
    void EndRefusedEngagement();

    static inline Ref<BattleFlow> _current;
};

// The battle flow on the campaign manager's object, made with the values the scene sets.
BattleFlow* BuildBattleFlow(GameManager* gameManager);

}  // namespace vask
