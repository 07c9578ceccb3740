// A single-line text field. Tapping it selects it and starts editing (the phone's keyboard opens);
// typed characters pass its content type's rules and its character limit. onValueChanged follows
// every change, onEndEdit fires when editing stops (Return, Escape, or a tap elsewhere) and
// onSubmit on Return. Escape puts back the text from before the edit.
#pragma once

#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace vask {

class TextLabel;

class InputField : public Selectable, public IPointerClickHandler, public ITextInputHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin };

    // Shows the text; the placeholder shows while the text is empty.
    Ref<TextLabel> textComponent;
    Ref<Graphic> placeholder;
    bool readOnly = false;
    bool restoreOriginalTextOnEscape = true;

    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;
    UiEvent<const std::string&> onSubmit;

    const std::string& text() const { return _text; }
    // The text passes the content rules and limit, then shows.
    void SetText(const std::string& text) { Set(text, true); }
    void SetTextWithoutNotify(const std::string& text) { Set(text, false); }

    // Code points; 0 means no limit.
    int characterLimit() const { return _characterLimit; }
    void SetCharacterLimit(int limit);
    ContentType contentType() const { return _contentType; }
    void SetContentType(ContentType type);

    bool isFocused() const { return _focused; }
    void ActivateInputField();
    void DeactivateInputField();
    // In code points from the start.
    int caretPosition() const { return _caret; }
    void SetCaretPosition(int position);

    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    void OnTextInput(std::string_view utf8) override;
    void OnKey(UiKey key) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Set(const std::string& text, bool notify);
    bool Accepts(const std::u32string& current, int at, char32_t c) const;
    void Changed();
    void UpdateLabel();

    std::u32string _chars;
    std::string _text, _original;
    int _characterLimit = 0;
    ContentType _contentType = ContentType::Standard;
    int _caret = 0;
    bool _focused = false;
    bool _canceled = false;
};

// UTF-8 to code points and back (invalid bytes become U+FFFD).
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(const std::u32string& text);

}  // namespace vask
