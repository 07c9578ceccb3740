// The diplomacy panel's life, texts, rows, details, renaming, fades and close-button pulse. Its
// actions are in DiplomacyPanelActions.cpp, its map view in DiplomacyMapPresentation.cpp.
#include "strategy/DiplomacyPanelController.h"

#include <algorithm>

#include "battle/BattleFlow.h"
#include "campaign/GameManager.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "engine/locale/Localization.h"
#include "engine/platform/Log.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "strategy/DiplomacyService.h"
#include "strategy/FactionDefinitionSO.h"
#include "strategy/FactionEconomyService.h"

namespace vask {

using Relationships::OwnerType;

namespace {
constexpr const char* MissingReferencesError =
    "[DiplomacyUI] DiplomacyPanelController has missing serialized references. Rebuild or rewire "
    "Canvas/DiplomacyPanel in GameScene.";

// The component of that type on the first descendant named `name`, depth first, each child tested
// before the search goes inside it.
template <class T>
T* FindChildComponent(Transform& root, std::string_view name) {
    // The component test is part of the search, so a descendant with the right name but without a
    // T is passed over rather than ending the search. With no match the result is null, and the
    // row code skips that element.
    Transform* found =
        root.FindDescendant(name, [](const Transform& t) { return t.gameObject()->GetComponent<T>() != nullptr; });
    return found ? found->gameObject()->GetComponent<T>() : nullptr;
}

void SetText(TextLabel* label, const std::string& text) {
    if (label) label->SetText(text);
}

void SetPlayerInput(bool enable) {
    // The input switch must never fail the panel.
    try {
        InputManager::TogglePlayerActions(enable);
    } catch (...) {
    }
}
}  // namespace

// ---- Texts ----

std::string DiplomacyPanelController::L(const std::string& key, const std::string& fallback) {
    // A missing entry, an empty entry and an exception from the lookup all end in the fallback, so
    // callers get usable text even when localization isn't ready.
    try {
        std::optional<std::string> entry = Localization::FindEntry(MainUiTable, key);
        if (entry && !entry->empty()) return *entry;
    } catch (...) {
    }
    return fallback;
}

// Fills {name} placeholders in a single pass from left to right. Inserted values are not scanned
// again, so a faction description that happens to contain {strength} is shown as written.
std::string DiplomacyPanelController::Substitute(const std::string& text,
                                                 const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            size_t close = text.find('}', i + 1);
            if (close != std::string::npos) {
                std::string_view name(text.data() + i + 1, close - i - 1);
                auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
                if (it != values.end()) {
                    out += it->second;
                    i = close + 1;
                    continue;
                }
            }
        }
        // Ordinary characters land here, and so does a '{' without a known name or closing brace.
        // Only that one character is copied, so later placeholders still work: in "{a{b}" the name
        // "a{b" is unknown, the text "{a" is kept, and then {b} is replaced if b is supplied.
        out += text[i++];
    }
    return out;
}

// Internal name, independent of language and custom names. A value outside the defined enum yields
// its number instead of being passed to the name lookup.
std::string DiplomacyPanelController::FactionMemberName(OwnerType faction) {
    if (!Relationships::IsDefinedOwnerType(static_cast<int>(faction))) return std::to_string(static_cast<int>(faction));
    return std::string(Relationships::OwnerTypeName(faction));
}

// Builds the row order: None and repeats are dropped, the player comes first, and the rest follow
// by member name. Since shown names play no part in the sort, renaming a faction doesn't move its
// row. The first element also serves as the fallback selection.
std::vector<OwnerType> DiplomacyPanelController::GetDisplayFactions() {
    std::vector<OwnerType> factions;
    for (OwnerType f : DiplomacyService::GetActiveFactions())
        if (f != OwnerType::None && std::find(factions.begin(), factions.end(), f) == factions.end()) factions.push_back(f);
    std::stable_sort(factions.begin(), factions.end(), [](OwnerType a, OwnerType b) {
        // Decides only when exactly one side is the player. Two equal owners fall through to the
        // name comparison, which returns false for them as a sort predicate must.
        if ((a == OwnerType::Player) != (b == OwnerType::Player)) return a == OwnerType::Player;
        return FactionMemberName(a) < FactionMemberName(b);
    });
    return factions;
}

// Null means that no definition was loaded for the faction; the name, title, description and
// colour getters each have their own fallback for that.
const FactionDefinitionSO* DiplomacyPanelController::GetDefinition(OwnerType faction) const {
    auto it = _definitions.find(faction);
    return it == _definitions.end() ? nullptr : it->second;
}

void DiplomacyPanelController::LoadDefinitions() { _definitions = FactionDefinitionSO::LoadAll(); }

// A custom name wins over the others, and an empty one counts as not set. This is the name shown
// in rows, the details title and the input field.
std::string DiplomacyPanelController::GetFactionName(OwnerType faction) const {
    if (std::string custom = DiplomacyService::GetCustomFactionName(faction); !custom.empty()) return custom;
    return GetDefaultFactionName(faction);
}

// The name without any player renaming: the definition first, then the built-in names, then the
// enum member name. OnFactionNameChanged uses it when the custom name has been cleared.
std::string DiplomacyPanelController::GetDefaultFactionName(OwnerType faction) const {
    if (const FactionDefinitionSO* d = GetDefinition(faction)) return d->DisplayName();
    switch (faction) {
        case OwnerType::Centerals: return "Central Realm";
        case OwnerType::Leftens: return "Western Realm";
        case OwnerType::Rightins: return "Eastern Realm";
        case OwnerType::Sands: return "Southern Realm";
        case OwnerType::Tundras: return "Northern Realm";
        case OwnerType::Player: return L("Diplomacy_Faction_Player_Name", "Your Realm");
        default: return FactionMemberName(faction);
    }
}

// Same order of sources as the default name, except that an owner without a built-in title gets a
// generic localized one rather than its member name.
std::string DiplomacyPanelController::GetFactionTitle(OwnerType faction) const {
    if (const FactionDefinitionSO* d = GetDefinition(faction)) return d->Title();
    switch (faction) {
        case OwnerType::Centerals: return "Trade League";
        case OwnerType::Leftens: return "Border Kingdom";
        case OwnerType::Rightins: return "Iron Cities";
        case OwnerType::Sands: return "Southern Clans";
        case OwnerType::Tundras: return "Northern Holds";
        case OwnerType::Player: return L("Diplomacy_Faction_Player_Title", "Player Faction");
        default: return L("Diplomacy_Faction_Generic_Title", "Faction");
    }
}

std::string DiplomacyPanelController::GetFactionDescription(OwnerType faction) const {
    if (const FactionDefinitionSO* d = GetDefinition(faction)) return d->Description();
    switch (faction) {
        case OwnerType::Centerals: return "Rich central settlements with steady income and short routes between cities.";
        case OwnerType::Leftens:
            return "Western border rulers. Their cities are spread out, but their targets are often exposed.";
        case OwnerType::Rightins: return "Industrial city states with strong garrisons and reliable campaign armies.";
        case OwnerType::Sands: return "Southern clans that rely on distant capitals, forts, and sudden border pressure.";
        case OwnerType::Tundras: return "Northern holds with wide territory and long approaches across the map.";
        case OwnerType::Player: return L("Diplomacy_Faction_Player_Description", "Your faction and conquered settlements.");
        default:
            return L("Diplomacy_Faction_Generic_Description", "A regional power competing for control of the map.");
    }
}

// A definition counts here only if it has a colour override; otherwise the shared relationship
// data decides. White is the last resort when that data isn't loaded.
Color DiplomacyPanelController::GetFactionColor(OwnerType faction) const {
    if (const FactionDefinitionSO* d = GetDefinition(faction); d && d->HasColorOverride()) return d->ColorOverride();
    if (const auto* data = Relationships::RelationShipData::Current()) return data->GetOwnerColor(faction);
    return Color::White();
}

std::string DiplomacyPanelController::GetRelationName(DiplomacyRelationState relation) {
    switch (relation) {
        case DiplomacyRelationState::Peace: return L("Diplomacy_Relation_Peace", "Peace");
        case DiplomacyRelationState::War: return L("Diplomacy_Relation_War", "War");
        case DiplomacyRelationState::Alliance: return L("Diplomacy_Relation_Alliance", "Alliance");
        case DiplomacyRelationState::Truce: return L("Diplomacy_Relation_Truce", "Truce");
        default: return L("Diplomacy_Relation_None", "Neutral");
    }
}

// The player's own row is answered before the service is asked, so the player's relation to itself
// is never looked up.
std::string DiplomacyPanelController::RelationTextFor(OwnerType faction) const {
    if (faction == OwnerType::Player) return L("Diplomacy_Relation_Player", "You");
    return GetRelationName(DiplomacyService::GetRelation(OwnerType::Player, faction));
}

// The strength figure is the daily net income, floored at zero: an income of -40 is shown as 0
// strength. RefreshDetails applies the same floor, so the row and the details agree.
std::string DiplomacyPanelController::RowMetaText(OwnerType faction) const {
    FactionEconomySnapshot snapshot = FactionEconomyService::CalculateSnapshot(faction);
    return Substitute(L("Diplomacy_RowMeta", "{relation} | {settlements} cities | {strength} strength"),
                      {{"relation", RelationTextFor(faction)},
                       {"settlements", std::to_string(snapshot.ownedSettlements)},
                       {"strength", std::to_string(std::max(0, snapshot.dailyNetIncome))}});
}

// ---- Life ----

void DiplomacyPanelController::Awake() {
    // The first live instance keeps the role. The flag is set before disabling because the
    // life-cycle methods test it, so a duplicate neither subscribes to events nor restores map
    // state that belongs to the first instance.
    if (_current && _current.get() != this) {
        Log::Warning("[DiplomacyUI] Duplicate DiplomacyPanelController detected; disabling the newer one.");
        _isDuplicate = true;
        SetEnabled(false);
        return;
    }
    _current = this;
    ResolveGameManager();
    LoadDefinitions();
    if (entryButton) {
        // Removing before adding keeps this handler registered once even if it was already
        // attached.
        entryButton->onClick.RemoveListener(this, &DiplomacyPanelController::OpenPanel);
        entryButton->onClick.AddListener(this, &DiplomacyPanelController::OpenPanel);
    }
    if (closeButton) {
        closeButton->onClick.RemoveListenersOf(this);
        closeButton->onClick.AddListener(this, &DiplomacyPanelController::CloseFromButton);
    }
    if (factionNameInput) {
        factionNameInput->onValueChanged.RemoveListener(this, &DiplomacyPanelController::OnFactionNameChanged);
        factionNameInput->onValueChanged.AddListener(this, &DiplomacyPanelController::OnFactionNameChanged);
    }
    EnsureCapitalMarker();
    // Whatever alpha and active state the scene was saved with, the panel starts hidden and
    // doesn't catch clicks.
    HidePanelInstant();
}

// Adapter for the click event, which passes no argument; the button takes the fading route.
void DiplomacyPanelController::CloseFromButton() { ClosePanel(false); }

// Each subscription here has its removal in OnDisable; add or drop them in pairs, or a disabled
// panel will still be called.
void DiplomacyPanelController::OnEnable() {
    if (_isDuplicate) return;
    EventBusService::GameLoaded.Add(this, &DiplomacyPanelController::OnGameLoaded);
    EventBusService::OnSettlementsStateReloaded.Add(this, &DiplomacyPanelController::OnSettlementsStateReloaded);
    EventBusService::OnSettlementOwnershipChangedDetailed.Add(this, &DiplomacyPanelController::OnOwnershipChanged);
    EventBusService::OnBalanceChanged.Add(this, &DiplomacyPanelController::OnBalanceChanged);
    WorldSaveContext::ActiveWorldChanged.Add(this, &DiplomacyPanelController::OnActiveWorldChanged);
    // The stored id doubles as a flag, with 0 meaning not registered, so repeated enabling can't
    // add a second listener.
    if (!_localeListener)
        _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo&) {
            // The two static titles are replaced even while the panel is closed. The other texts
            // can wait, because OpenPanel refreshes them all.
            SetStaticTitles();
            if (_isOpen) RefreshPanel();
        });
}

void DiplomacyPanelController::Start() {
    if (_isDuplicate) return;
    ResolveGameManager();
    SetStaticTitles();
    RefreshEntryButtonInteractability();
}

// Polls the entry button at intervals, because battle and tutorial state feed into it and this
// class subscribes to no event for them. Unscaled time keeps the check running while the game's
// time scale is zero.
void DiplomacyPanelController::Update() {
    if (_isDuplicate) return;
    if (Time::unscaledTime() < _nextInteractabilityRefresh) return;
    _nextInteractabilityRefresh = Time::unscaledTime() + EntryRefreshInterval;
    RefreshEntryButtonInteractability();
}

void DiplomacyPanelController::OnDisable() {
    if (_isDuplicate) return;
    EventBusService::GameLoaded.Remove(this, &DiplomacyPanelController::OnGameLoaded);
    EventBusService::OnSettlementsStateReloaded.Remove(this, &DiplomacyPanelController::OnSettlementsStateReloaded);
    EventBusService::OnSettlementOwnershipChangedDetailed.Remove(this, &DiplomacyPanelController::OnOwnershipChanged);
    EventBusService::OnBalanceChanged.Remove(this, &DiplomacyPanelController::OnBalanceChanged);
    WorldSaveContext::ActiveWorldChanged.Remove(this, &DiplomacyPanelController::OnActiveWorldChanged);
    if (_localeListener) Localization::RemoveLocaleChangedListener(_localeListener);
    // Back to 0 so that the next OnEnable registers again.
    _localeListener = 0;
    _fadeTween.Kill();
    StopCloseButtonAttention();
    CompletePendingFollowRestore();
    // Instant, since a disabled component should not leave a map transition under way.
    RestoreMapPresentation(true);
}

void DiplomacyPanelController::OnDestroy() {
    _fadeTween.Kill();
    // A duplicate owns no marker, pulse or map state, so only its tween is stopped.
    if (!_isDuplicate) {
        StopCloseButtonAttention();
        CompletePendingFollowRestore();
        if (_capitalMarker) Object::Destroy(_capitalMarker->gameObject());
        _capitalMarker.Reset();
        _capitalMarkerMaterial.reset();
    }
    // Cleared only by the instance that holds the role; destroying a duplicate must not unregister
    // the working panel.
    if (_current.get() == this) _current.Reset();
}

// Returns the cached manager if there is one, then tries the registered instance, then searches
// the scene. A failed search isn't remembered, so callers can ask again later and must handle
// null.
GameManager* DiplomacyPanelController::ResolveGameManager() {
    if (_gameManager) return _gameManager.get();
    if (GameManager* gm = GameManager::Current()) _gameManager = gm;
    else if (GameManager* found = Engine::FindObjectOfType<GameManager>()) _gameManager = found;
    return _gameManager.get();
}

// Lists the references the panel can't work without. The portrait widgets and the entry icon are
// left out because their users check them for null. The error is logged once per instance, since
// RefreshPanel runs this test on each refresh.
bool DiplomacyPanelController::HasRequiredReferences() {
    bool ok = entryButton && panelRoot && panelCanvasGroup && closeButton && panelTitleText && factionListTitleText &&
              rowsContainer && rowTemplate && detailsTitle && detailsSubtitle && detailsBody && factionNameInput &&
              actionHintText && attackButton && attackButtonLabel && attackButtonImage && peaceButton &&
              peaceButtonLabel && peaceButtonImage && allianceButton && allianceButtonLabel && allianceButtonImage &&
              breakAllianceButton && breakAllianceButtonLabel && breakAllianceButtonImage;
    if (!ok && !_loggedMissingReferences) {
        _loggedMissingReferences = true;
        Log::Error(std::string_view(MissingReferencesError));
    }
    return ok;
}

bool DiplomacyPanelController::CanOpenDiplomacy() {
    GameManager* gm = ResolveGameManager();
    if (!gm || !gm->mainCanvas) return false;
    if (gm->isTutorial) return false;
    // A missing battle flow doesn't block the panel, whereas a missing world status below does:
    // without it there is no proof that a world is loaded.
    if (BattleFlow* flow = BattleFlow::Current())
        if (flow->IsBattleFlowBusy() || flow->IsBattleResultPanelOpen()) return false;
    if (!WorldSwitchStatus::Current() || WorldSwitchStatus::IsSwitching() || !WorldSwitchStatus::HasLoadedWorld())
        return false;
    if (!SettlementData::SettlementsData::Current()) return false;
    // One owner other than None is enough, and the player counts, so the panel can open in a world
    // without rivals.
    for (OwnerType f : DiplomacyService::GetActiveFactions())
        if (f != OwnerType::None) return true;
    return false;
}

// In the tutorial the button is hidden altogether; in other blocked states it stays visible but
// dimmed. It is also disabled while the panel is open.
void DiplomacyPanelController::RefreshEntryButtonInteractability() {
    if (!entryButton) return;
    GameManager* gm = ResolveGameManager();
    entryButton->gameObject()->SetActive(!(gm && gm->isTutorial));
    bool interactable = !_isOpen && CanOpenDiplomacy();
    entryButton->SetInteractable(interactable);
    if (entryIconGraphic) entryIconGraphic->color.a = interactable ? 1.0f : DisabledAlpha;
}

void DiplomacyPanelController::SetStaticTitles() {
    SetText(panelTitleText.get(), L("Diplomacy_Title", "DIPLOMACY"));
    SetText(factionListTitleText.get(), L("Diplomacy_Factions", "FACTIONS"));
}

// Also true during the fade-out, when _isOpen is already false but the root object is still
// active.
bool DiplomacyPanelController::IsOpen() const { return _isOpen || (panelRoot && panelRoot->activeInHierarchy()); }

// Static way in for code that has no reference to the panel; does nothing if no instance is
// registered.
void DiplomacyPanelController::HideCurrentInstant() {
    if (_current) _current->ClosePanel(true);
}

// ---- Opening and closing ----

void DiplomacyPanelController::OpenPanel() {
    ResolveGameManager();
    // Both checks come before the first side effect, so a refused opening leaves player input and
    // the map view as they were.
    if (!HasRequiredReferences()) return;
    if (!CanOpenDiplomacy()) {
        Log::Warning("[DiplomacyUI] Cannot open diplomacy panel right now.");
        RefreshEntryButtonInteractability();
        return;
    }
    EventBusService::OnForcedUI.Raise(PopupType::Main, true);
    SetPlayerInput(false);
    EnableDiplomacyMapPresentation();
    panelRoot->SetActive(true);
    panelCanvasGroup->SetBlocksRaycasts(true);
    panelCanvasGroup->SetInteractable(true);
    _isOpen = true;
    // Each opening starts at the player's faction, not at the one viewed last. If the player isn't
    // in the list, the next call picks the first faction shown.
    _selectedFaction = OwnerType::Player;
    SelectFallbackFactionIfNeeded();
    RefreshPanel();
    FocusSelectedFaction();
    StartCloseButtonAttention();
    // Stops a fade-out still running from a recent close, which would otherwise pull alpha down
    // against this fade and deactivate the root at its end.
    _fadeTween.Kill();
    CanvasGroup* group = panelCanvasGroup.get();
    // The fade reads the current alpha as its start, so reopening halfway through a fade-out goes
    // on from there. It runs on unscaled time, and is linked to the root because the lambdas hold
    // a raw pointer to the canvas group.
    _fadeTween = Tweens::To<float>([group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); }, 1.0f,
                                   PanelFadeDuration)
                     .SetEase(Ease::OutQuad)
                     .SetUnscaledTime()
                     .SetLink(panelRoot.get());
}

void DiplomacyPanelController::ClosePanel(bool instant) {
    // An active root also counts as open. This lets an instant close cut short a fade-out that is
    // already in progress, for example on a world change.
    if (!_isOpen && !(panelRoot && panelRoot->activeInHierarchy())) return;
    _isOpen = false;
    StopCloseButtonAttention();
    // The map view and player input are given back before the reference check below, so they are
    // restored even if the panel's own objects are gone.
    RestoreMapPresentation(instant);
    HideCapitalMarker();
    SetPlayerInput(true);
    if (!panelRoot || !panelCanvasGroup) return;
    // Clicks are refused from the start of the fade, not from its end, so a fading panel can't
    // trigger another action.
    panelCanvasGroup->SetBlocksRaycasts(false);
    panelCanvasGroup->SetInteractable(false);
    _fadeTween.Kill();
    if (instant || !Engine::IsPlaying()) {
        HidePanelInstant();
        return;
    }
    CanvasGroup* group = panelCanvasGroup.get();
    GameObject* root = panelRoot.get();
    // The root stays active until alpha reaches 0, because deactivating it earlier would cut off
    // the visible fade.
    _fadeTween = Tweens::To<float>([group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); }, 0.0f,
                                   PanelFadeDuration)
                     .SetEase(Ease::InQuad)
                     .SetUnscaledTime()
                     .SetLink(root)
                     .OnComplete([root] { root->SetActive(false); });
}

// Sets only the visual end state and may be repeated freely. It doesn't touch _isOpen, input or
// the map; ClosePanel has dealt with those before calling it.
void DiplomacyPanelController::HidePanelInstant() {
    StopCloseButtonAttention();
    if (panelCanvasGroup) {
        panelCanvasGroup->SetAlpha(0);
        panelCanvasGroup->SetBlocksRaycasts(false);
        panelCanvasGroup->SetInteractable(false);
    }
    if (panelRoot) panelRoot->SetActive(false);
}

// Keeps a selection that is still listed; otherwise takes the first faction, or None when the list
// is empty.
void DiplomacyPanelController::SelectFallbackFactionIfNeeded() {
    std::vector<OwnerType> factions = GetDisplayFactions();
    if (factions.empty()) _selectedFaction = OwnerType::None;
    else if (std::find(factions.begin(), factions.end(), _selectedFaction) == factions.end()) _selectedFaction = factions[0];
}

// ---- Refreshing ----

void DiplomacyPanelController::RefreshPanel() {
    if (!HasRequiredReferences()) return;
    SetStaticTitles();
    std::vector<OwnerType> factions = GetDisplayFactions();
    if (!factions.empty()) {
        if (_selectedFaction == OwnerType::None ||
            std::find(factions.begin(), factions.end(), _selectedFaction) == factions.end())
            _selectedFaction = factions[0];
        RebuildRows(factions);
        RefreshDetails();
    } else {
        _selectedFaction = OwnerType::None;
        // With an empty list this just removes the old rows.
        RebuildRows(factions);
        RefreshDetailsForNoFactions();
    }
    // Comes last on both paths. With no factions it disables the four buttons but leaves the hint
    // written by RefreshDetailsForNoFactions, as the action table carries no hint for None.
    RefreshActions();
}

// Replaces all rows instead of reusing them. The views are cleared along with their objects so
// that later updates, such as renaming, don't reach destroyed labels.
void DiplomacyPanelController::RebuildRows(const std::vector<OwnerType>& factions) {
    for (FactionRowView& view : _rowViews)
        if (view.Root) Object::Destroy(view.Root.get());
    _rowViews.clear();
    if (!rowTemplate || !rowsContainer) return;
    for (OwnerType faction : factions) {
        GameObject* row = Instantiate(rowTemplate, &rowsContainer->transform());
        if (!row) continue;
        row->name = "FactionRow_" + FactionMemberName(faction);
        // A clone takes over the template's active state, so this makes the row visible even when
        // the template is kept inactive.
        row->SetActive(true);
        FactionRowView view;
        view.Faction = faction;
        view.Root = row;
        view.Background = row->GetComponent<Image>();
        view.Button = row->GetComponent<Button>();
        // The child names "Color", "Name" and "Meta" are a contract with the row template.
        // Renaming one there leaves the pointer null, and that part of the row is silently
        // skipped.
        view.Stripe = FindChildComponent<Image>(row->transform(), "Color");
        view.NameText = FindChildComponent<TextLabel>(row->transform(), "Name");
        view.MetaText = FindChildComponent<TextLabel>(row->transform(), "Meta");
        if (view.Button) {
            view.Button->onClick.RemoveAllListeners();
            // The faction is captured by value, so each row keeps its own target after the loop
            // has moved on.
            view.Button->onClick.AddListener([this, faction] { SelectFaction(faction); });
        }
        _rowViews.push_back(view);
        RefreshFactionRow(_rowViews.back(), faction == _selectedFaction);
    }
}

// Works on one row view and tolerates missing parts. A selected row swaps to dark text because its
// background changes to the primary button colour.
void DiplomacyPanelController::RefreshFactionRow(FactionRowView& view, bool selected) {
    if (view.Background) view.Background->color = selected ? ButtonPrimaryColor : PanelDarkColor;
    if (view.Stripe) view.Stripe->color = GetFactionColor(view.Faction);
    if (view.NameText) {
        view.NameText->SetText(GetFactionName(view.Faction));
        view.NameText->color = selected ? TextDarkColor : Color::White();
    }
    if (view.MetaText) {
        view.MetaText->SetText(RowMetaText(view.Faction));
        view.MetaText->color = selected ? TextDarkColor : PanelLightColor;
    }
}

// Clicking the row that is already selected skips the rebuild but still focuses the faction, so
// the player can return to it on the map.
void DiplomacyPanelController::SelectFaction(OwnerType faction) {
    if (faction != _selectedFaction) {
        _selectedFaction = faction;
        RefreshPanel();
    }
    FocusSelectedFaction();
}

// Writes the field from code without this being taken for typing. The flag makes
// OnFactionNameChanged return early should a change event arrive all the same; otherwise a default
// name would be stored as a custom one.
void DiplomacyPanelController::SetInputWithoutNotify(const std::string& text) {
    if (!factionNameInput) return;
    _isRefreshing = true;
    factionNameInput->SetTextWithoutNotify(text);
    _isRefreshing = false;
}

void DiplomacyPanelController::RefreshDetails() {
    if (_selectedFaction == OwnerType::None) {
        RefreshDetailsForNoFactions();
        return;
    }
    OwnerType f = _selectedFaction;
    FactionEconomySnapshot snapshot = FactionEconomyService::CalculateSnapshot(f);
    std::string settlements = std::to_string(snapshot.ownedSettlements);
    std::string strength = std::to_string(std::max(0, snapshot.dailyNetIncome));
    SetText(detailsTitle.get(), GetFactionName(f));
    SetText(detailsSubtitle.get(), Substitute(L("Diplomacy_DetailSubtitle", "{relation} | {title}"),
                                              {{"relation", RelationTextFor(f)}, {"title", GetFactionTitle(f)}}));
    SetText(detailsBody.get(),
            Substitute(L("Diplomacy_DetailsBody", "{description}\n\nSettlements: {settlements}\nStrength: {strength}"),
                       {{"description", GetFactionDescription(f)}, {"settlements", settlements}, {"strength", strength}}));
    // Needed after a period without factions, during which the field was switched off.
    if (factionNameInput) factionNameInput->SetInteractable(true);
    SetInputWithoutNotify(GetFactionName(f));
    const FactionDefinitionSO* definition = GetDefinition(f);
    SetPortrait(definition, GetFactionColor(f));
}

// Counterpart of RefreshDetails for an empty world. It also writes the hint line, which
// RefreshDetails leaves to RefreshActions, and hides the capital marker because no faction is left
// to point at.
void DiplomacyPanelController::RefreshDetailsForNoFactions() {
    SetText(detailsTitle.get(), L("Diplomacy_NoFactions_Title", "No factions"));
    SetText(detailsSubtitle.get(), L("Diplomacy_NoFactions_Subtitle", "No active rivals"));
    SetText(detailsBody.get(), L("Diplomacy_NoFactions_Body", "This world has no NPC faction settlements loaded."));
    SetText(actionHintText.get(), L("Diplomacy_NoActions", "No diplomacy actions available."));
    if (factionNameInput) factionNameInput->SetInteractable(false);
    SetPortrait(nullptr, Color::White());
    HideCapitalMarker();
}

// Shows either the definition's picture or a plate in the faction colour with a question mark. A
// null definition and a definition without a portrait are treated alike.
void DiplomacyPanelController::SetPortrait(const FactionDefinitionSO* definition, Color factionColor) {
    std::shared_ptr<Sprite> picture = definition ? definition->Portrait() : nullptr;
    if (portraitImage) {
        portraitImage->SetSprite(picture);
        portraitImage->SetEnabled(picture != nullptr);
        portraitImage->color = Color::White();
    }
    if (portraitFallbackImage) {
        // The plate's object stays active in both cases; only its Image component is switched off
        // when a picture exists.
        portraitFallbackImage->gameObject()->SetActive(true);
        portraitFallbackImage->SetEnabled(picture == nullptr);
        portraitFallbackImage->color = Color(factionColor.r, factionColor.g, factionColor.b, 0.92f);
    }
    if (portraitFallbackText) {
        portraitFallbackText->gameObject()->SetActive(picture == nullptr);
        portraitFallbackText->SetText("?");
    }
}

void DiplomacyPanelController::OnFactionNameChanged(const std::string& value) {
    // Ignores changes made by the panel itself, and edits while no faction is selected to receive
    // the name.
    if (_isRefreshing || _selectedFaction == OwnerType::None) return;
    // The service returns the name it actually stored, which may differ from the typed text, so
    // the returned value is the one displayed. Empty means no custom name: clearing the field for
    // Sands without a definition brings back "Southern Realm".
    std::string stored = DiplomacyService::SetCustomFactionName(_selectedFaction, value);
    std::string shown = stored.empty() ? GetDefaultFactionName(_selectedFaction) : stored;
    if (factionNameInput && factionNameInput->text() != shown) SetInputWithoutNotify(shown);
    SetText(detailsTitle.get(), GetFactionName(_selectedFaction));
    // Only the labels are updated. The order doesn't depend on shown names, so the rows needn't be
    // rebuilt while the user is typing.
    for (FactionRowView& view : _rowViews)
        if (view.NameText) view.NameText->SetText(GetFactionName(view.Faction));
}

// ---- Close-button pulse ----

void DiplomacyPanelController::StartCloseButtonAttention() {
    if (!closeButton) return;
    auto* rect = closeButton->GetComponent<RectTransform>();
    if (!rect) return;
    _closePulse.Kill();
    Transform& t = closeButton->transform();
    // The resting scale and colour are recorded once, on the first run. Reading them at each
    // opening could pick up a value from the middle of a pulse and make it permanent.
    if (!_hasCloseBaseScale) {
        _closeBaseScale = t.localScale();
        _hasCloseBaseScale = true;
    }
    t.SetLocalScale(_closeBaseScale);
    Graphic* graphic = closeButton->targetGraphic ? closeButton->targetGraphic.get() : closeButton->GetComponent<Graphic>();
    // Remembered so that the stop method resets the same graphic that was tinted here.
    _closeGraphic = graphic;
    if (graphic && !_hasCloseBaseColor) {
        _closeBaseColor = graphic->color;
        _hasCloseBaseColor = true;
    }
    if (graphic) graphic->color = _closeBaseColor;

    Sequence cycle = Tweens::NewSequence();
    // One cycle: the punch lasts 0.32 s, while the tint reaches the danger colour at 0.16 s and
    // holds it. From 0.32 s the colour eases back, ending at 0.70 s. Without a graphic only the
    // punch remains.
    cycle.Append(Tweens::PunchScale(t, {0.22f, 0.22f, 0}, 0.32f, 10, 0.78f));
    if (graphic) {
        Color base = _closeBaseColor;
        // Takes the danger hue but keeps the base alpha, so a translucent button doesn't turn more
        // opaque during the pulse.
        Color danger(ButtonDangerColor.r, ButtonDangerColor.g, ButtonDangerColor.b, base.a);
        auto get = [graphic] { return graphic->color; };
        auto set = [graphic](Color c) { graphic->color = c; };
        cycle.Join(Tweens::To<Color>(get, set, danger, 0.16f).SetEase(Ease::OutQuad));
        cycle.Insert(0.32f, Tweens::To<Color>(get, set, base, 0.38f).SetEase(Ease::InOutQuad));
    }
    Sequence pulse = Tweens::NewSequence();
    // With a graphic one loop takes 0.28 + 0.70 + 2.2 = 3.18 s, most of it rest. The first pause
    // also keeps the pulse from starting at the very moment of opening.
    pulse.AppendInterval(0.28f).Append(cycle).AppendInterval(2.2f);
    pulse.SetLoops(-1, LoopType::Restart).SetUnscaledTime().SetLink(closeButton->gameObject());
    _closePulse = pulse;
}

// Killing the tween may leave the button enlarged or tinted, so the recorded values are put back.
// Before the first start the two flags are false and nothing is written, which is why Awake can
// reach this through HidePanelInstant.
void DiplomacyPanelController::StopCloseButtonAttention() {
    _closePulse.Kill();
    if (closeButton && _hasCloseBaseScale) closeButton->transform().SetLocalScale(_closeBaseScale);
    if (_closeGraphic && _hasCloseBaseColor) _closeGraphic->color = _closeBaseColor;
}

// ---- Events ----

void DiplomacyPanelController::OnGameLoaded() {
    ResolveGameManager();
    // Definitions are reloaded before the refresh below, because names, titles, portraits and
    // colours are read from them.
    LoadDefinitions();
    SetStaticTitles();
    RefreshEntryButtonInteractability();
    if (_isOpen) RefreshPanel();
}

void DiplomacyPanelController::OnSettlementsStateReloaded() {
    if (_isOpen) RefreshPanel();
    RefreshEntryButtonInteractability();
}

// The details of the change are ignored: a transfer can alter the counts of two owners and even
// which factions are listed, so the open panel is redrawn as a whole.
void DiplomacyPanelController::OnOwnershipChanged(const SettlementOwnershipChange&) {
    if (_isOpen) RefreshPanel();
    RefreshEntryButtonInteractability();
}

// Rows and details don't show the balance, so refreshing the actions is enough. The amounts passed
// in are unused, as RefreshActions reads the balance itself and rebinds the peace button to the
// current price.
void DiplomacyPanelController::OnBalanceChanged(const std::string& currencyId, int64_t, int64_t) {
    if (_isOpen && currencyId == "COIN") RefreshActions();
}

void DiplomacyPanelController::OnActiveWorldChanged() {
    // Closed without a fade, so nothing of the old world stays on screen. The selection is dropped
    // afterwards, because that faction may not exist in the new world.
    ClosePanel(true);
    _selectedFaction = OwnerType::None;
    RefreshEntryButtonInteractability();
}

}  // namespace vask
