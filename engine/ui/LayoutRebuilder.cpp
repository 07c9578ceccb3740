// The layout rebuild queue and the two-phase layout walk.
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace vask {

namespace {
// Keeps a queue of layout roots and walks their subtrees to size and place them. A mark climbs to
// the topmost enclosing group and queues it once; the UI pass then drains the queue in order of
// depth, while a forced rebuild goes straight to the walk. Each rebuild finishes the horizontal
// axis before it calculates the vertical one, so heights can depend on the widths just set. Marks
// made during a rebuild are dropped, because the walk itself resizes children and would otherwise
// queue its own root again.
struct State {
    std::vector<Ref<RectTransform>> pending, processing;
    int rebuilds = 0;
    // A counter rather than a flag, so a forced rebuild started inside another one does not end
    // the outer one's protection against marks.
    int rebuilding = 0;
};
State& S() {
    static State s;
    return s;
}

template <class I>
bool HasEnabled(const RectTransform* rt) {
    if (!rt) return false;
    for (const auto& c : rt->gameObject()->components())
        if (!c->isDestroying() && c->isActiveAndEnabled() && dynamic_cast<const I*>(c.get())) return true;
    return false;
}

bool IsLayoutGroup(const RectTransform* rt) { return rt && rt->layoutGroup() && rt->layoutGroup()->isActiveAndEnabled(); }

// Sizes: children first, then the element's own components.
void CalculateInputs(RectTransform* rt, int axis) {
    GameObject* go = rt->gameObject();
    if (!go->activeInHierarchy()) return;
    bool hasElements = HasEnabled<ILayoutElement>(rt);
    // An object with neither an enabled element nor an enabled group ends the descent, so nothing
    // below it is calculated in this walk.
    if (!hasElements && !IsLayoutGroup(rt)) return;
    for (Transform* t : go->transform().children())
        if (RectTransform* c = t->gameObject()->GetComponent<RectTransform>()) CalculateInputs(c, axis);
    const auto& comps = go->components();
    // Indexing holds no iterator across the callbacks, which a component added to the list by one
    // of them could invalidate.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->isDestroying() || !c->isActiveAndEnabled()) continue;
        if (auto* e = dynamic_cast<ILayoutElement*>(c)) {
            if (axis == 0) e->CalculateLayoutInputHorizontal();
            else e->CalculateLayoutInputVertical();
        }
    }
}

// Sizes set: self controllers first, then the groups, then the children.
void ApplyLayout(RectTransform* rt, int axis) {
    GameObject* go = rt->gameObject();
    if (!go->activeInHierarchy()) return;
    const auto& comps = go->components();
    bool any = false;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (c->isDestroying() || !c->isActiveAndEnabled()) continue;
            auto* ctrl = dynamic_cast<ILayoutController*>(c);
            // Pass 0 takes the self controllers and pass 1 the rest.
            if (!ctrl || ctrl->isSelfController() != (pass == 0)) continue;
            any = true;
            if (axis == 0) ctrl->SetLayoutHorizontal();
            else ctrl->SetLayoutVertical();
        }
    if (!any) return;  // children without a controller here are layout roots of their own
    for (Transform* t : go->transform().children())
        if (RectTransform* c = t->gameObject()->GetComponent<RectTransform>()) ApplyLayout(c, axis);
}

void Rebuild(RectTransform* root) {
    auto& s = S();
    ++s.rebuilding;
    CalculateInputs(root, 0);
    ApplyLayout(root, 0);
    CalculateInputs(root, 1);
    ApplyLayout(root, 1);
    --s.rebuilding;
    ++s.rebuilds;
}
}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    auto& s = S();
    if (s.rebuilding || !rect || rect->isDestroying() || !rect->gameObject()->activeInHierarchy()) return;
    RectTransform* root = rect;
    // Stops at the first parent without an enabled group. For a label in a row in a column on a
    // plain panel, the root is the column.
    for (RectTransform* p = rect->parentRect(); IsLayoutGroup(p); p = p->parentRect()) root = p;
    // With no group above it and no controller of its own, the rectangle has nothing to lay out.
    if (root == rect && !HasEnabled<ILayoutController>(rect)) return;
    for (const Ref<RectTransform>& r : s.pending)
        if (r.get() == root) return;
    s.pending.emplace_back(root);
    UiSystem::Ensure();
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect || rect->isDestroying()) return;
    // Starts at rect itself without climbing to its layout root, and leaves the queue alone, so a
    // root already queued is still rebuilt by the UI pass.
    Rebuild(rect);
    UiSystem::ReportSizes(rect);
}

bool LayoutRebuilder::RebuildPending() {
    auto& s = S();
    if (s.pending.empty()) return false;
    // The swap leaves pending empty, so a mark made between two rebuilds of this loop waits for
    // the next pass instead of changing the list being walked.
    std::swap(s.pending, s.processing);
    // Parents before children, so a nested root sees its final parent size.
    auto depth = [](RectTransform* r) {
        int d = 0;
        for (Transform* t = r->transform().parent(); t; t = t->parent()) ++d;
        return d;
    };
    // Must come before the sort, since depth dereferences every entry.
    std::erase_if(s.processing, [](const Ref<RectTransform>& r) { return !r; });
    std::stable_sort(s.processing.begin(), s.processing.end(),
                     [&](const Ref<RectTransform>& a, const Ref<RectTransform>& b) { return depth(a.get()) < depth(b.get()); });
    bool any = false;
    for (const Ref<RectTransform>& r : s.processing) {
        RectTransform* rt = r.get();
        // Checked again because callbacks in an earlier rebuild may have destroyed or deactivated
        // this root.
        if (!rt || !rt->gameObject()->activeInHierarchy()) continue;
        Rebuild(rt);
        any = true;
    }
    s.processing.clear();
    return any;
}

int LayoutRebuilder::pendingCount() { return static_cast<int>(S().pending.size()); }
int LayoutRebuilder::rebuildCount() { return S().rebuilds; }
bool LayoutRebuilder::isRebuilding() { return S().rebuilding > 0; }
void LayoutRebuilder::Clear() {
    S().pending.clear();
    S().processing.clear();
}

}  // namespace vask
