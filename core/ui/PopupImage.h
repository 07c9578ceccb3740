// The sliding panel behind every popup of the game (settlement panel, battle panels, market, world
// completion, main menu dialogs). It slides in from one screen edge to its centre offset and out
// again. A Main popup also counts as an open menu of the campaign manager and dims the screen
// behind it through the manager's screen lock; the bus event OnForcedUI shows or hides every
// popup of one type at once.
#pragma once

#include <vector>

#include "core/ui/PopupType.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace vask {

class IPopupOverlayHost;
class RectTransform;

// The edge through which a popup leaves.
enum class Direction : int { Up = 0, Down = 1, Left = 2, Right = 3 };

class PopupImage : public Component {
public:
    // Alpha of the screen lock while a Main popup is open.
    static constexpr float LockAlpha = 0.5f;

    float popupTime = 0.2f;  // seconds per slide
    // Ignores OnForcedUI and the forced operations; HideAll skips it unless told otherwise.
    bool overrideForce = false;
    bool isInitiallyHidden = true;
    PopupType popupType = PopupType::Main;
    Direction direction = Direction::Down;
    Vector2 centerOffset{0, 0};     // anchored position when shown
    float extraHiddenOffset = 0;    // extra distance beyond the edge when hidden

    Ref<RectTransform> popupRectTransform;  // the own rectangle, found when needed
    Sequence tween;                         // the running slide (with the lock fade)

    bool IsShown() const { return _isShown; }
    // This popup holds one count in the campaign manager's open-menu count.
    bool overlayCounted() const { return _overlayCounted; }

    void ShowPopup();
    // Slides out; forced slides take no time.
    void HidePopup(bool forced);
    // The same, unless overrideForce is set (for buttons).
    void ForceShowPopup();
    void ForceHidePopup(bool isInstant);
    void ForceHidePopupInternal(bool isInstant, bool ignoreOverride);
    // Hides every live popup without overrideForce (every one with ignoreOverride).
    static void HideAll(bool instant, bool ignoreOverride);
    // The OnForcedUI handler.
    void HandleForcedUI(PopupType forcedPopupType, bool hide);

    Vector2 GetShownPosition() const { return centerOffset; }
    Vector2 GetHiddenPosition();
    void SetHiddenInstant();
    // Authoring aids: take the current place as the shown one; toggle between the two places.
    void GetCurrentPosition();
    void EditorPopup();

    // Every live popup, in creation order.
    static const std::vector<PopupImage*>& ActivePopups() { return _activePopups; }
    // Whether this popup is sliding in or out now.
    bool IsSliding() const;
    // Whether any popup in the scene is sliding in or out.
    static bool IsAnySliding();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    RectTransform* Rect();
    RectTransform* ParentRect();
    // The campaign manager's overlay hook; none before the registry exists.
    static IPopupOverlayHost* FindCampaignManager();

    bool _isShown = false;
    bool _overlayCounted = false;
    bool _listed = false;
    bool _subscribed = false;

    static inline std::vector<PopupImage*> _activePopups;
};

}  // namespace vask
