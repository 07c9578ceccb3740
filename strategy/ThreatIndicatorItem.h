// One threat indicator of the map HUD: a tinted disc with the threat's icon and a badge (the army's
// soldiers or the siege's days left), pulsing gently while it is shown. A tap hands the threat back
// to the panel that made it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"

namespace vask {

class Button;
class CanvasGroup;
class GameObject;
class Image;
class RectTransform;
class Sprite;
class TextLabel;
class Transform;

enum class ThreatIndicatorKind : int { Campaign = 0, Siege = 1 };
// The member name, as keys, object names and messages spell it.
constexpr std::string_view ThreatIndicatorKindName(ThreatIndicatorKind kind) {
    return kind == ThreatIndicatorKind::Siege ? "Siege" : "Campaign";
}

class ThreatIndicatorItem : public Component {
public:
    using ClickCallback = std::function<void(const std::string& threatId, ThreatIndicatorKind kind)>;

    // --- Template parts: the first four are looked up on the item's own object when unset ---
    Ref<RectTransform> rectTransform;
    Ref<CanvasGroup> canvasGroup;
    Ref<Button> button;
    Ref<Image> backgroundImage;
    Ref<Image> iconImage;             // optional
    Ref<Image> badgeBackgroundImage;  // optional
    Ref<TextLabel> badgeText;         // optional

    float pulseScale = 1.08f;
    float pulseMinAlpha = 0.78f;
    float pulseDuration = 0.65f;  // seconds, one way

    const std::string& ThreatId() const { return _threatId; }
    ThreatIndicatorKind Kind() const { return _kind; }
    Vector3 BaseScale() const { return _baseScale; }
    bool IsPulsing() const { return _pulseSequence.IsActive(); }

    // The threat, its look and the tap callback; the icon image shows only with a picture and the
    // badge background only with a badge text.
    void Configure(const std::string& threatId, ThreatIndicatorKind kind, std::shared_ptr<Sprite> icon, Color color,
                   const std::string& badge, ClickCallback clicked);
    // Does nothing without a layout rectangle.
    void SetAnchoredPosition(Vector2 position);
    // Activates or deactivates the object only when that changes its state.
    void SetVisible(bool visible);
    // The button's listener: the callback with the threat, when there is a threat and a callback.
    void HandleClick();

    void Awake() override;
    void OnEnable() override { StartPulse(); }
    void OnDisable() override { StopPulse(); }
    void OnDestroy() override;

private:
    void EnsureReferences();
    void StartPulse();
    void StopPulse();

    std::string _threatId;
    ThreatIndicatorKind _kind = ThreatIndicatorKind::Campaign;
    ClickCallback _clicked;
    Sequence _pulseSequence;
    Vector3 _baseScale{1, 1, 1};
    bool _listening = false;
};

// The item template of the map HUD: a 128-unit tinted disc with its button and group alpha, the
// icon "Icon" and the badge "Badge" with its label "Text" at the upper right.
GameObject* BuildThreatIndicatorItemTemplate(Transform* parent);

}  // namespace vask
