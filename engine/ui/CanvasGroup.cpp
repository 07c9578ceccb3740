// Canvas groups and their combined settings.
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace vask {

namespace {
// Calls visit for each enabled group from the object upwards until one ignores its parents;
// visit returns false to stop early.
template <class F>
void ForGroups(const GameObject* go, F visit) {
    // Walks from the object itself to the top of its tree; a null object visits no group, so the
    // callers keep their starting values.
    for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
        const GameObject* g = t->gameObject();
        const RectTransform* rt = g->GetComponent<RectTransform>();
        const CanvasGroup* group = rt ? rt->canvasGroup() : nullptr;
        // A disabled group is passed over whole, including its wish to ignore its parents.
        if (!group || !group->isActiveAndEnabled()) continue;
        if (!visit(*group)) return;
        // Tested after the visit, so the group that cuts off its parents still counts itself.
        if (group->ignoreParentGroups()) return;
    }
}
}  // namespace

void CanvasGroup::SetAlpha(float a) { _alpha = Mathf::Clamp01(a); }
void CanvasGroup::SetInteractable(bool on) {
    // Only a real change moves the version, which spares controls a needless re-check.
    if (_interactable != on) ++_version;
    _interactable = on;
}
void CanvasGroup::SetBlocksRaycasts(bool on) { _blocksRaycasts = on; }
void CanvasGroup::SetIgnoreParentGroups(bool on) {
    if (_ignoreParentGroups != on) ++_version;
    _ignoreParentGroups = on;
}

float CanvasGroup::EffectiveAlpha(const GameObject* go) {
    float a = 1;
    // Factors multiply: a group at 0.5 inside another at 0.5 gives 0.25.
    ForGroups(go, [&](const CanvasGroup& g) { a *= g.alpha(); return true; });
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
    bool ok = true;
    // One refusal decides the answer, so the walk ends there.
    ForGroups(go, [&](const CanvasGroup& g) { ok = g.interactable(); return ok; });
    return ok;
}

bool CanvasGroup::BlocksRaycasts(const GameObject* go) {
    bool ok = true;
    ForGroups(go, [&](const CanvasGroup& g) { ok = g.blocksRaycasts(); return ok; });
    return ok;
}

void CanvasGroup::Awake() {
    RectTransform* rt = RectTransform::Ensure(gameObject());
    // The first group on an object keeps the link.
    if (!rt->_group) rt->_group = this;
}

void CanvasGroup::OnDestroy() {
    ++_version;
    if (auto* rt = gameObject()->GetComponent<RectTransform>(); rt && rt->_group.get() == this) rt->_group.Reset();
}

}  // namespace vask
