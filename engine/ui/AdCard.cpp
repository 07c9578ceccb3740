// The advertisement card.
#include "engine/ui/AdCard.h"

#include <cmath>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSkin.h"

namespace vask {

// Builds the card from factory widgets, counts it down and reports once how it ended. Show hands
// the labels and button to a component on the canvas object, then records it as the current card.
// Update lowers the remaining time and lets ShowRemaining refresh the texts. Close and OnDestroy
// are the two ways out and share _closed, so whichever comes first delivers the result.
AdCard* AdCard::Show(std::function<void(bool)> onClosed) {
    const UiSkin& skin = UiSkin::Current();
    Canvas* canvas = UiFactory::CreateCanvas("AdCard", {1920, 1080}, SortingOrder);
    RectTransform* root = canvas->rectTransform();
    // The backdrop is a raycast target over the whole screen: no tap reaches the game below.
    Image* backdrop = UiFactory::CreateImage("Backdrop", root, {100, 100}, skin.panelColor * Color(0.6f, 0.6f, 0.6f, 1));
    backdrop->rectTransform()->StretchToParent();
    Image* frame = UiFactory::CreatePopupPanel("Frame", root, {1100, 620});
    RectTransform* body = frame->rectTransform();
    TextLabel* title = UiFactory::CreateText("Title", body, "Advertisement", 84, {1000, 120});
    title->rectTransform()->SetAnchoredPosition({0, 170});
    title->color = skin.accentColor;
    TextLabel* countdown = UiFactory::CreateText("Countdown", body, "", 150, {600, 200});
    countdown->rectTransform()->SetAnchoredPosition({0, -10});
    TextLabel* hint = UiFactory::CreateText("Hint", body, "", 36, {1000, 60});
    hint->rectTransform()->SetAnchoredPosition({0, -200});
    Button* close = UiFactory::CreateButton("Close", root, "Skip", {260, 96});
    RectTransform* closeRect = close->GetComponent<RectTransform>();
    // Parented to root, not the frame, so these anchors pin it to the screen's corner.
    closeRect->SetAnchors({1, 1}, {1, 1});
    closeRect->SetAnchoredPosition({-170, -88});

    AdCard* card = canvas->gameObject()->AddComponent<AdCard>();
    card->_onClosed = std::move(onClosed);
    card->_countdown = countdown;
    card->_hint = hint;
    card->_close = close;
    if (Transform* label = close->gameObject()->transform().Find("Text"))
        card->_closeLabel = label->gameObject()->GetComponent<TextLabel>();
    close->onClick.AddListener([card] { card->Close(); });
    // Needs the labels assigned above; _shownSeconds starts at -1, so this first call always
    // writes them.
    card->ShowRemaining();
    _current = card;
    return card;
}

void AdCard::Update() {
    if (_remaining <= 0) return;
    _remaining -= Time::unscaledDeltaTime();
    ShowRemaining();
}

void AdCard::ShowRemaining() {
    // Rounds up: 4.2 seconds left shows 5, and 0 appears only once the time is used up.
    int seconds = _remaining > 0 ? static_cast<int>(std::ceil(_remaining)) : 0;
    // Update calls this every frame, but the texts change only when the whole second does.
    if (seconds == _shownSeconds) return;
    _shownSeconds = seconds;
    if (TextLabel* c = _countdown.get()) c->SetText(seconds > 0 ? std::to_string(seconds) : "");
    if (TextLabel* h = _hint.get()) h->SetText(seconds > 0 ? "Watch to the end to earn the reward" : "Thanks for watching");
    if (seconds == 0)
        if (TextLabel* l = _closeLabel.get()) l->SetText("Close");
}

void AdCard::Close() {
    if (_closed) return;
    _closed = true;
    bool watched = countdownEnded();
    // Taken out before Destroy, so the call below uses no member of the card.
    auto onClosed = std::move(_onClosed);
    // Cleared before the callback runs, so a card shown from there stays current.
    if (_current.get() == this) _current = nullptr;
    Object::Destroy(gameObject());
    if (onClosed) onClosed(watched);
}

void AdCard::OnDestroy() {
    if (_current.get() == this) _current = nullptr;
    // A card that goes with its scene was closed early: whoever showed it must not wait for ever.
    if (_closed) return;
    _closed = true;
    // Passes false even if the countdown had ended, since the button was never used.
    if (auto onClosed = std::move(_onClosed)) onClosed(false);
}

}  // namespace vask
