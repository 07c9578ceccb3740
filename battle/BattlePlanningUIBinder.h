// The planning HUD of a battle: one card per unit class the player still has in reserve (each with
// a list of its level and upgrade variants and how many of each remain), the counters of soldiers
// on the field and in reserve, the three placement-mode toggles and the Play button. The variant
// chosen on the active card is the kind of soldier the next placement takes from the roster.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleRosterSnapshot.h"
#include "campaign/GarrisonUnit.h"
#include "engine/locale/LocalizedString.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"

namespace vask {

class BattleManager;
class BattlePlanningUIBinder;
class BattleUnitSelectionUI;
class Button;
class Image;
class RectTransform;
class TextLabel;
class Toggle;

// Makes one card or item object under the parent (a template is a factory).
using HudTemplate = std::function<GameObject*(Transform* parent)>;

// One variant in a card's list.
class UnitLevelSelectionUI : public Component {
public:
    GarrisonUnitPtr unit;
    Ref<BattleUnitSelectionUI> battleUnitSelectionUI;
    Ref<Image> unitIcon;
    Ref<TextLabel> countText;
    Ref<Button> button;
    int levelIndex = 0;
    // The count's size on one line; a count too long for its box shrinks from it. Zero takes the
    // label's size the first time.
    float countFontSize = 0;

    void Awake() override;
    void OnDestroy() override;
    void ApplyUnit(const std::string& icon, int count);
    void UpdateUnitCount(int newCount);
    void OnButtonClicked();
};

// One class card.
class BattleUnitSelectionUI : public Component {
public:
    static constexpr float OpenHeight = 400, ClosedHeight = 10;

    Ref<RectTransform> levelSelection;  // the variant list; its height is animated
    float actionTime = 0.2f;
    Ref<Button> thisButton;
    Ref<TextLabel> unitCountText;
    float unitCountFontSize = 0;  // as the variant's countFontSize
    Ref<Image> unitIcon;
    Ref<GameObject> levelSelectionParent;
    HudTemplate levelSelectionPref;
    std::vector<Ref<UnitLevelSelectionUI>> levelSelectionUIList;
    Ref<BattlePlanningUIBinder> battlePlanningUIBinder;
    BattleRosterSnapshotPtr assignedRosterSnapshot;
    UnitClass assignedUnitClass = UnitClass::None;
    GarrisonUnitPtr selectedUnit;
    Tween levelSelectionTween;

    UnitClass AssignedUnitClass() const { return assignedUnitClass; }
    const GarrisonUnitPtr& SelectedUnit() const { return selectedUnit; }

    void OnEnable() override;
    void OnDisable() override;

    void SetRosterSnapshot(BattleRosterSnapshotPtr rosterSnapshot, UnitClass unitClass);
    void OnUnitClicked();
    void ToggleLevelSelection();
    void ShowLevelSelection();
    void HideLevelSelection();
    void OnLevelSelected(UnitLevelSelectionUI* item);
    void SelectHighestLevelUnit();
    bool TrySelectMatchingUnit(const GarrisonUnitPtr& preferredUnit);
    void RefreshUnitCounts();
    void RefreshSelectedUnitDisplay();
    void ApplySelectionColor(bool isSelected);
    std::vector<GarrisonUnitPtr> BuildUnitsForAssignedClass() const;
    void ClearLevelSelectionItems();

    static bool AreSameUnit(const GarrisonUnit* a, const GarrisonUnit* b);
    static GarrisonUnitPtr FindMatchingUnit(const std::vector<GarrisonUnitPtr>& list, const GarrisonUnit* target);
    static bool ContainsSameUnit(const std::vector<GarrisonUnitPtr>& list, const GarrisonUnit* target) {
        return FindMatchingUnit(list, target) != nullptr;
    }
    // Folds a roster into variants in order of first appearance: a one-soldier clone of the first
    // entry of each kind whose count is the number of entries of that kind. `None` takes every class.
    static std::vector<GarrisonUnitPtr> FoldRoster(const BattleRosterSnapshot* roster, UnitClass onlyClass);

private:
    void TweenListHeight(float height, Ease ease);
    void ClickedByButton();
    bool _listening = false;
};

class BattlePlanningUIBinder : public Component {
public:
    Ref<BattleManager> battleManager;  // the first one of the scene when unset
    Ref<GameObject> planningHudRoot, bottomPanel;
    Ref<GameObject> unitSelectionParent;
    HudTemplate unitSelectionPref;
    Color selectedUnitSelectionColor{1, 1, 1, 1};
    Color unselectedUnitSelectionColor{0.5f, 0.5f, 0.5f, 1};
    std::vector<Ref<BattleUnitSelectionUI>> unitSelectionList;
    Ref<BattleUnitSelectionUI> activeUnitSelection;
    GarrisonUnitPtr preferredSelectedUnit;
    Ref<Button> playButton;
    Ref<Toggle> tapToggle, swipeToggle, removeToggle;
    Ref<TextLabel> deploymentCounterText, reserveCounterText;
    // The counters' size on one line; a counter too long for its box (long words, big armies)
    // shrinks from it rather than wrapping out of the panel.
    float counterFontSize = 28;
    LocalizedString placedString{"Main UI", "Battle_Placed"};
    LocalizedString armyString{"Main UI", "Battle_Army"};
    LocalizedString reserveString{"Main UI", "Battle_Reserve"};
    Color placementToggleActiveColor{1, 1, 1, 1};
    Color placementToggleDisabledColor{0.5f, 0.5f, 0.5f, 1};
    float actionTime = 0.15f;

    void Awake() override;
    void OnDestroy() override;

    void ShowBattlePlanningUi();
    void HideBattlePlanningUi() { SetPlanningObjectsActive(false); }
    void SetPlanningObjectsActive(bool active);
    // The kind of soldier the next placement uses; none lets the roster's next entry go.
    GarrisonUnitPtr SelectedPlanningUnit() const;
    Color SelectedUnitSelectionColor() const { return selectedUnitSelectionColor; }
    Color UnselectedUnitSelectionColor() const { return unselectedUnitSelectionColor; }
    void OnPlayerPlacedUnit();
    void RefreshUnitSelectionForClass(UnitClass unitClass);
    void RefreshPlanningCounters();
    void RefreshUnitSelectionList();
    void SelectPlanningUnit(BattleUnitSelectionUI* card);
    void RefreshUnitSelectionColors(BattleUnitSelectionUI* selected);
    void HideOtherUnitSelectionMenus(BattleUnitSelectionUI* active);
    void OnPlayClicked();
    void OnPlacementToggleValueChanged(bool);

private:
    void EnsurePlanningCounterTexts();
    TextLabel* CreateCounterText(const char* name, Vector2 offset);
    void SelectDefaultPlacementToggle();
    void RefreshPlacementToggleColors();
    void ApplyPlacementToggleColor(Toggle* toggle);
    std::vector<GarrisonUnitPtr> BuildPlanningRosterUnits(const BattleRosterSnapshot* roster) const;
    BattleUnitSelectionUI* GetUnitSelectionFor(UnitClass unitClass) const;
    bool RestorePreferredSelection();
    void HandleGameLoaded() { SetPlanningObjectsActive(false); }
    void HandlePlacedUnitEvent() { OnPlayerPlacedUnit(); }

    int _localeListener = 0;
    bool _subscribed = false;
};

}  // namespace vask
