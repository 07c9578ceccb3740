// Text fields: editing, validation and the end-of-edit events.
#include "engine/ui/InputField.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"

namespace vask {

// Keeps one line of text in two matching forms, code points in _chars for editing and UTF-8 in
// _text for callers and listeners. Input is decoded, filtered by Accepts and the character limit,
// stored, encoded again, shown by UpdateLabel and then announced through onValueChanged. Set
// replaces the whole text, while OnTextInput and OnKey edit at _caret, an index into _chars.
// ActivateInputField saves the text an Escape can restore, and the path out of editing is
// DeactivateInputField, which raises onEndEdit.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the sequence length: 110 means 2 bytes, 1110 means
        // 3, 11110 means 4. A stray continuation byte gives 0.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For E2 82 AC it leaves 2, and the loop
        // builds 0x82 and then 0x20AC.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a bad continuation byte only the lead is skipped, so the next byte is read afresh:
        // C3 41 becomes U+FFFD followed by 'A'.
        i += ok ? n : 1;
    }
    return out;
}

// Picks the length from the code point's size and fills the bytes from the top bits down. For
// example, 0xE9 takes the second branch and becomes C3 A9.
std::string EncodeUtf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Letters of any script count for names; ASCII symbols and digits do not.
bool IsLetter(char32_t c) { return IsAsciiLetter(c) || c >= 0xC0; }
// Changes ASCII letters only; 'é' comes back as it is.
char32_t ToUpper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
}  // namespace

// Judges one character as if inserted before index at, without changing anything. Callers check
// the character limit and do the insertion.
bool InputField::Accepts(const std::u32string& cur, int at, char32_t c) const {
    if (c < 0x20 || c == 0x7F) return false;  // control characters, newlines included: one line only
    switch (_contentType) {
        case ContentType::Standard:
        case ContentType::Password: return true;
        case ContentType::Pin: return IsDigit(c);
        case ContentType::IntegerNumber:
            // A digit may not go in front of the sign: with "-5", typing 3 at position 0 would
            // give "3-5".
            if (IsDigit(c)) return !(at == 0 && !cur.empty() && cur[0] == '-');
            return c == '-' && at == 0 && cur.find(U'-') == std::u32string::npos;
        case ContentType::DecimalNumber:
            if (IsDigit(c)) return !(at == 0 && !cur.empty() && cur[0] == '-');
            // One point at most, and not before the sign. A lone "-" or "." passes, since text is
            // judged while half typed, so listeners can receive text that is not yet a number.
            if (c == '.') return cur.find(U'.') == std::u32string::npos && !(at == 0 && !cur.empty() && cur[0] == '-');
            return c == '-' && at == 0 && cur.find(U'-') == std::u32string::npos;
        case ContentType::Alphanumeric: return IsDigit(c) || IsAsciiLetter(c);
        case ContentType::Name:
            if (IsLetter(c)) return true;
            // The at > 0 test must come first, because it keeps at - 1 from indexing before the
            // text.
            if (c == ' ' || c == '\'') return at > 0 && cur[static_cast<size_t>(at - 1)] != ' ' && cur[static_cast<size_t>(at - 1)] != '\'';
            return false;
        case ContentType::EmailAddress: {
            if (IsDigit(c) || IsAsciiLetter(c)) return true;
            if (c == '@') return cur.find(U'@') == std::u32string::npos;
            static const std::u32string allowed = U"!#$%&'*+-/=?^_`{|}~.";
            return allowed.find(c) != std::u32string::npos;
        }
    }
    return false;
}

// Filters the text as if typed from the start, dropping refused characters and keeping the rest:
// "12a3" in an integer field becomes "123".
void InputField::Set(const std::string& text, bool notify) {
    // Decoding into a local copy matters because callers pass _text or _original itself, and _text
    // is overwritten below.
    std::u32string in = DecodeUtf8(text), out;
    for (char32_t c : in) {
        // The limit counts accepted characters: a Pin field limited to 3 turns "a1b2c3" into
        // "123".
        if (_characterLimit > 0 && static_cast<int>(out.size()) >= _characterLimit) break;
        if (_contentType == ContentType::Standard || _contentType == ContentType::Password) {
            if (c >= 0x20 && c != 0x7F) out.push_back(c);
        } else if (Accepts(out, static_cast<int>(out.size()), c)) {
            // Names get a capital at the start and after a space, but not after an apostrophe:
            // "anna o'neil" becomes "Anna O'neil".
            out.push_back(_contentType == ContentType::Name && (out.empty() || out.back() == ' ') ? ToUpper(c) : c);
        }
    }
    std::string encoded = EncodeUtf8(out);
    if (encoded == _text) {
        // The label is refreshed even for equal text, since a new content type may switch masking
        // on or off.
        UpdateLabel();
        return;
    }
    _chars = std::move(out);
    _text = std::move(encoded);
    _caret = std::min(_caret, static_cast<int>(_chars.size()));
    if (!_focused) _caret = static_cast<int>(_chars.size());
    UpdateLabel();
    if (notify) onValueChanged.Invoke(_text);
}

void InputField::SetCharacterLimit(int limit) {
    _characterLimit = limit < 0 ? 0 : limit;
    // Running the present text through Set cuts what no longer fits: a limit of 3 turns "hello"
    // into "hel" and notifies.
    Set(_text, true);
}

void InputField::SetContentType(ContentType type) {
    _contentType = type;
    Set(_text, true);
}

void InputField::SetCaretPosition(int position) {
    // The upper bound is the length itself, the place after the last character: 0 to 3 for "abc".
    _caret = std::clamp(position, 0, static_cast<int>(_chars.size()));
}

// Call it after both _chars and _caret are updated, because listeners run from here and may read
// either.
void InputField::Changed() {
    _text = EncodeUtf8(_chars);
    UpdateLabel();
    onValueChanged.Invoke(_text);
}

void InputField::UpdateLabel() {
    if (TextLabel* label = textComponent.get()) {
        // One star stands for each code point, so a two-byte 'é' still shows as one.
        if (_contentType == ContentType::Password || _contentType == ContentType::Pin)
            label->SetText(std::string(_chars.size(), '*'));
        else
            label->SetText(_text);
    }
    if (Graphic* p = placeholder.get()) p->SetEnabled(_chars.empty());
}

void InputField::ActivateInputField() {
    // A tap can arrive both as a selection and as a click. The second call must stop here, or it
    // would overwrite _original.
    if (_focused || !IsInteractable()) return;
    _focused = true;
    _canceled = false;
    _original = _text;
    _caret = static_cast<int>(_chars.size());
    if (!readOnly) UiSystem::SetTextInputActive(true);
}

void InputField::DeactivateInputField() {
    if (!_focused) return;
    // Cleared first, so a nested or later call returns at the guard and onEndEdit fires once per
    // edit.
    _focused = false;
    UiSystem::SetTextInputActive(false);
    // Restoring comes before onEndEdit, so that event carries the restored text.
    if (_canceled && restoreOriginalTextOnEscape && _text != _original) Set(_original, true);
    _canceled = false;
    onEndEdit.Invoke(_text);
}

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    ActivateInputField();  // after Return or Escape, a tap on the still-selected field edits again
}

void InputField::OnTextInput(std::string_view utf8) {
    if (!_focused || readOnly) return;
    bool changed = false;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (_characterLimit > 0 && static_cast<int>(_chars.size()) >= _characterLimit) break;
        // A refused character is skipped and the rest goes on, each judged against the text so
        // far: pasting "1.2.3" into an empty decimal field gives "1.23". Changed then runs once
        // for the batch.
        if (!Accepts(_chars, _caret, c)) continue;
        if (_contentType == ContentType::Name && (_caret == 0 || _chars[static_cast<size_t>(_caret - 1)] == ' '))
            c = ToUpper(c);
        _chars.insert(_chars.begin() + _caret, c);
        ++_caret;
        changed = true;
    }
    if (changed) Changed();
}

// Read-only fields still move the caret and react to Return and Escape; only the two erasing keys
// test readOnly.
void InputField::OnKey(UiKey key) {
    if (!_focused) return;
    switch (key) {
        case UiKey::Backspace:
            if (!readOnly && _caret > 0) {
                _chars.erase(_chars.begin() + (_caret - 1));
                --_caret;
                Changed();
            }
            break;
        case UiKey::Delete:
            if (!readOnly && _caret < static_cast<int>(_chars.size())) {
                _chars.erase(_chars.begin() + _caret);
                Changed();
            }
            break;
        case UiKey::Left: SetCaretPosition(_caret - 1); break;
        case UiKey::Right: SetCaretPosition(_caret + 1); break;
        case UiKey::Home: _caret = 0; break;
        case UiKey::End: _caret = static_cast<int>(_chars.size()); break;
        case UiKey::Return:
            // Submitting before deactivation puts onSubmit ahead of onEndEdit.
            onSubmit.Invoke(_text);
            DeactivateInputField();
            break;
        case UiKey::Escape:
            // Must be set before the call, which reads the flag to decide on restoring and then
            // clears it.
            _canceled = true;
            DeactivateInputField();
            break;
    }
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    if (Graphic* g = textComponent.get()) {
        if (auto* label = dynamic_cast<TextLabel*>(g)) label->SetRichText(false);
    }
    UpdateLabel();
}

void InputField::OnDisable() {
    // Disabling the field in mid-edit still ends the edit, with its onEndEdit event and the text
    // input switched off.
    DeactivateInputField();
    Selectable::OnDisable();
}

}  // namespace vask
