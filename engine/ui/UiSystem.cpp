// The UI pass: input at the start of the frame; rectangles, layouts and drawing in the render step.
#include "engine/ui/UiSystem.h"

#include <SDL.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace vask {

namespace {
// OnEngineReset leaves this set, so the system and the platform listener are added only once in
// the life of the process.
bool registered = false;
// The CanvasGroup version that UpdateLayout last acted on.
uint64_t seenGroupVersion = 0;
// The frame loop may call a pass twice in a frame when a system registers itself from inside
// another's pass; the UI's input and drawing must still run once per frame.
int64_t inputFrame = -1, renderFrame = -1;

// Turns SDL text and key events into calls on the current event system. Without one the event is
// dropped, and keys not listed here are ignored.
void OnPlatformEvent(const SDL_Event& e) {
    if (e.type == SDL_TEXTINPUT) {
        if (EventSystem* es = EventSystem::current()) es->SendTextInput(e.text.text);
    } else if (e.type == SDL_KEYDOWN) {
        EventSystem* es = EventSystem::current();
        if (!es) return;
        switch (e.key.keysym.sym) {
            case SDLK_BACKSPACE: es->SendKey(UiKey::Backspace); break;
            case SDLK_DELETE: es->SendKey(UiKey::Delete); break;
            case SDLK_LEFT: es->SendKey(UiKey::Left); break;
            case SDLK_RIGHT: es->SendKey(UiKey::Right); break;
            case SDLK_HOME: es->SendKey(UiKey::Home); break;
            case SDLK_END: es->SendKey(UiKey::End); break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER: es->SendKey(UiKey::Return); break;
            case SDLK_ESCAPE: es->SendKey(UiKey::Escape); break;
            default: break;
        }
    }
}

uint64_t ChildSignature(const RectTransform& rt) {
    // Which children take part, in which order: a change means the group must lay out again.
    uint64_t h = 1469598103934665603ULL;
    // Each step multiplies after the xor, so the result depends on order as well as content, and
    // swapping two children changes it.
    for (Transform* t : rt.transform().children()) {
        GameObject* go = t->gameObject();
        // The lowest bit holds the active flag, so it never mixes with the id: id 7 gives 15 when
        // active and 14 when not.
        uint64_t v = static_cast<uint64_t>(go->instanceId()) * 2 + (go->activeSelf() ? 1 : 0);
        h = (h ^ v) * 1099511628211ULL;
    }
    return h;
}
}  // namespace

UiSystem& UiSystem::Instance() {
    static UiSystem system;
    return system;
}

void UiSystem::Ensure() {
    if (registered) return;
    // Set before the calls below, so a nested call to Ensure returns at once instead of
    // registering twice.
    registered = true;
    // Systems the UI leans on register now rather than lazily from inside the UI's own passes.
    Input::Install();
    RenderSystem::Ensure();
    // Creating a tween is enough to bring the tween system up. It is killed straight away, as its
    // callback has no work to do.
    Tweens::DelayedCall(0, [] {}).Kill();
    Engine::AddSystem(&Instance(), Order);
    PlatformEvents::AddListener(OnPlatformEvent);
}

void UiSystem::SetDrawWithoutDevice(bool on) {
    Instance()._drawWithoutDevice = on;
    // The overlay is emptied by the render system's end of frame, so it must be running.
    if (on) RenderSystem::Ensure();
}
const UiFrameStats& UiSystem::lastFrame() { return Instance()._stats; }

void UiSystem::SetTextInputActive(bool on) {
    UiSystem& ui = Instance();
    // Repeated calls with the same value stop here, so SDL is only told about real changes.
    if (ui._textInput == on) return;
    ui._textInput = on;
    // The on-screen keyboard on phones; only where SDL video runs.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (on) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
}

// ---- rectangles ------------------------------------------------------------------------------------

void UiSystem::Sync(RectTransform& rt, const void* parentRectPtr, bool markDirty) {
    GameObject* go = rt.gameObject();
    // A skipped subtree keeps its last reported size, so a change that happened while it was
    // hidden is noticed on the first pass after it returns.
    if (!go->activeInHierarchy() || rt.isDestroying()) return;
    const Rect* parentRect = static_cast<const Rect*>(parentRectPtr);
    Rect r = rt.ComputeRect(parentRect);
    rt.SyncSelf(parentRect ? *parentRect : Rect{});
    ++_stats.rectangles;
    Vector2 size = r.size();
    if (size != rt._reportedSize) {
        // A negative width marks a rectangle that has not been reported yet. Its first size is
        // only recorded: it raises no event and marks no layout.
        if (rt._reportedSize.x >= 0) {
            _sizeEvents.emplace_back(&rt);
            if (markDirty) {
                if (rt._layoutGroup) LayoutRebuilder::MarkLayoutForRebuild(&rt);
                // The parent's group places this rectangle by its size, so the parent must lay out
                // again too.
                if (RectTransform* p = rt.parentRect(); p && p->_layoutGroup) LayoutRebuilder::MarkLayoutForRebuild(p);
            }
        }
        rt._reportedSize = size;
    }
    if (rt._layoutGroup) {
        uint64_t sig = ChildSignature(rt);
        if (sig != rt._childSignature) {
            // Stored even when markDirty is false, so the pass after a rebuild takes in the new
            // child list without causing another rebuild next frame.
            rt._childSignature = sig;
            if (markDirty) LayoutRebuilder::MarkLayoutForRebuild(&rt);
        }
    }
    // Parents come before children, since each child is computed from the rectangle just found. A
    // child without a RectTransform is skipped together with everything below it.
    for (Transform* t : go->transform().children())
        if (RectTransform* c = t->gameObject()->GetComponent<RectTransform>()) Sync(*c, &r, markDirty);
}

void UiSystem::ReportSizes(RectTransform* root) {
    if (!root) return;
    UiSystem& ui = Instance();
    RectTransform* parent = root->parentRect();
    if (parent) {
        // The parent's rectangle is used as it stands and is not recomputed here, so it must
        // already be up to date.
        Rect pr = parent->rect();
        ui.Sync(*root, &pr, false);
    } else {
        ui.Sync(*root, nullptr, false);
    }
    ui.FlushSizeEvents();
}

void UiSystem::FlushSizeEvents() {
    // Handlers may change sizes again; those are reported on the next pass.
    std::swap(_sizeEvents, _firing);
    // Each reference is resolved just before its call, because an earlier handler may have
    // destroyed the rectangle.
    for (const Ref<RectTransform>& r : _firing)
        if (RectTransform* rt = r.get()) rt->onSizeChanged.Invoke();
    _firing.clear();
}

void UiSystem::UpdateLayout() {
    UiSystem& ui = Instance();
    ui._stats = {};
    const auto& canvases = Canvas::AllInDrawOrder();
    // This pass measures and marks layouts dirty. If a rebuild follows, a second pass measures
    // again without marking, which limits the work to one rebuild per call. Both passes count in
    // the statistics, so 10 unchanged active rectangles show as 20.
    for (Canvas* c : canvases)
        if (RectTransform* rt = c->rectTransform()) ui.Sync(*rt, nullptr, true);
    if (LayoutRebuilder::RebuildPending()) {
        ui._stats.layoutRebuilt = true;
        for (Canvas* c : Canvas::AllInDrawOrder())
            if (RectTransform* rt = c->rectTransform()) ui.Sync(*rt, nullptr, false);
    }
    ui.FlushSizeEvents();
    // Selectables are refreshed only when some canvas group has changed since the last pass, not
    // on every frame.
    if (CanvasGroup::version() != seenGroupVersion) {
        seenGroupVersion = CanvasGroup::version();
        Selectable::RefreshAllStates();
    }
}

// ---- drawing ----------------------------------------------------------------------------------------

void UiSystem::DrawTree(RectTransform& rt, float alpha, UiDrawContext& ctx) {
    GameObject* go = rt.gameObject();
    if (!go->activeInHierarchy() || rt.isDestroying()) return;
    // Nested groups multiply, so 0.5 inside 0.5 draws at 0.25. A group that ignores its parents
    // starts again from its own alpha.
    if (CanvasGroup* g = rt.canvasGroup(); g && g->isActiveAndEnabled())
        alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();
    bool clipped = false;
    if (RectMask2D* m = rt.rectMask(); m && m->isActiveAndEnabled() && ctx.list) {
        Rect c = m->ScreenClipRect();
        // Edges are rounded outwards so that partly covered pixels stay visible: 10.4 to 20.2
        // becomes 10 to 21, a width of 11.
        int x0 = static_cast<int>(std::floor(c.xMin())), y0 = static_cast<int>(std::floor(c.yMin()));
        int x1 = static_cast<int>(std::ceil(c.xMax())), y1 = static_cast<int>(std::ceil(c.yMax()));
        // A zero-width clip would mean "unclipped" to the renderer; keep at least one pixel.
        ctx.list->PushClipRect({x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)});
        clipped = true;
        // An empty mask hides its content through alpha, as the clip pushed above still covers a
        // pixel. The walk goes on, so the graphics below keep getting depth numbers.
        if (x1 <= x0 || y1 <= y0) alpha = 0;
    }
    if (Graphic* gr = rt.graphic(); gr && gr->isActiveAndEnabled()) {
        // Numbered even when alpha is 0 or there is no draw list, so the order covers each active
        // graphic the walk reaches.
        gr->_depth = _drawCounter++;
        ctx.alpha = alpha;
        if (alpha > 0) {
            int before = ctx.drawn;
            gr->Draw(ctx);
            if (ctx.drawn > before) ++_stats.graphicsDrawn;
        }
    }
    for (Transform* t : go->transform().children())
        if (RectTransform* c = t->gameObject()->GetComponent<RectTransform>()) DrawTree(*c, alpha, ctx);
    // Popped only after the children, so the clip covers the whole subtree, and only if this call
    // pushed it.
    if (clipped) ctx.list->PopClipRect();
}

void UiSystem::BeginFrame() {
    if (inputFrame == Time::frameCount()) return;
    inputFrame = Time::frameCount();
    if (EventSystem* es = EventSystem::current()) es->ProcessFrame();
}

void UiSystem::Render() {
    if (renderFrame == Time::frameCount()) return;
    renderFrame = Time::frameCount();
    // Runs with or without a device, so layouts and size events do not depend on drawing.
    UpdateLayout();
    RenderSystem& rs = RenderSystem::Instance();
    bool draw = _drawWithoutDevice || (rs.device() && !rs.device()->isNull());
    // Reset once per frame, not per canvas, so graphics on later canvases get higher depths.
    _drawCounter = 0;
    UiDrawContext ctx;
    // With a null list the trees are still walked and numbered, but no clips are pushed.
    ctx.list = draw ? &rs.overlay() : nullptr;
    for (Canvas* c : Canvas::AllInDrawOrder()) {
        RectTransform* rt = c->rectTransform();
        if (!rt) continue;
        ctx.order = c->sortingOrder;
        ctx.canvasScale = c->scale();
        DrawTree(*rt, 1, ctx);
    }
}

void UiSystem::OnEngineReset() {
    _sizeEvents.clear();
    _firing.clear();
    LayoutRebuilder::Clear();
    SetTextInputActive(false);
    // Back to -1, so the first frame after a reset is not taken for one already handled, even if
    // its number is the same.
    inputFrame = renderFrame = -1;
}

}  // namespace vask
