// Types a text into a label one chunk at a time, with a text click per chunk, and says when the
// whole text is shown. A chunk is a word with the blanks after it (or a leading run of blanks), so
// the chunks put together give the text exactly. Typing runs on the game's scaled time and stops,
// leaving what is shown, when the component is disabled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiEvent.h"

namespace vask {

class TextLabel;

class WordByWordText : public Component {
public:
    // --- Scene settings ---
    // The label written to; the label on this object when not set.
    Ref<TextLabel> targetText;
    // The text being typed or last typed (typed when started, with playOnStart).
    std::string fullText;
    float wordDelay = 0.2f;  // seconds between two chunks
    bool playOnStart = true;
    // Called when typing ends (with the last chunk, or by CompleteInstantly).
    UiEvent<> onFinished;

    // Types newText from the start. A wordDelayOverride of 0 or more becomes wordDelay for this
    // and every later typing; a negative one keeps it.
    void Play(std::string_view newText, float wordDelayOverride);
    void Play();
    // Stops typing, shows fullText whole and calls onFinished.
    void CompleteInstantly();
    void SetPlayOnStart(bool value) { playOnStart = value; }

    // The chunks of input: every match, in order, of "\S+\s*|\s+".
    static std::vector<std::string> Tokenize(std::string_view input);

    bool isTyping() const { return _sequence.IsActive(); }

    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    void StopTyping();
    void ShowTypedUpTo(size_t end);

    Sequence _sequence;
    std::string _typing;  // the text the running sequence types, by prefix
};

}  // namespace vask
