// The full-screen advertisement card of the desktop's ad stand-in, in the current UI skin: the title
// "Advertisement", a countdown of CountdownSeconds (on unscaled time, so it runs while the game is
// paused), then a close button. The button reads "Skip" during the countdown and "Close" after it;
// onClosed learns which. The card lies over every other canvas and takes every tap; it grants
// nothing itself.
#pragma once

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Button;
class TextLabel;

class AdCard : public Component {
public:
    static constexpr float CountdownSeconds = 5;
    static constexpr int SortingOrder = 30000;  // over every canvas of the game

    // Builds and shows a card. onClosed (may be empty) runs once, when the player closes it, with
    // whether the countdown had ended; a card destroyed any other way counts as closed early.
    static AdCard* Show(std::function<void(bool watchedToEnd)> onClosed);
    // The card on screen, if any.
    static AdCard* Current() { return _current.get(); }

    float remainingSeconds() const { return _remaining; }
    bool countdownEnded() const { return _remaining <= 0; }
    Button* closeButton() const { return _close.get(); }
    // What the close button does.
    void Close();

    void Update() override;
    void OnDestroy() override;

private:
    void ShowRemaining();

    std::function<void(bool)> _onClosed;
    float _remaining = CountdownSeconds;
    int _shownSeconds = -1;
    bool _closed = false;
    Ref<TextLabel> _countdown, _hint;
    Ref<TextLabel> _closeLabel;
    Ref<Button> _close;
    static inline Ref<AdCard> _current;
};

}  // namespace vask
