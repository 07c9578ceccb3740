// Layout elements and the combined sizes of an object's layout components.
#include "engine/ui/LayoutElement.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace vask {

// Marks an object's rectangle for a new layout when its settings change, and answers what sizes
// the object asks for. The LayoutUtility functions go through the object's enabled components, and
// Get settles differing answers by priority.
void LayoutElement::Awake() { RectTransform::Ensure(gameObject()); }

void LayoutElement::MarkDirty() {
    if (!gameObject()) return;
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

namespace LayoutUtility {

namespace {
enum class Property { Min, Preferred, Flexible };

float Read(const ILayoutElement& e, Property p, int axis) {
    switch (p) {
        case Property::Min: return axis == 0 ? e.minWidth() : e.minHeight();
        case Property::Preferred: return axis == 0 ? e.preferredWidth() : e.preferredHeight();
        case Property::Flexible: return axis == 0 ? e.flexibleWidth() : e.flexibleHeight();
    }
    // Negative means unset, so Get passes over it.
    return -1;
}

// The value of the highest-priority component that sets one (>= 0); ties take the largest.
float Get(const RectTransform& rect, Property p, int axis, float fallback) {
    float best = fallback;
    int bestPriority = -1000000;
    bool found = false;
    for (const auto& c : rect.gameObject()->components()) {
        if (c->isDestroying() || !c->isActiveAndEnabled()) continue;
        auto* e = dynamic_cast<const ILayoutElement*>(c.get());
        if (!e) continue;
        float v = Read(*e, p, axis);
        // Unset values are dropped before priorities are compared, so a priority 5 component with
        // no minimum does not hide a priority 0 one asking for 40.
        if (v < 0) continue;
        int priority = e->layoutPriority();
        // The found flag lets the first real value replace the fallback whatever its priority,
        // even when the value is smaller.
        if (!found || priority > bestPriority) {
            best = v;
            bestPriority = priority;
            found = true;
        } else if (priority == bestPriority && v > best) {
            best = v;
        }
    }
    return best;
}
}  // namespace

float GetMinSize(const RectTransform& rect, int axis) { return Get(rect, Property::Min, axis, 0); }
float GetPreferredSize(const RectTransform& rect, int axis) {
    // A minimum of 80 with a preferred size of 50 gives 80, so callers can rely on preferred being
    // no less than minimum.
    return std::max(GetMinSize(rect, axis), Get(rect, Property::Preferred, axis, 0));
}
float GetFlexibleSize(const RectTransform& rect, int axis) { return Get(rect, Property::Flexible, axis, 0); }

// One enabled ignorer is enough; priorities play no part here.
bool IgnoresLayout(const RectTransform& rect) {
    for (const auto& c : rect.gameObject()->components()) {
        if (c->isDestroying() || !c->isActiveAndEnabled()) continue;
        if (auto* i = dynamic_cast<const ILayoutIgnorer*>(c.get()); i && i->ignoreLayout()) return true;
    }
    return false;
}

}  // namespace LayoutUtility

}  // namespace vask
