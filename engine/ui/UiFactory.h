// Builders for the standard controls, for scene builders and tests: each makes the objects a
// control needs (background, fill, handle, label, ...) with sensible defaults and returns the control.
// They draw with the installed UiSkin (sliced sprites), or flat colours without one.
//
//   Canvas* canvas = UiFactory::CreateCanvas("HUD");
//   UiFactory::CreateEventSystem();
//   Button* play = UiFactory::CreateButton("Play", canvas->rectTransform(), "Play", {240, 80});
//   play->rectTransform()->SetAnchoredPosition({0, -200});
#pragma once

#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace vask {

class Button;
class Canvas;
class Dropdown;
class EventSystem;
class Image;
class InputField;
class RectTransform;
class Slider;
class TextLabel;
class Toggle;

class UiFactory {
public:
    // A root screen canvas scaled from the reference resolution.
    static Canvas* CreateCanvas(const std::string& name = "Canvas", Vector2 referenceResolution = {1920, 1080},
                                int sortingOrder = 0);
    static EventSystem* CreateEventSystem(const std::string& name = "EventSystem");
    // An empty rectangle centred in its parent.
    static RectTransform* CreateRect(const std::string& name, RectTransform* parent, Vector2 size = {100, 100},
                                     Vector2 anchoredPosition = {0, 0});
    static Image* CreateImage(const std::string& name, RectTransform* parent, Vector2 size = {100, 100},
                              Color color = Color::White());
    // A sliced panel of the skin; a popup panel has the heavier popup frame.
    static Image* CreatePanel(const std::string& name, RectTransform* parent, Vector2 size = {600, 400});
    static Image* CreatePopupPanel(const std::string& name, RectTransform* parent, Vector2 size = {900, 600});
    // A small round badge (a count over a button) with its label child "Text".
    static Image* CreateBadge(const std::string& name, RectTransform* parent, const std::string& label,
                              Vector2 size = {48, 48});
    static TextLabel* CreateText(const std::string& name, RectTransform* parent, const std::string& text,
                                 float fontSize = 32, Vector2 size = {300, 60});
    // A button with a background image and a centred label child named "Text".
    static Button* CreateButton(const std::string& name, RectTransform* parent, const std::string& label,
                                Vector2 size = {240, 80});
    // A horizontal slider: "Background", "Fill Area/Fill" and "Handle Slide Area/Handle".
    static Slider* CreateSlider(const std::string& name, RectTransform* parent, Vector2 size = {400, 40});
    // A box with a check mark and a label to its right.
    static Toggle* CreateToggle(const std::string& name, RectTransform* parent, const std::string& label,
                                Vector2 size = {300, 60});
    static InputField* CreateInputField(const std::string& name, RectTransform* parent, const std::string& placeholder,
                                        Vector2 size = {400, 70});
    static Dropdown* CreateDropdown(const std::string& name, RectTransform* parent,
                                    const std::vector<std::string>& options, Vector2 size = {400, 70});
};

}  // namespace vask
