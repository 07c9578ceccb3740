// A text label on a canvas: rich text laid out inside its rectangle (wrapping, alignment, colour and
// size tags, inline icons) and drawn through the screen overlay. It can bind to a localised string
// so that it follows the selected language. Its preferred size is the size of its text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/locale/LocalizedString.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

namespace vask {

class TextLabel : public Graphic, public ILayoutElement {
public:
    TextLabel();
    ~TextLabel() override;

    const std::string& text() const { return _text; }
    // Copies into the label's own buffer, which keeps its size: rewriting a text no longer than
    // before allocates nothing (typed texts grow by a word a frame).
    void SetText(std::string_view text);

    float fontSize() const { return _settings.fontSize; }
    void SetFontSize(float size);
    const std::string& font() const { return _settings.font; }
    void SetFont(std::string assetName);
    HorizontalAlignment horizontalAlignment() const { return _settings.horizontal; }
    VerticalAlignment verticalAlignment() const { return _settings.vertical; }
    void SetAlignment(HorizontalAlignment h, VerticalAlignment v);
    bool wordWrap() const { return _settings.wrap; }
    void SetWordWrap(bool wrap);
    bool richText() const { return _settings.richText; }
    void SetRichText(bool rich);
    // Extra space between lines, in hundredths of an em.
    void SetLineSpacing(float spacing);
    // Keeps the text on one line inside the rectangle, less a margin on each side: drawn at fullSize
    // when it fits, else at the largest whole size down to minSize that does (a long text shrinks
    // rather than wrapping or breaking inside a word). Call it again after the text changes.
    void FitOnOneLine(float fullSize, float minSize, float sideMargin = 0);

    // Shows the entry's text in the selected language from now on (and after every change).
    void SetLocalizedString(const LocalizedString& reference);
    void ClearLocalizedString();
    LocalizedString* localizedString() const { return _localized.get(); }

    // The text laid out in the current rectangle.
    const TextLayout& layout();
    // How many times the text was laid out (stays put while nothing changes).
    int layoutCount() const { return _layoutCount; }

    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }

    void Draw(UiDrawContext& context) override;
    void OnDestroy() override;

private:
    // The label's settings for a rectangle into out, reusing its buffers (the per-frame check must not allocate).
    void FillSettings(Vector2 rectSize, TextSettings& out) const;
    void Dirty();

    std::string _text;
    TextSettings _settings;
    TextLayout _layout;
    std::string _laidText;
    TextSettings _laidSettings;
    TextSettings _frameSettings;  // scratch for layout()
    bool _laidOut = false;
    int _layoutCount = 0;
    // Unwrapped layout for the preferred width (mutable: a cache of a const query).
    mutable TextLayout _measure;
    mutable std::string _measuredText;
    mutable TextSettings _measuredSettings;
    mutable bool _measured = false;
    // Scratch of the size queries, kept so that asking again allocates nothing.
    mutable TextSettings _measureScratch;
    mutable TextLayout _heightProbe;
    std::unique_ptr<LocalizedString> _localized;
    int _localizedBinding = 0;
};

}  // namespace vask
