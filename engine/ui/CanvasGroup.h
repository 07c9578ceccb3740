// Groups a UI subtree for fading and input: alpha multiplies every graphic below, interactable
// switches every control below, blocksRaycasts lets pointer hits through when false. Groups nest:
// a group takes its parents' settings into account unless ignoreParentGroups is set.
#pragma once

#include <cstdint>

#include "engine/scene/Component.h"

namespace vask {

class CanvasGroup : public Component {
public:
    float alpha() const { return _alpha; }
    void SetAlpha(float a);
    bool interactable() const { return _interactable; }
    void SetInteractable(bool on);
    bool blocksRaycasts() const { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool on);
    bool ignoreParentGroups() const { return _ignoreParentGroups; }
    void SetIgnoreParentGroups(bool on);

    // The combined settings of every group at or above the object.
    static float EffectiveAlpha(const GameObject* go);
    static bool AllowsInteraction(const GameObject* go);
    static bool BlocksRaycasts(const GameObject* go);
    // Changes whenever any group's interactable state may have changed (controls re-check then).
    static uint64_t version() { return _version; }

    void Awake() override;
    void OnEnable() override { ++_version; }
    void OnDisable() override { ++_version; }
    void OnDestroy() override;

private:
    float _alpha = 1;
    bool _interactable = true, _blocksRaycasts = true, _ignoreParentGroups = false;
    static inline uint64_t _version = 1;
};

}  // namespace vask
