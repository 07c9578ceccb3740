// The layout protocol: what an object asks for (minimum, preferred and flexible sizes) and who sets
// sizes. LayoutElement lets a scene override the sizes an object reports; -1 leaves one unset.
#pragma once

#include "engine/scene/Component.h"

namespace vask {

class RectTransform;

// Reports sizes. CalculateLayoutInput* run children first, horizontal before vertical.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return -1; }
    virtual float preferredWidth() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return -1; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleHeight() const { return -1; }
    // Where several components of one object report a size, the highest priority wins.
    virtual int layoutPriority() const { return 0; }
};

// Sets sizes and positions: children (layout groups) or its own rectangle (self controllers).
// SetLayout* run parents first, horizontal before vertical.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
    virtual bool isSelfController() const { return false; }
};

class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

class LayoutElement : public Component, public ILayoutElement, public ILayoutIgnorer {
public:
    bool ignoreLayout() const override { return _ignoreLayout; }
    float minWidth() const override { return _minWidth; }
    float preferredWidth() const override { return _preferredWidth; }
    float flexibleWidth() const override { return _flexibleWidth; }
    float minHeight() const override { return _minHeight; }
    float preferredHeight() const override { return _preferredHeight; }
    float flexibleHeight() const override { return _flexibleHeight; }
    int layoutPriority() const override { return _layoutPriority; }

    void SetIgnoreLayout(bool v) { Set(_ignoreLayout, v); }
    void SetMinWidth(float v) { Set(_minWidth, v); }
    void SetPreferredWidth(float v) { Set(_preferredWidth, v); }
    void SetFlexibleWidth(float v) { Set(_flexibleWidth, v); }
    void SetMinHeight(float v) { Set(_minHeight, v); }
    void SetPreferredHeight(float v) { Set(_preferredHeight, v); }
    void SetFlexibleHeight(float v) { Set(_flexibleHeight, v); }
    void SetLayoutPriority(int v) { Set(_layoutPriority, v); }

    void Awake() override;
    void OnEnable() override { MarkDirty(); }
    void OnDisable() override { MarkDirty(); }

private:
    template <class T>
    void Set(T& field, T v) {
        if (field == v) return;
        field = v;
        MarkDirty();
    }
    void MarkDirty();

    bool _ignoreLayout = false;
    float _minWidth = -1, _preferredWidth = -1, _flexibleWidth = -1;
    float _minHeight = -1, _preferredHeight = -1, _flexibleHeight = -1;
    int _layoutPriority = 1;
};

// The sizes an object's components report together (0 when none does; preferred at least min).
namespace LayoutUtility {
float GetMinSize(const RectTransform& rect, int axis);
float GetPreferredSize(const RectTransform& rect, int axis);
float GetFlexibleSize(const RectTransform& rect, int axis);
inline float GetMinWidth(const RectTransform& r) { return GetMinSize(r, 0); }
inline float GetPreferredWidth(const RectTransform& r) { return GetPreferredSize(r, 0); }
inline float GetFlexibleWidth(const RectTransform& r) { return GetFlexibleSize(r, 0); }
inline float GetMinHeight(const RectTransform& r) { return GetMinSize(r, 1); }
inline float GetPreferredHeight(const RectTransform& r) { return GetPreferredSize(r, 1); }
inline float GetFlexibleHeight(const RectTransform& r) { return GetFlexibleSize(r, 1); }
// True when an enabled ignorer on the object opts it out of its parent's layout.
bool IgnoresLayout(const RectTransform& rect);
}  // namespace LayoutUtility

}  // namespace vask
