// A drop-down list: shows the chosen option's text (and image); a tap opens the list of options over
// everything else on its canvas, a tap on an option picks it (onValueChanged) and closes the list,
// and a tap anywhere outside closes it unchanged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace vask {

class TextLabel;

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    Ref<TextLabel> captionText;
    Ref<Image> captionImage;
    UiEvent<int> onValueChanged;

    // The look of the opened list (canvas units).
    float itemHeight = 56;
    float itemFontSize = 30;
    Color listColor{0.12f, 0.14f, 0.16f, 0.96f};
    Color itemColor{0.2f, 0.22f, 0.25f, 1};
    Color selectedItemColor{0.32f, 0.45f, 0.6f, 1};
    Color itemTextColor{1, 1, 1, 1};

    const std::vector<OptionData>& options() const { return _options; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    int value() const { return _value; }
    void SetValue(int index) { Set(index, true); }
    void SetValueWithoutNotify(int index) { Set(index, false); }
    // Writes the chosen option into the caption.
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(_list); }
    // The opened list's option buttons, in option order (empty while closed).
    const std::vector<Ref<GameObject>>& items() const { return _items; }

    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(int index, bool notify);
    std::vector<OptionData> _options;
    int _value = 0;
    Ref<GameObject> _list, _blocker;
    std::vector<Ref<GameObject>> _items;
};

}  // namespace vask
