// Word-by-word typing: the chunks, the typing sequence and its end.
#include "meta/WordByWordText.h"

#include "core/VaskGameAudio.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/TextLabel.h"

namespace vask {

namespace {
// The blanks of "\s": space, tab, line feed, vertical tab, form feed, carriage return.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The end of each chunk of input, in order: a run of non-blanks takes the blanks after it; only a
// leading run of blanks stands alone (every later blank follows some word).
template <class Visit>
void ForEachChunkEnd(std::string_view input, Visit visit) {
    size_t i = 0, n = input.size();
    while (i < n) {
        if (IsBlank(input[i])) {
            while (i < n && IsBlank(input[i])) ++i;
        } else {
            while (i < n && !IsBlank(input[i])) ++i;
            while (i < n && IsBlank(input[i])) ++i;
        }
        visit(i);
    }
}
}  // namespace

std::vector<std::string> WordByWordText::Tokenize(std::string_view input) {
    std::vector<std::string> chunks;
    size_t start = 0;
    ForEachChunkEnd(input, [&](size_t end) {
        chunks.emplace_back(input.substr(start, end - start));
        start = end;
    });
    return chunks;
}

void WordByWordText::Awake() {
    if (!targetText) targetText = GetComponent<TextLabel>();
    // The label only shows the text; taps go to whatever lies below it.
    if (TextLabel* label = targetText.get()) label->raycastTarget = false;
}

void WordByWordText::Start() {
    if (playOnStart) Play();
}

void WordByWordText::OnDisable() { StopTyping(); }

void WordByWordText::Play() { Play(fullText, -1); }

void WordByWordText::Play(std::string_view newText, float wordDelayOverride) {
    fullText.assign(newText);
    if (wordDelayOverride >= 0) wordDelay = wordDelayOverride;
    TextLabel* label = targetText.get();
    if (!label) {
        Log::Error("WordByWordText on {}: no text label is assigned; nothing is typed.", gameObject()->name);
        return;
    }
    StopTyping();
    label->SetText("");
    _typing.assign(fullText);

    // Every chunk but the first waits wordDelay; the end follows the last chunk at once.
    _sequence = Tweens::NewSequence();
    bool first = true;
    ForEachChunkEnd(_typing, [&](size_t end) {
        if (!first) _sequence.AppendInterval(wordDelay);
        first = false;
        _sequence.AppendCallback([this, end] { ShowTypedUpTo(end); });
    });
    _sequence.AppendCallback([this] { onFinished.Invoke(); });
    _sequence.SetLink(gameObject());
}

void WordByWordText::ShowTypedUpTo(size_t end) {
    if (TextLabel* label = targetText.get()) label->SetText(std::string_view(_typing).substr(0, end));
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlayTextClick();
}

void WordByWordText::CompleteInstantly() {
    StopTyping();
    if (TextLabel* label = targetText.get()) label->SetText(fullText);
    onFinished.Invoke();
}

void WordByWordText::StopTyping() {
    _sequence.Kill(false);
    _sequence.Reset();
}

}  // namespace vask
