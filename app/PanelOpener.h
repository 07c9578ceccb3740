// --open PANEL: once the world has loaded, opens a panel the way a player's tap would, for
// screenshots and hand checks. "diplomacy" presses the map's entry button; "diplomacy:FACTION" then
// presses that faction's row (its member name: Player, Centerals, Leftens, Rightins, Sands, Tundras).
#pragma once

#include <optional>
#include <string>

#include "campaign/OwnerType.h"
#include "engine/scene/Engine.h"

namespace vask {

struct OpenRequest {
    std::string panel;  // "diplomacy"
    std::optional<Relationships::OwnerType> faction;
};

// Nullopt with a message in error for an unknown panel or faction.
std::optional<OpenRequest> ParseOpenRequest(const std::string& text, std::string& error);

// Tries before each frame until the panel could be opened (logged "App: --open ... opened"); gives
// up with a warning after a while.
class PanelOpener : public EngineSystem {
public:
    static constexpr int GiveUpAfterFrames = 1800;

    explicit PanelOpener(OpenRequest request) : _request(std::move(request)) {}
    ~PanelOpener() override { Engine::RemoveSystem(this); }
    PanelOpener(const PanelOpener&) = delete;
    PanelOpener& operator=(const PanelOpener&) = delete;
    void BeginFrame() override;
    bool done() const { return _done; }
    bool opened() const { return _opened; }

private:
    bool TryOpen();
    OpenRequest _request;
    int _frames = 0;
    bool _done = false, _opened = false;
};

}  // namespace vask
