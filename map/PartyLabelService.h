// The labels over the party, the squads and the armies on the map, registered in the service
// registry. Holds no labels yet: clearing and showing change nothing on screen.
#pragma once

#include "core/IService.h"
#include "engine/scene/Component.h"

namespace vask {

class PartyLabelService : public Component, public IService {
public:
    void Awake() override;
    void OnDestroy() override;
    // Removes every label but the party's (the map's world teardown).
    virtual void ClearNonPlayerLabels() {}
    virtual void SetLabelsVisible(bool visible) { _visible = visible; }
    bool labelsVisible() const { return _visible; }

private:
    bool _visible = true;
};

}  // namespace vask
