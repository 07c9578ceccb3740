// Text labels: layout caching, preferred sizes and drawing.
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace vask {

// Shows a string inside a rectangle and reports its preferred size to the layout system. Most
// setters store a changed setting and call Dirty, which asks for a layout rebuild; the text itself
// is laid out lazily, when layout() finds that its inputs differ from the last ones used. Size
// queries use separate layouts, so measuring does not disturb the one that Draw uses. A bound
// localised string feeds its text in through SetText.
TextLabel::TextLabel() = default;
TextLabel::~TextLabel() {
    if (_localized) _localized->UnbindAll();
}

void TextLabel::Dirty() {
    // Setters can run before the label is attached to an object, when there is nothing to rebuild.
    if (!gameObject()) return;
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void TextLabel::SetText(std::string_view text) {
    if (text == _text) return;
    _text.assign(text);
    Dirty();
}

void TextLabel::SetFontSize(float size) {
    if (size == _settings.fontSize) return;
    _settings.fontSize = size;
    Dirty();
}
void TextLabel::SetFont(std::string assetName) {
    if (assetName == _settings.font) return;
    _settings.font = std::move(assetName);
    Dirty();
}
void TextLabel::SetAlignment(HorizontalAlignment h, VerticalAlignment v) {
    // Unlike the other setters this asks for no layout rebuild; the stored settings are read on
    // the next call to layout().
    _settings.horizontal = h;
    _settings.vertical = v;
}
void TextLabel::SetWordWrap(bool wrap) {
    if (wrap == _settings.wrap) return;
    _settings.wrap = wrap;
    Dirty();
}
void TextLabel::SetRichText(bool rich) {
    if (rich == _settings.richText) return;
    _settings.richText = rich;
    Dirty();
}
void TextLabel::SetLineSpacing(float spacing) {
    if (spacing == _settings.lineSpacing) return;
    _settings.lineSpacing = spacing;
    Dirty();
}

void TextLabel::SetLocalizedString(const LocalizedString& reference) {
    ClearLocalizedString();
    _localized = std::make_unique<LocalizedString>(reference);
    // The callback holds a Ref and checks it, rather than capturing the raw pointer, so a call
    // after the label is gone does nothing.
    Ref<TextLabel> self(this);
    _localizedBinding = _localized->Bind([self](const std::string& s) {
        if (TextLabel* label = self.get()) label->SetText(s);
    });
}

void TextLabel::ClearLocalizedString() {
    // Unbinding has to come before the reset, which destroys the string that the binding belongs
    // to.
    if (_localized) _localized->Unbind(_localizedBinding);
    _localized.reset();
    _localizedBinding = 0;
}

void TextLabel::FillSettings(Vector2 rectSize, TextSettings& s) const {
    s = _settings;
    s.rectSize = rectSize;
    s.color = Color::White();  // the label's colour tints the whole layout when drawn
    Canvas* c = canvas();
    s.rasterScale = c ? c->scale() : 1;
}

const TextLayout& TextLabel::layout() {
    RectTransform* rt = rectTransform();
    Vector2 size = rt ? rt->rect().size() : Vector2{0, 0};
    // Filled into a member rather than a local so that its buffers are reused from frame to frame.
    TextSettings& s = _frameSettings;
    FillSettings(size, s);
    // The rectangle's size and the canvas scale are part of the settings compared, so resizing
    // either one is picked up without a call to Dirty.
    if (!_laidOut || s != _laidSettings || _text != _laidText) {
        LayoutText(_text, s, _layout);
        _laidSettings = s;
        _laidText = _text;
        _laidOut = true;
        ++_layoutCount;
    }
    return _layout;
}

float TextLabel::preferredWidth() const {
    TextSettings& s = _measureScratch;
    FillSettings({0, 0}, s);
    // Wrapping is forced off in the scratch copy only, so the result is the width the text wants,
    // whatever the label's own wrap setting.
    s.wrap = false;
    if (!_measured || s != _measuredSettings || _text != _measuredText) {
        LayoutText(_text, s, _measure);
        _measuredSettings = s;
        _measuredText = _text;
        _measured = true;
    }
    return _measure.preferredWidth;
}

void TextLabel::FitOnOneLine(float fullSize, float minSize, float sideMargin) {
    // Starts from fullSize on each call, so a text that has become shorter can grow back.
    SetWordWrap(false);
    SetFontSize(fullSize);
    RectTransform* rt = rectTransform();
    float room = rt ? rt->rect().width - 2 * sideMargin : 0;
    float width = preferredWidth();
    // With no usable room the label keeps fullSize. Otherwise, a text 400 wide at size 40 with 300
    // of room gives floor(40 * 300 / 400) = 30 as the first guess.
    if (room <= 0 || width <= room) return;
    // Text widths scale with the size; the loop takes the last step the glyphs' rounding needs.
    float size = std::max(minSize, std::floor(fullSize * room / width));
    SetFontSize(size);
    while (size > minSize && preferredWidth() > room) SetFontSize(--size);
}

float TextLabel::preferredHeight() const {
    RectTransform* rt = rectTransform();
    float width = rt ? rt->rect().width : 0;
    // Laid out at the current width, as a vertical layout pass sees it after the horizontal one.
    FillSettings({_settings.wrap ? width : 0, 0}, _measureScratch);
    // Runs a layout on every call, with no cache check as in preferredWidth.
    LayoutText(_text, _measureScratch, _heightProbe);
    return _heightProbe.preferredHeight;
}

void TextLabel::Draw(UiDrawContext& ctx) {
    if (!ctx.list || _text.empty()) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Color c = DrawColor(ctx.alpha);
    // Fully transparent labels return before layout() is called, so they cost no text layout.
    if (c.a <= 0) return;
    const TextLayout& l = layout();
    Rect r = rt->rect();
    Placement2D place = Placement2D::Of(transform());
    Vector3 topLeft = place.Apply(r.xMin(), r.yMax());
    // The length of the transformed x axis is the scale passed on for the text, so rotation alone
    // does not change it.
    float scale = Vector2{place.axisX.x, place.axisX.y}.Magnitude();
    DrawText(*ctx.list, l, {topLeft.x, topLeft.y}, scale, c, ctx.order);
    ++ctx.drawn;
}

void TextLabel::OnDestroy() {
    ClearLocalizedString();
    Graphic::OnDestroy();
}

}  // namespace vask
