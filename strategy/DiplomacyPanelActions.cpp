// The diplomacy panel's four action buttons, their hint line and the actions themselves.
#include "strategy/DiplomacyPanelController.h"

#include "campaign/GameManager.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "map/MapManager.h"
#include "map/TerritoryOverlayRenderer.h"
#include "strategy/DiplomacyService.h"

namespace vask {

using Relationships::OwnerType;

namespace {
// Linear interpolation, unlike a step with a maximum distance: t is the fraction of the way
// covered, and it is not clamped. A channel at 0.5 moved towards 1 with t = 0.18 gives 0.5 + 0.5 *
// 0.18 = 0.59. Alpha is blended as well.
Color MoveTowards(Color from, Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}
}  // namespace

std::string DiplomacyPanelController::FormatPeaceCost(int peacePrice) {
    return Substitute(L("Diplomacy_Action_PeaceCost", "Peace {peacePrice}"), {{"peacePrice", std::to_string(peacePrice)}});
}

// Takes the shortfall, not the full price. The extra "coins" value is unused by the English
// fallback but lets a translated entry write {coins} in place of a fixed currency word.
std::string DiplomacyPanelController::FormatNeedCoins(int64_t missingCoins) {
    return Substitute(L("Diplomacy_Hint_WarNeedCoins", "At war. Need {missingCoins} more COIN for peace."),
                      {{"missingCoins", std::to_string(missingCoins)}, {"coins", L("Resource_Coins", "COIN")}});
}

// Gives the hint for a computer faction; BuildActionTable handles the player's own faction and an
// empty selection before it gets here.
std::string DiplomacyPanelController::GetActionHint(DiplomacyRelationState relation, int peacePrice, int64_t coins,
                                                    bool alliancesEnabled) {
    switch (relation) {
        case DiplomacyRelationState::War: {
            // Widened to 64 bits before subtracting, to match the balance type. Price 100 with 30
            // coins leaves 70 missing and asks for 70 more; with exactly 100 coins nothing is
            // missing and the general war hint is shown, in step with the coins >= peacePrice test
            // that enables the peace button.
            int64_t missing = static_cast<int64_t>(peacePrice) - coins;
            if (missing > 0) return FormatNeedCoins(missing);
            return L("Diplomacy_Hint_War", "At war. Attack their settlements on the map or pay for peace.");
        }
        case DiplomacyRelationState::Peace:
            // The peace hint mentions proposing an alliance, so it is used only while alliances
            // are enabled; otherwise the neutral default text stands in.
            if (alliancesEnabled) return L("Diplomacy_Hint_Peace", "Peaceful faction. Declare war or propose an alliance.");
            return L("Diplomacy_Hint_Default", "Select a diplomatic action.");
        case DiplomacyRelationState::Alliance:
            return L("Diplomacy_Hint_Alliance", "Allied faction. You cannot attack allies.");
        case DiplomacyRelationState::Truce:
            return L("Diplomacy_Hint_Truce", "Truce is active. War is temporarily blocked.");
        default: return L("Diplomacy_Hint_Default", "Select a diplomatic action.");
    }
}

// Pure decision step: it turns the selection, relation, price and balance into texts, flags and
// colours without touching a widget or changing any state. RefreshActions gathers the inputs and
// ConfigureAction applies the result.
DiplomacyPanelController::ActionTable DiplomacyPanelController::BuildActionTable(SelectionKind kind,
                                                                                 DiplomacyRelationState relation,
                                                                                 int peacePrice, int64_t coins,
                                                                                 bool alliancesEnabled) {
    ActionTable table;
    // Without a computer faction there is nobody to act on, so the four buttons keep their plain
    // captions and get neither interaction nor a listener. For SelectionKind::None the hint stays
    // unset, which tells RefreshActions to leave the current hint text alone.
    if (kind != SelectionKind::Computer) {
        table.war = {L("Diplomacy_Action_DeclareWar", "Declare War"), false, false, ButtonDangerColor};
        table.peace = {L("Diplomacy_Action_MakePeace", "Make Peace"), false, false, ButtonPrimaryColor};
        table.alliance = {L("Diplomacy_Action_Alliance", "Alliance"), false, false, ButtonNeutralColor};
        table.breakAlliance = {L("Diplomacy_Action_Break", "Break"), false, false, ButtonNeutralColor};
        if (kind == SelectionKind::Player) table.hint = L("Diplomacy_Hint_PlayerFaction", "This is your faction.");
        return table;
    }
    bool atWar = relation == DiplomacyRelationState::War;
    bool atPeace = relation == DiplomacyRelationState::Peace;
    // War can be declared only from peace. During a truce none of the four buttons is usable: war,
    // peace and alliance each need another relation, and so does breaking an alliance.
    table.war = {atWar ? L("Diplomacy_Action_AtWar", "At War") : L("Diplomacy_Action_DeclareWar", "Declare War"), atPeace,
                 true, ButtonDangerColor};
    table.peace = {FormatPeaceCost(peacePrice), atWar && coins >= peacePrice, true, ButtonPrimaryColor};
    table.alliance = {L("Diplomacy_Action_Alliance", "Alliance"), atPeace && alliancesEnabled, alliancesEnabled,
                      ButtonNeutralColor};
    table.breakAlliance = {L("Diplomacy_Action_Break", "Break"), relation == DiplomacyRelationState::Alliance, true,
                           ButtonNeutralColor};
    table.hint = GetActionHint(relation, peacePrice, coins, alliancesEnabled);
    return table;
}

// Starts from the button's current block so that settings not assigned here survive. The tints are
// derived from the base colour passed in, not from the previous tints, so repeated refreshes don't
// make the button drift lighter or darker.
ColorBlock DiplomacyPanelController::DeriveButtonColors(Color normal, const ColorBlock& current) {
    ColorBlock colors = current;
    colors.normalColor = normal;
    colors.highlightedColor = MoveTowards(normal, {1, 1, 1, 1}, 0.18f);
    colors.selectedColor = colors.highlightedColor;
    colors.pressedColor = MoveTowards(normal, {0, 0, 0, 1}, 0.12f);
    colors.disabledColor = {normal.r, normal.g, normal.b, 0.45f};
    return colors;
}

void DiplomacyPanelController::ConfigureAction(Button* button, TextLabel* label, Image* image,
                                               const ActionButtonSpec& spec, std::function<void()> action) {
    // Without a button nothing is applied, not even to the label or image. With a button, either
    // of those may be null.
    if (!button) return;
    if (label) {
        label->SetText(spec.text);
        label->color.a = spec.interactable ? 1.0f : DisabledAlpha;
    }
    // Each refresh binds a new closure. Clearing the old ones first keeps a click from running the
    // action several times, or with the price of an earlier refresh.
    button->onClick.RemoveAllListeners();
    if (spec.hasAction && action) button->onClick.AddListener(std::move(action));
    button->SetInteractable(spec.interactable);
    if (image) image->color = spec.interactable ? spec.color : ButtonDisabledColor;
    button->SetColors(DeriveButtonColors(spec.color, button->colors()));
}

// Can be called alone when only the balance has changed, or as the last step of RefreshPanel. It
// reads relation, price and coins anew each time and caches none of them in the panel.
void DiplomacyPanelController::RefreshActions() {
    OwnerType f = _selectedFaction;
    SelectionKind kind = f == OwnerType::None     ? SelectionKind::None
                         : f == OwnerType::Player ? SelectionKind::Player
                                                  : SelectionKind::Computer;
    DiplomacyRelationState relation = DiplomacyRelationState::Peace;
    int price = 0;
    int64_t coins = 0;
    // Diplomacy is queried only for a computer faction; for the other kinds the defaults are
    // passed on but BuildActionTable ignores them. If no game manager is found, coins stay 0, so a
    // positive peace price leaves the peace button disabled.
    if (kind == SelectionKind::Computer) {
        relation = DiplomacyService::GetRelation(OwnerType::Player, f);
        price = DiplomacyService::GetPeacePrice(OwnerType::Player, f);
        if (GameManager* gm = ResolveGameManager()) coins = gm->GetResourceBalance("COIN", 0);
    }
    ActionTable table = BuildActionTable(kind, relation, price, coins, DiplomacyService::AlliancesEnabled());
    // Each action works on the faction selected at its click; peace pays this refresh's price.
    ConfigureAction(attackButton.get(), attackButtonLabel.get(), attackButtonImage.get(), table.war,
                    [this] { ExecuteDeclareWar(_selectedFaction); });
    ConfigureAction(peaceButton.get(), peaceButtonLabel.get(), peaceButtonImage.get(), table.peace,
                    [this, price] { ExecuteMakePeace(_selectedFaction, price); });
    ConfigureAction(allianceButton.get(), allianceButtonLabel.get(), allianceButtonImage.get(), table.alliance,
                    [this] { ExecuteAlliance(_selectedFaction); });
    ConfigureAction(breakAllianceButton.get(), breakAllianceButtonLabel.get(), breakAllianceButtonImage.get(),
                    table.breakAlliance, [this] { ExecuteBreakAlliance(_selectedFaction); });
    if (table.hint && actionHintText) actionHintText->SetText(*table.hint);
}

// A refused declaration changes nothing on screen: the map and panel are redrawn only when the
// service reports success.
void DiplomacyPanelController::ExecuteDeclareWar(OwnerType faction) {
    if (DiplomacyService::DeclareWar(OwnerType::Player, faction, "Player diplomacy panel")) AfterDiplomacyAction();
}

void DiplomacyPanelController::ExecuteMakePeace(OwnerType faction, int price) {
    GameManager* gm = ResolveGameManager();
    if (!gm) return;
    // The relation and balance are checked again at the click, because either may have changed
    // since the button was drawn. With a price of 100 and 80 coins left, the denied event is
    // raised and no coins are taken.
    if (DiplomacyService::GetRelation(OwnerType::Player, faction) == DiplomacyRelationState::War) {
        int64_t balance = gm->GetResourceBalance("COIN", 0);
        if (balance >= price) {
            gm->SetResourceBalance("COIN", balance - price, false);
            if (DiplomacyService::MakePeace(OwnerType::Player, faction)) AfterDiplomacyAction();
            return;
        }
        EventBusService::OnPurchaseDenied.Raise("COIN");
    }
    // Reached when the war is already over or the coins don't suffice, so the buttons and hint are
    // brought back in line with the current state.
    RefreshActions();
}

void DiplomacyPanelController::ExecuteAlliance(OwnerType faction) {
    if (DiplomacyService::CreateAlliance(OwnerType::Player, faction)) AfterDiplomacyAction();
}

void DiplomacyPanelController::ExecuteBreakAlliance(OwnerType faction) {
    if (DiplomacyService::BreakAlliance(OwnerType::Player, faction)) AfterDiplomacyAction();
}

// Common ending of the successful actions. The map is updated if there is one, then the panel is
// rebuilt because the relation appears in its rows, details and buttons, and finally the selected
// faction is focused again.
void DiplomacyPanelController::AfterDiplomacyAction() {
    if (MapManager* map = SingletonService::TryGet<MapManager>()) {
        map->RefreshAllSettlementVisuals();
        if (TerritoryOverlayRenderer* overlay = map->TerritoryOverlay()) overlay->QueueRebuild();
    }
    RefreshPanel();
    FocusSelectedFaction();
}

}  // namespace vask
