// The planning HUD: class cards with their variant lists, the counters, the mode toggles and Play.
#include "battle/BattlePlanningUIBinder.h"

#include <algorithm>

#include "battle/BattleManager.h"
#include "core/EventBusService.h"
#include "engine/locale/Localization.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTweens.h"

namespace vask {

namespace {

// The smallest size a count or counter shrinks to, still read at a glance on a phone.
constexpr float MinCountFontSize = 18;

// The fallback serves two cases: an entry that was never assigned, and one whose text comes back
// empty.
std::string LabelText(const LocalizedString& s, const char* fallback) {
    std::string text = s.IsEmpty() ? std::string() : s.GetLocalizedString();
    return text.empty() ? std::string(fallback) : text;
}

// Sets the text and fits it on one line; an unchanged text keeps the fit it has (a placement
// refreshes every count, most of them unchanged).
void ShowOnOneLine(TextLabel& label, std::string_view text, float& fullSize) {
    // A size of zero or less means the full size is not yet known, so the label's own size is
    // recorded before any shrinking. Later fits start from that value; starting from the current
    // size, a label once shrunk for a long text could not grow back. A label that still wraps is
    // fitted even when its text is unchanged.
    if (fullSize <= 0) fullSize = label.fontSize();
    else if (text == label.text() && !label.wordWrap()) return;
    label.SetText(text);
    label.FitOnOneLine(fullSize, MinCountFontSize);
}

}  // namespace

// ---- Variant item ----

void UnitLevelSelectionUI::Awake() {
    // The button must be assigned before the item is first activated, or the click is never hooked
    // up.
    if (Button* b = button.get()) b->onClick.AddListener(this, &UnitLevelSelectionUI::OnButtonClicked);
}

void UnitLevelSelectionUI::OnDestroy() {
    // The button must not keep a listener that points to a destroyed item.
    if (Button* b = button.get()) b->onClick.RemoveListenersOf(this);
}

// The level comes from the unit field, not from an argument, so the caller has to assign the unit
// first. An empty icon name clears the picture, which matters because items are reused for other
// variants.
void UnitLevelSelectionUI::ApplyUnit(const std::string& icon, int count) {
    levelIndex = unit ? unit->UnitLevelIndex() : 0;
    if (Image* image = unitIcon.get()) image->SetSprite(icon.empty() ? nullptr : SpriteRegistry::Find(icon));
    UpdateUnitCount(count);
}

// Changes the shown number only; the unit's own count stays as it is.
void UnitLevelSelectionUI::UpdateUnitCount(int newCount) {
    if (TextLabel* t = countText.get()) ShowOnOneLine(*t, std::to_string(newCount), countFontSize);
}

// The selection belongs to the card, so the item only reports itself there.
void UnitLevelSelectionUI::OnButtonClicked() {
    if (BattleUnitSelectionUI* card = battleUnitSelectionUI.get()) card->OnLevelSelected(this);
}

// ---- Class card ----

bool BattleUnitSelectionUI::AreSameUnit(const GarrisonUnit* a, const GarrisonUnit* b) {
    // Asking the manager keeps the HUD and the controller agreed on which units are one variant.
    return BattleManager::AreSamePlanningUnit(a, b);
}

// Gives the first match or null. The result shares ownership with the list, so a caller that
// raises its count changes the list's unit.
GarrisonUnitPtr BattleUnitSelectionUI::FindMatchingUnit(const std::vector<GarrisonUnitPtr>& list,
                                                        const GarrisonUnit* target) {
    for (const auto& u : list)
        if (AreSameUnit(u.get(), target)) return u;
    return nullptr;
}

// Turns a roster with one entry per soldier into one unit per variant with a count: the entries A,
// B, A become A with 2 and B with 1, in order of first appearance. UnitClass::None means no
// filter, and a null roster gives an empty list.
std::vector<GarrisonUnitPtr> BattleUnitSelectionUI::FoldRoster(const BattleRosterSnapshot* roster, UnitClass only) {
    std::vector<GarrisonUnitPtr> variants;
    if (!roster) return variants;
    for (const auto& entry : roster->entries()) {
        if (!entry.Unit) continue;
        entry.Unit->CheckForErrors();
        if (only != UnitClass::None && entry.Unit->unitClassEnum != only) continue;
        if (GarrisonUnitPtr known = FindMatchingUnit(variants, entry.Unit.get())) {
            ++known->unitCount;
            continue;
        }
        // A clone carries the count, so counting leaves the roster's own units untouched.
        GarrisonUnitPtr variant = entry.Unit->CloneForBattleInstance();
        variant->unitCount = 1;
        variants.push_back(std::move(variant));
    }
    return variants;
}

std::vector<GarrisonUnitPtr> BattleUnitSelectionUI::BuildUnitsForAssignedClass() const {
    return FoldRoster(assignedRosterSnapshot.get(), assignedUnitClass);
}

void BattleUnitSelectionUI::OnEnable() {
    // The flag keeps a card that is enabled repeatedly from adding its listener twice, which would
    // handle one click two times.
    if (!_listening)
        if (Button* b = thisButton.get()) {
            b->onClick.AddListener(this, &BattleUnitSelectionUI::ClickedByButton);
            _listening = true;
        }
    if (RectTransform* list = levelSelection.get()) {
        // A tween still running would go on writing the height after the list has been snapped
        // shut.
        levelSelectionTween.Kill();
        list->SetSizeDelta({list->sizeDelta().x, ClosedHeight});
    }
    // Needs the link to the HUD, which is why the binder sets that before activating the card.
    if (selectedUnit) ApplySelectionColor(true);
}

void BattleUnitSelectionUI::OnDisable() {
    if (_listening)
        if (Button* b = thisButton.get()) b->onClick.RemoveListenersOf(this);
    // Cleared even when the button is already gone, so that the next OnEnable attaches the
    // listener again.
    _listening = false;
}

void BattleUnitSelectionUI::ClickedByButton() {
    ToggleLevelSelection();
    OnUnitClicked();
}

void BattleUnitSelectionUI::ClearLevelSelectionItems() {
    // Destroys the whole item object, not just its component; entries whose object no longer
    // exists are passed over.
    for (auto& item : levelSelectionUIList)
        if (UnitLevelSelectionUI* i = item.get()) Object::Destroy(i->gameObject());
    levelSelectionUIList.clear();
}

// Refills the card for a class: it folds the roster into variants, reuses the items by position,
// then carries the selection over or picks a new one. The binder calls this after each placement,
// so the card may be given a class other than the one it had.
void BattleUnitSelectionUI::SetRosterSnapshot(BattleRosterSnapshotPtr roster, UnitClass unitClass) {
    assignedRosterSnapshot = std::move(roster);
    assignedUnitClass = unitClass;
    BattlePlanningUIBinder* hud = battlePlanningUIBinder.get();
    // Without a roster, a list or an item maker the card is emptied: no selection, a count of 0
    // and no items.
    if (!levelSelectionPref || !levelSelection || !assignedRosterSnapshot) {
        selectedUnit.reset();
        RefreshSelectedUnitDisplay();
        ClearLevelSelectionItems();
        return;
    }
    std::vector<GarrisonUnitPtr> variants = BuildUnitsForAssignedClass();
    // Drop items that no longer stand for a variant, last first.
    std::erase_if(levelSelectionUIList, [](const Ref<UnitLevelSelectionUI>& r) { return !r; });
    // With four items and two variants the last two items go; the first two stay and are bound to
    // the new variants below, whatever they showed before.
    while (levelSelectionUIList.size() > variants.size()) {
        if (UnitLevelSelectionUI* i = levelSelectionUIList.back().get()) Object::Destroy(i->gameObject());
        levelSelectionUIList.pop_back();
    }
    GameObject* parentObject = levelSelectionParent ? levelSelectionParent.get() : levelSelection->gameObject();
    // Counts the items filled so far and is also the index of the next one. A variant whose item
    // could not be made does not advance it, so the list gets no gaps.
    size_t used = 0;
    for (const auto& variant : variants) {
        // Dead entries were removed above, so null here means that the list has run out and a new
        // item is needed.
        UnitLevelSelectionUI* item = used < levelSelectionUIList.size() ? levelSelectionUIList[used].get() : nullptr;
        if (!item) {
            GameObject* made = levelSelectionPref(&parentObject->transform());
            item = made ? made->GetComponent<UnitLevelSelectionUI>() : nullptr;
            if (!item) {
                if (made) Object::Destroy(made);
                continue;  // an item that cannot be made is skipped
            }
            levelSelectionUIList.push_back(item);
        }
        ++used;
        // The card and unit links come before activation and ApplyUnit, which reads the unit's
        // level.
        item->battleUnitSelectionUI = this;
        item->unit = variant;
        item->gameObject()->SetActive(true);
        item->ApplyUnit(variant->UnitSprite(), variant->unitCount);
    }
    // The old selection is a clone from the previous fold and holds an outdated count. It has to
    // be replaced by the equal variant of the new fold, even though the player's choice has not
    // changed.
    GarrisonUnitPtr kept =
        selectedUnit && selectedUnit->unitClassEnum == unitClass ? FindMatchingUnit(variants, selectedUnit.get()) : nullptr;
    if (kept) selectedUnit = kept;
    else {
        // Cleared first, because SelectHighestLevelUnit leaves the selection alone when no variant
        // has soldiers left.
        selectedUnit.reset();
        SelectHighestLevelUnit();
    }
    // The kept selection has not been drawn yet; this shows its new count on the card.
    RefreshUnitCounts();
    HideLevelSelection();
    // Colours this card as the selected one. When the binder refills several cards in a row each
    // call overrides the one before, so the binder settles the colours itself afterwards.
    if (hud) hud->RefreshUnitSelectionColors(selectedUnit ? this : nullptr);
}

void BattleUnitSelectionUI::SelectHighestLevelUnit() {
    UnitLevelSelectionUI* best = nullptr;
    for (auto& r : levelSelectionUIList) {
        UnitLevelSelectionUI* item = r.get();
        if (!item || !item->unit || item->unit->unitCount <= 0) continue;
        // The strict comparison lets the earlier item win a tie: for levels 1, 3, 3 the second
        // item is chosen.
        if (!best || item->unit->UnitLevelIndex() > best->unit->UnitLevelIndex()) best = item;
    }
    if (best) OnLevelSelected(best);
}

// Compares by variant rather than by pointer, since the preferred unit may come from an earlier
// fold. Unlike OnLevelSelected it leaves the colours to the caller, and on failure the selection
// stays as it was.
bool BattleUnitSelectionUI::TrySelectMatchingUnit(const GarrisonUnitPtr& preferred) {
    if (!preferred) return false;
    for (auto& r : levelSelectionUIList) {
        UnitLevelSelectionUI* item = r.get();
        if (item && AreSameUnit(item->unit.get(), preferred.get())) {
            selectedUnit = item->unit;
            RefreshSelectedUnitDisplay();
            HideLevelSelection();
            return true;
        }
    }
    return false;
}

// Changes this card's variant and the colours. Which card is active is decided in the HUD's
// SelectPlanningUnit, not here.
void BattleUnitSelectionUI::OnLevelSelected(UnitLevelSelectionUI* item) {
    if (!item) return;
    selectedUnit = item->unit;
    RefreshSelectedUnitDisplay();
    HideLevelSelection();
    if (BattlePlanningUIBinder* hud = battlePlanningUIBinder.get()) hud->RefreshUnitSelectionColors(this);
}

// A card with nothing left to select does not become the active one, yet its list still opens.
void BattleUnitSelectionUI::OnUnitClicked() {
    if (!selectedUnit) SelectHighestLevelUnit();
    if (selectedUnit)
        if (BattlePlanningUIBinder* hud = battlePlanningUIBinder.get()) hud->SelectPlanningUnit(this);
    ShowLevelSelection();
}

// Shows the counts of the last fold and does not read the roster again; after a placement
// SetRosterSnapshot has to come first.
void BattleUnitSelectionUI::RefreshUnitCounts() {
    for (auto& r : levelSelectionUIList)
        if (UnitLevelSelectionUI* item = r.get()) item->UpdateUnitCount(item->unit ? item->unit->unitCount : 0);
    RefreshSelectedUnitDisplay();
}

// Without a selection the picture is cleared and the count reads 0.
void BattleUnitSelectionUI::RefreshSelectedUnitDisplay() {
    if (Image* icon = unitIcon.get()) {
        std::string name = selectedUnit ? selectedUnit->UnitSprite() : std::string();
        icon->SetSprite(name.empty() ? nullptr : SpriteRegistry::Find(name));
    }
    if (TextLabel* t = unitCountText.get())
        ShowOnOneLine(*t, std::to_string(selectedUnit ? selectedUnit->unitCount : 0), unitCountFontSize);
}

void BattleUnitSelectionUI::ApplySelectionColor(bool isSelected) {
    BattlePlanningUIBinder* hud = battlePlanningUIBinder.get();
    Image* icon = unitIcon.get();
    // The colours are kept on the HUD, so a card not yet linked to one keeps its present colour.
    if (!hud || !icon) return;
    icon->color = isSelected ? hud->selectedUnitSelectionColor : hud->unselectedUnitSelectionColor;
}

void BattleUnitSelectionUI::TweenListHeight(float height, Ease ease) {
    RectTransform* list = levelSelection.get();
    if (!list) return;
    // Two tweens on one list would fight over its height. The new one starts from the height
    // reached so far, so a list that is reversed halfway does not jump.
    levelSelectionTween.Kill();
    levelSelectionTween = UiTweens::SizeDelta(*list, {list->sizeDelta().x, height}, actionTime).SetEase(ease);
}

void BattleUnitSelectionUI::ShowLevelSelection() {
    if (!levelSelection) return;
    // Closing the others first keeps a single list open at a time.
    if (BattlePlanningUIBinder* hud = battlePlanningUIBinder.get()) hud->HideOtherUnitSelectionMenus(this);
    TweenListHeight(OpenHeight, Ease::OutQuad);
}

void BattleUnitSelectionUI::HideLevelSelection() { TweenListHeight(ClosedHeight, Ease::InQuad); }

void BattleUnitSelectionUI::ToggleLevelSelection() {
    RectTransform* list = levelSelection.get();
    if (!list) return;
    // Any height above the closed one counts as open, so a list still on its way up or down is
    // told to close.
    if (list->sizeDelta().y > ClosedHeight) HideLevelSelection();
    else ShowLevelSelection();
}

// ---- The HUD ----

void BattlePlanningUIBinder::Awake() {
    if (!battleManager) battleManager = Engine::FindObjectOfType<BattleManager>(true);
    // Each subscription made here has its counterpart in OnDestroy; a new one must be added in
    // both places.
    EventBusService::GameLoaded.Add(this, &BattlePlanningUIBinder::HandleGameLoaded);
    EventBusService::OnPlayerPlacedUnit.Add(this, &BattlePlanningUIBinder::HandlePlacedUnitEvent);
    // The counters are put together from translated words and numbers, so a change of language has
    // to build them again.
    _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo&) { RefreshPlanningCounters(); });
    _subscribed = true;
    // The HUD starts hidden and appears with ShowBattlePlanningUi.
    SetPlanningObjectsActive(false);
    if (Button* play = playButton.get()) {
        // Removing first leaves exactly one listener, however often this object was attached
        // before.
        play->onClick.RemoveListenersOf(this);
        play->onClick.AddListener(this, &BattlePlanningUIBinder::OnPlayClicked);
    }
    for (Toggle* t : {tapToggle.get(), swipeToggle.get(), removeToggle.get()})
        if (t) {
            t->onValueChanged.RemoveListenersOf(this);
            t->onValueChanged.AddListener(this, &BattlePlanningUIBinder::OnPlacementToggleValueChanged);
        }
}

void BattlePlanningUIBinder::OnDestroy() {
    // False when Awake never ran, in which case there is nothing to take back. The locale listener
    // captures this object, so it must not outlive it.
    if (_subscribed) {
        EventBusService::GameLoaded.Remove(this, &BattlePlanningUIBinder::HandleGameLoaded);
        EventBusService::OnPlayerPlacedUnit.Remove(this, &BattlePlanningUIBinder::HandlePlacedUnitEvent);
        Localization::RemoveLocaleChangedListener(_localeListener);
        _subscribed = false;
    }
    if (Button* play = playButton.get()) play->onClick.RemoveListenersOf(this);
    for (Toggle* t : {tapToggle.get(), swipeToggle.get(), removeToggle.get()})
        if (t) t->onValueChanged.RemoveListenersOf(this);
}

// Switches the three visible parts and not the HUD object, which has to stay active for its
// handlers to work.
void BattlePlanningUIBinder::SetPlanningObjectsActive(bool active) {
    if (GameObject* go = planningHudRoot.get()) go->SetActive(active);
    if (GameObject* go = bottomPanel.get()) go->SetActive(active);
    if (Button* play = playButton.get()) play->gameObject()->SetActive(active);
}

// The order matters: the counter labels must exist before they are refreshed, since a missing one
// is silently passed over, and the toggle colours are read after the default mode is set.
void BattlePlanningUIBinder::ShowBattlePlanningUi() {
    SetPlanningObjectsActive(true);
    EnsurePlanningCounterTexts();
    RefreshUnitSelectionList();
    RefreshPlanningCounters();
    SelectDefaultPlacementToggle();
    RefreshPlacementToggleColors();
}

// A card can still hold a variant whose soldiers are used up; callers get null for that, the same
// as for no selection.
GarrisonUnitPtr BattlePlanningUIBinder::SelectedPlanningUnit() const {
    BattleUnitSelectionUI* card = activeUnitSelection.get();
    if (!card || !card->selectedUnit || card->selectedUnit->unitCount <= 0) return nullptr;
    return card->selectedUnit;
}

// ---- Counters ----

void BattlePlanningUIBinder::EnsurePlanningCounterTexts() {
    if (!bottomPanel) return;
    // Two lines on the panel's left, beside the mode toggles.
    if (!deploymentCounterText) deploymentCounterText = CreateCounterText("DeploymentCounterText", {24, -24});
    if (!reserveCounterText) reserveCounterText = CreateCounterText("ReserveCounterText", {24, -68});
}

TextLabel* BattlePlanningUIBinder::CreateCounterText(const char* name, Vector2 offset) {
    // Created inactive and switched on only when font, colour and place are set.
    GameObject* go = GameObject::CreateInactive(name, &bottomPanel->transform());
    auto* rect = go->AddComponent<RectTransform>();
    rect->SetAnchors({0, 1}, {0, 1});
    rect->SetPivot({0, 1});
    rect->SetAnchoredPosition(offset);
    rect->SetSizeDelta({320, 40});
    auto* text = go->AddComponent<TextLabel>();
    text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    text->SetFontSize(counterFontSize);
    text->color = Color::White();
    text->raycastTarget = false;
    text->SetText("");
    go->SetActive(true);
    return text;
}

// Placements, language changes and opening the HUD all come through here; a label that does not
// exist yet is skipped.
void BattlePlanningUIBinder::RefreshPlanningCounters() {
    BattleManager* bm = battleManager.get();
    if (!bm) return;
    if (TextLabel* t = deploymentCounterText.get())
        ShowOnOneLine(*t,
                      fmt::format("{} {}/{}", LabelText(placedString, "Placed"), bm->ActiveAllyCount(), bm->ActiveAllyCap()),
                      counterFontSize);
    if (TextLabel* t = reserveCounterText.get()) {
        // Those who would not fit even if every free slot were filled: 30 remaining with 12 slots
        // leaves 18, while 5 remaining with 12 slots is cut off at 0.
        int leftOver = std::max(0, bm->RemainingAlliesToDeploy() - bm->AvailablePlanningAllySlots());
        ShowOnOneLine(*t,
                      fmt::format("{} {} | {} {}", LabelText(armyString, "Army"), bm->InitialAllyRosterCount(),
                                  LabelText(reserveString, "Reserve"), leftOver),
                      counterFontSize);
    }
}

// ---- Cards ----

std::vector<GarrisonUnitPtr> BattlePlanningUIBinder::BuildPlanningRosterUnits(const BattleRosterSnapshot* roster) const {
    return BattleUnitSelectionUI::FoldRoster(roster, UnitClass::None);
}

BattleUnitSelectionUI* BattlePlanningUIBinder::GetUnitSelectionFor(UnitClass unitClass) const {
    for (const auto& r : unitSelectionList)
        if (BattleUnitSelectionUI* card = r.get(); card && card->assignedUnitClass == unitClass) return card;
    return nullptr;
}

// Matches the cards to the classes still in the roster. Cards are reused by position: with classes
// A, B, C on three cards, using up A makes the first card show B and the second C, and the third
// is destroyed. The active card can thus change its class, so the player's choice is remembered as
// a unit and looked up again at the end.
void BattlePlanningUIBinder::RefreshUnitSelectionList() {
    GameObject* parent = unitSelectionParent.get();
    if (!parent || !unitSelectionPref) return;
    BattleUnitSelectionUI* activeBefore = activeUnitSelection.get();
    // Must be saved before the cards are refilled, because SetRosterSnapshot may replace the
    // selected unit.
    if (activeBefore && activeBefore->selectedUnit) preferredSelectedUnit = activeBefore->selectedUnit;

    BattleManager* bm = battleManager.get();
    BattleRosterSnapshotPtr roster = bm ? bm->GetPlanningRemainingAllySnapshot() : BattleRosterSnapshot::Empty();
    // Each class is listed once, in the order in which the roster first mentions it, and that is
    // the order of the cards.
    std::vector<UnitClass> classes;
    for (const auto& v : BuildPlanningRosterUnits(roster.get()))
        if (v->unitClassEnum != UnitClass::None &&
            std::find(classes.begin(), classes.end(), v->unitClassEnum) == classes.end())
            classes.push_back(v->unitClassEnum);

    std::erase_if(unitSelectionList, [](const Ref<BattleUnitSelectionUI>& r) { return !r; });
    // Works as in SetRosterSnapshot: the number of cards filled and the index of the next, not
    // advanced when a card cannot be made.
    size_t used = 0;
    for (UnitClass c : classes) {
        BattleUnitSelectionUI* card = used < unitSelectionList.size() ? unitSelectionList[used].get() : nullptr;
        if (!card) {
            GameObject* made = unitSelectionPref(&parent->transform());
            card = made ? made->GetComponent<BattleUnitSelectionUI>() : nullptr;
            if (!card) {
                if (made) Object::Destroy(made);
                continue;
            }
            unitSelectionList.push_back(card);
        }
        ++used;
        // The link comes before activation, since the card's OnEnable and SetRosterSnapshot both
        // use it for the colours.
        card->battlePlanningUIBinder = this;
        card->gameObject()->SetActive(true);
        card->SetRosterSnapshot(roster, c);
    }

    // The active card may have a new class by now. This settles the colours left by the refills;
    // restoring the preferred unit can still move the mark.
    GarrisonUnitPtr selection = SelectedPlanningUnit();
    BattleUnitSelectionUI* marked = nullptr;
    if (selection)
        for (size_t i = 0; i < used && !marked; ++i)
            if (BattleUnitSelectionUI* card = unitSelectionList[i].get();
                card && card->selectedUnit && card->selectedUnit->unitClassEnum == selection->unitClassEnum)
                marked = card;
    RefreshUnitSelectionColors(marked);

    while (unitSelectionList.size() > used) {
        if (BattleUnitSelectionUI* card = unitSelectionList.back().get()) {
            // The reference is dropped before the card is destroyed, so that the code below sees
            // no active card instead of one that is going away.
            if (card == activeUnitSelection.get()) activeUnitSelection.Reset();
            Object::Destroy(card->gameObject());
        }
        unitSelectionList.pop_back();
    }

    // Runs after the surplus cards are gone, so the choice cannot land on a card about to be
    // destroyed.
    RestorePreferredSelection();

    BattleUnitSelectionUI* active = activeUnitSelection.get();
    // Nothing was restored and the active card is gone, so the first card takes over; with no
    // cards left there is nothing to select.
    if (!active) {
        if (unitSelectionList.empty()) return;
        activeUnitSelection = unitSelectionList.front();
        RefreshUnitSelectionColors(activeUnitSelection.get());
    } else if (active != activeBefore) {
        RefreshUnitSelectionColors(active);
    }
}

// Finds the card that now holds the remembered class and asks it for the exact variant. False
// means that this variant is used up, and the caller keeps or replaces the active card.
bool BattlePlanningUIBinder::RestorePreferredSelection() {
    if (!preferredSelectedUnit) return false;
    for (const auto& r : unitSelectionList) {
        BattleUnitSelectionUI* card = r.get();
        if (!card || card->assignedUnitClass != preferredSelectedUnit->unitClassEnum) continue;
        if (card->TrySelectMatchingUnit(preferredSelectedUnit)) {
            activeUnitSelection = card;
            RefreshUnitSelectionColors(card);
            return true;
        }
    }
    return false;
}

void BattlePlanningUIBinder::SelectPlanningUnit(BattleUnitSelectionUI* card) {
    // Clicking the active card again changes nothing here; its current variant is remembered at
    // the next list refresh.
    if (!card || card == activeUnitSelection.get()) return;
    RefreshUnitSelectionColors(card);
    activeUnitSelection = card;
    preferredSelectedUnit = card->selectedUnit;
}

// Paints all linked cards, so at most one carries the selected colour; null marks none of them.
void BattlePlanningUIBinder::RefreshUnitSelectionColors(BattleUnitSelectionUI* selected) {
    for (const auto& r : unitSelectionList)
        if (BattleUnitSelectionUI* card = r.get()) {
            Image* icon = card->unitIcon.get();
            if (!icon || !card->battlePlanningUIBinder) continue;
            icon->color = card == selected ? selectedUnitSelectionColor : unselectedUnitSelectionColor;
        }
}

// With null every list is closed, as no card is left out.
void BattlePlanningUIBinder::HideOtherUnitSelectionMenus(BattleUnitSelectionUI* active) {
    for (const auto& r : unitSelectionList)
        if (BattleUnitSelectionUI* card = r.get(); card && card != active) card->HideLevelSelection();
}

// The list comes first because it folds the new roster; the counts written last are taken from
// that fold.
void BattlePlanningUIBinder::OnPlayerPlacedUnit() {
    RefreshUnitSelectionList();
    RefreshPlanningCounters();
    for (const auto& r : unitSelectionList)
        if (BattleUnitSelectionUI* card = r.get()) card->RefreshUnitCounts();
}

// A class that has a card is refilled in place, which leaves the other cards alone. A class
// without one needs the full rebuild, which can add its card.
void BattlePlanningUIBinder::RefreshUnitSelectionForClass(UnitClass unitClass) {
    BattleUnitSelectionUI* card = GetUnitSelectionFor(unitClass);
    if (!card) {
        RefreshUnitSelectionList();
        return;
    }
    BattleManager* bm = battleManager.get();
    card->SetRosterSnapshot(bm ? bm->GetPlanningRemainingAllySnapshot() : BattleRosterSnapshot::Empty(), unitClass);
}

// ---- Play and the placement toggles ----

void BattlePlanningUIBinder::OnPlayClicked() {
    if (BattleManager* bm = battleManager.get()) bm->BeginCombat();
}

void BattlePlanningUIBinder::SelectDefaultPlacementToggle() {
    Toggle* tap = tapToggle.get();
    if (!tap) return;
    tap->SetIsOn(true);
    // The mode is reported directly as well, so the controller learns of it even when the toggle
    // was already on and no change is raised.
    if (BattleManager* bm = battleManager.get()) bm->OnPlacementModeToggleChanged(tap);
}

// The flag is ignored, because switching modes changes two toggles and the call may come from the
// one going off. The toggle that is on decides; while none is, the controller keeps its mode.
void BattlePlanningUIBinder::OnPlacementToggleValueChanged(bool) {
    BattleManager* bm = battleManager.get();
    if (!bm) return;
    for (Toggle* t : {tapToggle.get(), swipeToggle.get(), removeToggle.get()})
        if (t && t->isOn()) {
            bm->OnPlacementModeToggleChanged(t);
            break;
        }
    RefreshPlacementToggleColors();
}

void BattlePlanningUIBinder::RefreshPlacementToggleColors() {
    for (Toggle* t : {tapToggle.get(), swipeToggle.get(), removeToggle.get()}) ApplyPlacementToggleColor(t);
}

void BattlePlanningUIBinder::ApplyPlacementToggleColor(Toggle* toggle) {
    if (!toggle) return;
    Graphic* target = toggle->targetGraphic.get();
    if (!target) return;
    // A fade still running on this graphic would compete with the new one for the colour.
    Tweens::Kill(target);
    UiTweens::ColorTo(*target, toggle->isOn() ? placementToggleActiveColor : placementToggleDisabledColor, actionTime);
}

}  // namespace vask
