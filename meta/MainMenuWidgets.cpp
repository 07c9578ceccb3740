// The main menu's widgets: world cards, currency counters and the delete-save dialog.
#include "meta/MainMenuWidgets.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "campaign/CurrencyIds.h"
#include "campaign/GameManager.h"
#include "core/EventBusService.h"
#include "core/TimerManager.h"
#include "economy/AdManager.h"
#include "engine/assets/Assets.h"
#include "engine/locale/Localization.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "meta/GuardedLookup.h"
#include "meta/LocalizedOr.h"
#include "meta/MainMenuManager.h"
#include "meta/WorldSavePreviewService.h"
#include "meta/WorldUnlockService.h"

namespace vask {

namespace {
// Turns world, save and balance data into the menu's texts, pictures and button states, and passes
// taps on to the menu manager. A card keeps its own copy of a world; a refresh reads the unlock
// state and save preview, lets ComputeWorldCardState decide what shows, and then sets which
// buttons react. Counters redraw from the game manager on load and balance events, and the energy
// one also once a second. The dialog locks the cards while it is open, has the manager do the
// reset on confirmation, and unlocks them when it hides. Services are looked up at each use and
// may be absent.
void SetShown(GameObject* go, bool shown) {
    if (go && go->activeSelf() != shown) go->SetActive(shown);
}
// Shows or hides the whole object the component sits on; an unassigned reference is skipped, so
// optional parts of a card can be left out.
template <class C>
void SetShown(const Ref<C>& component, bool shown) {
    if (C* c = component.get()) SetShown(c->gameObject(), shown);
}
void SetText(const Ref<TextLabel>& label, const std::string& text) {
    if (TextLabel* t = label.get()) t->SetText(text);
}
void SetButtonInteractable(Button* button, bool interactable) {
    if (button) button->SetInteractable(interactable);
}

// The sprite named, else null; a name that is no sprite may be a packaged picture (a world's map).
std::shared_ptr<Sprite> SpriteOrPicture(const std::string& name) {
    if (name.empty()) return nullptr;
    // The registry is asked before the cache, so a sprite registered later under the same name is
    // still found.
    if (std::shared_ptr<Sprite> sprite = SpriteRegistry::Find(name)) return sprite;
    static std::map<std::string, std::shared_ptr<Sprite>> pictures;
    // A failed lookup is kept too: a name with no picture, or one that does not load, stays null
    // in the map and is not looked for on disk again during the run.
    auto [it, added] = pictures.try_emplace(name);
    if (added && Assets::Exists(name, ".png"))
        if (std::shared_ptr<Texture> texture = Texture::Load(name)) it->second = Sprite::Create(texture);
    return it->second;
}

// An icon image showing a sprite (enabled, tinted) or nothing (disabled, white).
void ShowIcon(Image* image, const std::shared_ptr<Sprite>& sprite, Color tint) {
    if (!image) return;
    image->SetSprite(sprite);
    image->SetEnabled(sprite != nullptr);
    image->color = sprite ? tint : Color::White();
}

// "0.#": at most one decimal, rounded half away from zero, no trailing zero.
std::string OneDecimal(float value, const char* unit) {
    // Rounded before printing because printf may round an exact half to the even digit: 1.25
    // becomes 12.5, then 13, and prints as 1.3, where "%.1f" alone could give 1.2.
    const double rounded = std::round(static_cast<double>(value) * 10.0) / 10.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", rounded);
    std::string out = text;
    // Cuts a trailing ".0", so 12.0 becomes "12" before the unit is added, while 12.5 stays whole.
    if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
    return out + unit;
}
}  // namespace

// Shortens from 10,000 upwards: 9,999 stays "9999", 10,000 gives "10K", 12,345 gives "12.3K" and
// 1,250,000 gives "1.3M". Negative amounts fall under the second test and are written in full.
std::string FormatAmount(int64_t amount) {
    if (amount >= 1'000'000) return OneDecimal(static_cast<float>(amount) / 1'000'000.0f, "M");
    if (amount < 10'000) return std::to_string(amount);
    return OneDecimal(static_cast<float>(amount) / 1'000.0f, "K");
}

// Depends on its arguments alone and touches no objects. The show flags follow the unlock state,
// the save and the world's unlock settings; the interactable flags also need baseInteractable,
// which the menu turns off for all cards together. Without a world the defaults of WorldCardState
// come back.
WorldCardState ComputeWorldCardState(const WorldDefinitionRuntime* world, bool unlocked, bool hasSave,
                                     bool baseInteractable, bool rewardedAdReady) {
    WorldCardState s;
    if (!world) return s;
    s.showPlay = s.showResetSave = unlocked;
    s.showLockedState = !unlocked;
    s.greyedPicture = !unlocked;
    s.showSavePreview = unlocked && hasSave;
    s.showNewLabel = unlocked && !hasSave;
    // A cost of zero or less means the world is not for sale, so a locked world with no
    // advertisement unlock either shows no unlock button at all.
    s.showGemUnlock = !unlocked && world->gemUnlockCost > 0;
    s.showAdUnlock = !unlocked && world->rewardedAdUnlockEnabled;
    s.playInteractable = s.resetSaveInteractable = baseInteractable && unlocked;
    s.gemUnlockInteractable = !unlocked && baseInteractable && world->gemUnlockCost > 0;
    // Readiness affects only this flag and not showAdUnlock, so the button stays visible but
    // inactive until an advertisement is ready.
    s.adUnlockInteractable = !unlocked && baseInteractable && world->rewardedAdUnlockEnabled && rewardedAdReady;
    return s;
}

// ---- The world card ----

WorldCard::WorldCard()
    : _newSaveString(MainUiTable, NewKey),
      _lockedString(MainUiTable, LockedKey),
      _unlockGemsString(MainUiTable, UnlockGemsKey),
      _watchAdString(MainUiTable, WatchAdKey),
      _gemCostVariable(std::make_shared<IntVariable>()) {}

void WorldCard::Awake() {
    // The variable is bound to the string once; later refreshes only set its value. The play
    // button is assigned as an object, so its Button is looked up here and kept for clicks and
    // interactability.
    _unlockGemsString.Add("gemCost", _gemCostVariable);
    if (GameObject* go = playButton.get()) _playButtonComponent = go->GetComponent<Button>();
}

void WorldCard::OnEnable() {
    auto attach = [this](Button* button, void (WorldCard::*handler)()) {
        if (!button) return;
        // Removed before it is added, so enabling the card again cannot leave a handler attached
        // twice and run one tap two times.
        button->onClick.RemoveListener(this, handler);
        button->onClick.AddListener(this, handler);
    };
    attach(_playButtonComponent.get(), &WorldCard::OnPlay);
    attach(resetSaveButton.get(), &WorldCard::OnResetSave);
    attach(gemUnlockButton.get(), &WorldCard::OnGemUnlock);
    attach(adUnlockButton.get(), &WorldCard::OnAdUnlock);
    // A change in advertisement readiness alters no text or picture, so only the button states are
    // worked out again. A locale change needs the full refresh.
    AdManager::RewardedAdAvailabilityChanged.Add(this, &WorldCard::ApplyInteractable);
    _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo&) { RefreshVisuals(); });
}

void WorldCard::OnDisable() {
    for (Button* button : {_playButtonComponent.get(), resetSaveButton.get(), gemUnlockButton.get(), adUnlockButton.get()})
        if (button) button->onClick.RemoveListenersOf(this);
    AdManager::RewardedAdAvailabilityChanged.Remove(this, &WorldCard::ApplyInteractable);
    // Zero stands for "no listener", so the handle is cleared once it is given back. The listener
    // captures this card and must not outlive it.
    if (_localeListener) Localization::RemoveLocaleChangedListener(_localeListener);
    _localeListener = 0;
}

void WorldCard::OnPlay() {
    // A tap before Configure, or without a manager, does nothing. The manager gets a pointer to
    // the card's own copy: it dies with the card, and a later Configure overwrites what it points
    // to, so code that needs the world for longer has to copy it. The other three handlers work
    // the same way.
    if (MainMenuManager* menu = GetService<MainMenuManager>(); menu && world) menu->StartWorld(&*world);
}
void WorldCard::OnResetSave() {
    if (MainMenuManager* menu = GetService<MainMenuManager>(); menu && world) menu->RequestResetWorld(&*world);
}
void WorldCard::OnGemUnlock() {
    if (MainMenuManager* menu = GetService<MainMenuManager>(); menu && world) menu->RequestGemUnlock(&*world);
}
void WorldCard::OnAdUnlock() {
    if (MainMenuManager* menu = GetService<MainMenuManager>(); menu && world) menu->RequestAdUnlock(&*world);
}

void WorldCard::Configure(const WorldDefinitionRuntime& newWorld) {
    world = newWorld;
    RefreshVisuals();
}

void WorldCard::SetInteractable(bool interactable) {
    // Stored as well as applied, so a later refresh or advertisement change does not switch on
    // buttons the menu has locked.
    _baseInteractable = interactable;
    ApplyInteractable();
}

bool WorldCard::IsRewardedAdReady() {
    AdManager* ads = GetService<AdManager>();
    return ads && ads->IsRewardedAdReady();
}

void WorldCard::RefreshVisuals() {
    // A locale change can reach a card that has no world yet.
    if (!world) return;
    SetText(nameText, world->GetDisplayName());
    SetText(descriptionText, world->GetDescription());
    const bool unlocked = WorldUnlockService::IsUnlocked(&*world);
    const WorldSavePreview preview = WorldSavePreviewService::Read(&*world);
    // Only the show flags are used from this result, so advertisement readiness is passed as
    // false; ApplyInteractable at the end works out the interactable flags with the real value.
    const WorldCardState state = ComputeWorldCardState(&*world, unlocked, preview.hasSave, _baseInteractable, false);
    ShowPicture(unlocked);
    SetShown(playButton.get(), state.showPlay);
    SetShown(resetSaveButton, state.showResetSave);
    SetShown(lockedStateRoot.get(), state.showLockedState);
    SetShown(lockedPreviewOverlay.get(), state.showLockedState);
    SetShown(gemUnlockButton, state.showGemUnlock);
    SetShown(adUnlockButton, state.showAdUnlock);
    if (!unlocked) {
        // Both are hidden here because ShowPreview, which otherwise picks one of them, runs only
        // for unlocked worlds.
        SetShown(savePreviewRoot.get(), false);
        SetShown(newSaveLabelRoot.get(), false);
        SetText(lockedLabelText, LocalizedOr(_lockedString, "Locked"));
        // Set before the string is read, so that the text carries this world's cost. If the
        // translation comes back empty, a cost of 50 gives "Unlock 50 GEM".
        _gemCostVariable->Set(world->gemUnlockCost);
        std::string gemText = _unlockGemsString.GetLocalizedString();
        if (gemText.empty()) gemText = "Unlock " + std::to_string(world->gemUnlockCost) + " GEM";
        SetText(gemUnlockButtonText, gemText);
        SetText(adUnlockButtonText, LocalizedOr(_watchAdString, "Watch Ad"));
    } else {
        ShowPreview(preview.hasSave, preview.coins, preview.playerArmy);
    }
    ApplyInteractable();
}

void WorldCard::ShowPicture(bool unlocked) {
    Image* image = worldImage.get();
    if (!image) return;
    // The world's own preview comes first, then the picture of its map. With neither, the image is
    // disabled instead of showing an empty box.
    std::shared_ptr<Sprite> sprite = SpriteOrPicture(world->previewSprite);
    if (!sprite) sprite = SpriteOrPicture(world->MapResourcePath());
    image->SetSprite(sprite);
    image->SetEnabled(sprite != nullptr);
    image->color = unlocked ? Color::White() : LockedTint;
}

void WorldCard::ShowPreview(bool hasSave, int64_t coins, int32_t army) {
    SetShown(savePreviewRoot.get(), hasSave);
    SetShown(newSaveLabelRoot.get(), !hasSave);
    SetText(newSaveLabelText, LocalizedOr(_newSaveString, "New"));
    // A new game has no amounts to show, and the row that holds them has just been hidden.
    if (!hasSave) return;
    SetText(coinPreviewText, FormatAmount(coins));
    SetText(armyPreviewText, FormatAmount(army));
    ShowIcon(coinPreviewIcon.get(), SpriteRegistry::Find(CurrencyIds::GetSprite(CurrencyIds::Coin)),
             CurrencyIds::GetColor(CurrencyIds::Coin));
    // The card's own setting wins over the game's default unit sprite. If both are missing the
    // icon is disabled and the number stands alone.
    std::string armySprite = armyPreviewSprite;
    if (armySprite.empty())
        if (GameManager* gm = GetService<GameManager>()) armySprite = gm->defaultUnitSprite;
    ShowIcon(armyPreviewIcon.get(), armySprite.empty() ? nullptr : SpriteRegistry::Find(armySprite), Color::White());
}

void WorldCard::ApplyInteractable() {
    // Reads the unlock state afresh, since this also runs on its own from SetInteractable and from
    // advertisement events. The save flag is passed as false because no interactable flag depends
    // on it.
    const bool unlocked = world && WorldUnlockService::IsUnlocked(&*world);
    const WorldCardState state = ComputeWorldCardState(world ? &*world : nullptr, unlocked, false, _baseInteractable,
                                                       IsRewardedAdReady());
    SetButtonInteractable(_playButtonComponent.get(), state.playInteractable);
    SetButtonInteractable(resetSaveButton.get(), state.resetSaveInteractable);
    SetButtonInteractable(gemUnlockButton.get(), state.gemUnlockInteractable);
    SetButtonInteractable(adUnlockButton.get(), state.adUnlockInteractable);
}

// ---- The currency counter ----

std::string MainMenuResourceCounter::FormatCountdown(int64_t remainingSeconds) {
    // Nothing left gives an empty text, which blanks the label.
    if (remainingSeconds <= 0) return {};
    char text[16];
    // 125 seconds gives "02:05". Minutes wrap at 60, so only the part below an hour appears; each
    // part has at most two digits and fits the buffer.
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(remainingSeconds / 60 % 60),
                  static_cast<int>(remainingSeconds % 60));
    return text;
}

void MainMenuResourceCounter::OnEnable() {
    EventBusService::GameLoaded.Add(this, &MainMenuResourceCounter::Refresh);
    EventBusService::OnBalanceChanged.Add(this, &MainMenuResourceCounter::OnBalanceChanged);
    RegisterPerSecond();
    // Refreshed at once, because changes made while the counter was off sent it no event.
    Refresh();
}

void MainMenuResourceCounter::OnDisable() {
    EventBusService::GameLoaded.Remove(this, &MainMenuResourceCounter::Refresh);
    EventBusService::OnBalanceChanged.Remove(this, &MainMenuResourceCounter::OnBalanceChanged);
    UnregisterPerSecond();
}

void MainMenuResourceCounter::RegisterPerSecond() {
    // Only the energy counter has a countdown that moves without an event. The flag keeps repeated
    // calls from registering it twice.
    if (!IsEnergy() || _registeredForPerSecond) return;
    // Without an update loop the call only logs; the counter then refreshes on its events alone.
    _registeredForPerSecond = UpdateManagerSCRIPT::Current() != nullptr;
    if (_registeredForPerSecond) UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(this);
}

void MainMenuResourceCounter::UnregisterPerSecond() {
    if (!_registeredForPerSecond) return;
    try {
        UpdateManagerSCRIPT::UnregisterPerSecondUpdatableObserver(this);
    } catch (...) {
        // The loop may already be gone at teardown.
    }
    // Cleared even when the call above throws, so that the next enable registers anew.
    _registeredForPerSecond = false;
}

void MainMenuResourceCounter::ManagedPerSecondUpdate() {
    if (IsEnergy()) Refresh();
}

void MainMenuResourceCounter::OnBalanceChanged(const std::string& updatedCurrencyId, int64_t, int64_t) {
    // The amounts that come with the event are not used; Refresh reads the balance again, so each
    // path shows the same source.
    if (updatedCurrencyId == currencyId) Refresh();
}

void MainMenuResourceCounter::Refresh() {
    // Tried again at each refresh: a counter enabled before the update loop exists joins it at the
    // first refresh after the loop is there.
    RegisterPerSecond();
    if (Image* icon = iconImage.get())
        ShowIcon(icon, SpriteRegistry::Find(CurrencyIds::GetSprite(currencyId)), CurrencyIds::GetColor(currencyId));
    GameManager* gm = GetService<GameManager>();
    // Without a game manager there is no balance to read, so a placeholder stands in until a later
    // refresh, such as the one on GameLoaded, finds one.
    if (!gm) {
        SetText(amountText, "...");
        SetText(detailText, "");
        return;
    }
    const int64_t balance = gm->GetResourceBalance(currencyId, 0);
    if (!IsEnergy()) {
        SetText(amountText, FormatAmount(balance));
        SetText(detailText, "");
        return;
    }
    const int cap = gm->MaxEnergyForPassiveRegenCap();
    SetText(amountText, std::to_string(balance) + "/" + std::to_string(cap));
    std::string detail;
    // At or above the cap no countdown is shown: a balance of 25 with a cap of 20 reads "25/20"
    // with an empty detail line.
    if (balance < cap) {
        TimerManager* timers = GetService<TimerManager>();
        const TimeSpan left = timers ? timers->RemainingTime(EnergyRegenTimerId) : TimeSpan::zero();
        // The cast drops fractions, so 59.9 seconds shows as "00:59" and less than one second as
        // nothing. Without a timer manager the time is zero, which also leaves the line blank.
        detail = FormatCountdown(std::chrono::duration_cast<std::chrono::seconds>(left).count());
    }
    SetText(detailText, detail);
}

// ---- The delete-save dialog ----

WorldResetConfirmationPanel::WorldResetConfirmationPanel()
    : _titleString(MainUiTable, TitleKey),
      _messageString(MainUiTable, MessageKey),
      _confirmString(MainUiTable, ConfirmKey),
      _cancelString(MainUiTable, CancelKey),
      _worldNameVariable(std::make_shared<StringVariable>()) {}

void WorldResetConfirmationPanel::Awake() {
    _messageString.Add("worldName", _worldNameVariable);
    // Fields assigned in the scene are kept; only missing ones are filled in, the root with this
    // very object and the labels from the buttons' children.
    if (!root) root = gameObject();
    if (!cancelButtonText)
        if (Button* b = cancelButton.get()) cancelButtonText = b->gameObject()->GetComponentInChildren<TextLabel>(true);
    if (!confirmButtonText)
        if (Button* b = confirmButton.get()) confirmButtonText = b->gameObject()->GetComponentInChildren<TextLabel>(true);
    // Clicks are attached for the dialog's whole life and removed in OnDestroy, not with each
    // enable and disable, because showing and hiding switches the root, which may be this object.
    if (Button* b = cancelButton.get()) b->onClick.AddListener(this, &WorldResetConfirmationPanel::Cancel);
    if (Button* b = confirmButton.get()) b->onClick.AddListener(this, &WorldResetConfirmationPanel::Confirm);
    Hide();
}

void WorldResetConfirmationPanel::OnDestroy() {
    if (Button* b = cancelButton.get()) b->onClick.RemoveListenersOf(this);
    if (Button* b = confirmButton.get()) b->onClick.RemoveListenersOf(this);
    if (_localeListener) Localization::RemoveLocaleChangedListener(_localeListener);
    _localeListener = 0;
}

void WorldResetConfirmationPanel::OnEnable() {
    // Listens only while enabled. A language change during the hidden time is not lost, since Show
    // writes the texts anew.
    if (!_localeListener)
        _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo&) { RefreshTexts(); });
}

void WorldResetConfirmationPanel::OnDisable() {
    if (_localeListener) Localization::RemoveLocaleChangedListener(_localeListener);
    _localeListener = 0;
}

bool WorldResetConfirmationPanel::IsShown() const {
    GameObject* go = root.get();
    return go && go->activeSelf();
}

void WorldResetConfirmationPanel::Show(const WorldDefinitionRuntime* world) {
    // A running reset keeps its world: a second Show cannot swap it underneath.
    if (!world || _isResetting) return;
    // Copied, so the caller's world may go away while the dialog is open.
    _world = *world;
    SetButtonInteractable(confirmButton.get(), true);
    RefreshTexts();
    SetShown(root.get(), true);
    // Keeps the cards behind the dialog from reacting; Hide is the counterpart that releases them,
    // so each way of closing has to go through it.
    if (MainMenuManager* menu = GetService<MainMenuManager>()) menu->SetWorldCardsInteractable(false);
}

void WorldResetConfirmationPanel::Hide() {
    _world.reset();
    _isResetting = false;
    SetShown(root.get(), false);
    if (MainMenuManager* menu = GetService<MainMenuManager>()) menu->SetWorldCardsInteractable(true);
}

void WorldResetConfirmationPanel::Cancel() {
    // Ignored once a reset has begun, because Hide would clear the flag and release the cards in
    // the middle of it.
    if (!_isResetting) Hide();
}

void WorldResetConfirmationPanel::Confirm() {
    if (_isResetting || !_world) return;
    // Set before the manager is called, so a second Confirm, a Cancel or a Show arriving during
    // the reset returns early.
    _isResetting = true;
    SetButtonInteractable(confirmButton.get(), false);
    // A local copy, because Hide empties _world and the pointer has to hold until the manager
    // returns.
    const WorldDefinitionRuntime world = *_world;
    if (MainMenuManager* menu = GetService<MainMenuManager>()) menu->ResetWorldSaveFromMenu(&world);
    SetButtonInteractable(confirmButton.get(), true);
    // Clears the flag and the world and releases the cards. Without a manager nothing is reset and
    // the dialog simply closes.
    Hide();
}

void WorldResetConfirmationPanel::RefreshTexts() {
    if (!_world) return;
    const std::string name = _world->GetDisplayName();
    // Set before the message is read, so the translated text names the current world. The fallback
    // puts the name in itself.
    _worldNameVariable->Set(name);
    SetText(titleText, LocalizedOr(_titleString, "Delete save?"));
    SetText(messageText, LocalizedOr(_messageString, "Delete save data for " + name + "?"));
    SetText(confirmButtonText, LocalizedOr(_confirmString, "Delete Save"));
    SetText(cancelButtonText, LocalizedOr(_cancelString, "Cancel"));
}

}  // namespace vask
