// Opening a panel from the command line.
#include "app/PanelOpener.h"

#include "core/WorldSwitchStatus.h"
#include "engine/platform/Log.h"
#include "engine/ui/Button.h"
#include "strategy/DiplomacyPanelController.h"

namespace vask {

using Relationships::OwnerType;

// Splits the text at its first colon: "diplomacy:Sands" gives the panel "diplomacy" and the
// faction Sands, while plain "diplomacy" leaves the faction unset.
std::optional<OpenRequest> ParseOpenRequest(const std::string& text, std::string& error) {
    OpenRequest request;
    size_t colon = text.find(':');
    request.panel = text.substr(0, colon);
    if (request.panel != "diplomacy") {
        error = "--open knows the panel diplomacy, not \"" + request.panel + "\"";
        return std::nullopt;
    }
    if (colon == std::string::npos) return request;
    std::string name = text.substr(colon + 1);
    // The name must match exactly, case included. None is passed over, so "diplomacy:None" ends in
    // the error below.
    for (OwnerType o : Relationships::AllOwnerTypes)
        if (o != OwnerType::None && Relationships::OwnerTypeName(o) == name) request.faction = o;
    if (!request.faction) {
        error = "--open diplomacy:FACTION needs Player, Centerals, Leftens, Rightins, Sands or Tundras, not \"" + name + "\"";
        return std::nullopt;
    }
    return request;
}

void PanelOpener::BeginFrame() {
    if (_done) return;
    if (TryOpen()) {
        _done = _opened = true;
        Log::Info("App: --open {}{}{} opened", _request.panel, _request.faction ? ":" : "",
                  _request.faction ? Relationships::OwnerTypeName(*_request.faction) : "");
        return;
    }
    // Only failed tries are counted. At 60 frames a second, the rate of a headless run, 1800 of
    // them are 30 seconds.
    if (++_frames >= GiveUpAfterFrames) {
        Log::Warning("App: --open {}: the panel could not be opened", _request.panel);
        _done = true;
    }
}

// False makes BeginFrame try again on the next frame, so the conditions that take time to come
// true are tested before anything is pressed.
bool PanelOpener::TryOpen() {
    if (!WorldSwitchStatus::HasLoadedWorld() || WorldSwitchStatus::IsSwitching()) return false;
    DiplomacyPanelController* panel = DiplomacyPanelController::Current();
    if (!panel || !panel->entryButton || !panel->entryButton->IsInteractable()) return false;
    // A tap reaches only an interactable button; the entry button turns so within a quarter second.
    panel->entryButton->onClick.Invoke();
    // When the press has not opened the panel, false lets the next frame press the entry button
    // again. The rows are looked at only once the panel is open.
    if (!DiplomacyPanelController::IsCurrentOpen()) return false;
    if (_request.faction) {
        for (const auto& row : panel->RowViews())
            if (row.Faction == *_request.faction && row.Button) {
                row.Button->onClick.Invoke();
                return true;
            }
        Log::Warning("App: --open diplomacy: no row for {}", Relationships::OwnerTypeName(*_request.faction));
    }
    return true;
}

}  // namespace vask
