// The planning HUD as the battle scene sets it up: the class cards along the top left, the bottom
// panel with the counters and the three placement toggles, and Play at the bottom right; the
// battlefield's tap and swipe input beside it.
#pragma once

namespace vask {

class BattleManager;
class BattlePlanningUIBinder;
class BattlePlanningMapDeployInput;
class Component;
class RectTransform;
class TextLabel;

struct BattlePlanningHud {
    BattlePlanningUIBinder* hud = nullptr;
    BattlePlanningMapDeployInput* input = nullptr;
};

// Builds both under the canvas rectangle and wires them to the controller (its HUD and toggles).
BattlePlanningHud BuildBattlePlanningHud(BattleManager* battleManager, RectTransform* canvas);

// Binds the text of a button or toggle (its child label, "Text" or "Label") to a "Main UI" entry, so
// that it follows the selected language; the label, or null when the control has none.
TextLabel* LocalizeControlLabel(Component* control, const char* key);

}  // namespace vask
