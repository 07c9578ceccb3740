// Pointer processing, selection and text routing.
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UiSystem.h"

namespace vask {

namespace {
// Turns pointer input into enter, exit, press, click and drag calls on the objects under each
// pointer, and sends text and keys to the selected object. Each frame runs the queued input first,
// then the live touches and mouse; every event raycasts, takes the front hit and goes to the step
// for its phase. A pointer's state lives in a reusable slot between events. Handlers may disable
// the system in the middle of an event: OnDisable then ends all pointers and raises _interrupted,
// which the steps check after calling out so that they don't go on with a wiped slot.
std::vector<EventSystem*>& Enabled() {
    static std::vector<EventSystem*> list;
    return list;
}

constexpr double DoubleClickSeconds = 0.3;

// Finds the nearest object that is at or above both. If one contains the other, that one is the
// answer; objects in separate trees have none.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    for (Transform* t = &a->transform(); t; t = t->parent())
        for (Transform* u = &b->transform(); u; u = u->parent())
            if (t == u) return t->gameObject();
    return nullptr;
}
}  // namespace

EventSystem* EventSystem::current() {
    auto& list = Enabled();
    // The system enabled first is the current one; when it is disabled, the next in the list takes
    // over.
    return list.empty() ? nullptr : list.front();
}

void EventSystem::OnEnable() {
    auto& list = Enabled();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    UiSystem::Ensure();
}

void EventSystem::OnDisable() {
    std::erase(Enabled(), this);
    // Tells a press, release or drag step that is still running further up the call stack to stop.
    _interrupted = true;
    // Pointers in flight end here: what they press is let go and what they hover is left, so
    // nothing stays pressed or hovered on a switched-off system.
    for (PointerEventData& p : _pointers) {
        if (p.inUse) {
            p.eligibleForClick = false;
            // Release and Drag clear pressed or pointerPress before they send an up, so an object
            // that is already getting its up isn't sent another from here.
            if (GameObject* press = p.pointerPress.get(); press && p.pressed)
                ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
            if (GameObject* drag = p.pointerDrag.get(); drag && p.dragging)
                ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(p); });
            for (size_t i = 0; i < p.hovered.size(); ++i)
                ExecuteEvents::Execute<IPointerExitHandler>(p.hovered[i].get(),
                                                            [&](IPointerExitHandler& x) { x.OnPointerExit(p); });
        }
        p.hovered.clear();
        // The slot stays in the list but is no longer in use, so Pointer can hand it out again.
        p = PointerEventData(this);
    }
}

// ---- raycasts -----------------------------------------------------------------------------------

void EventSystem::RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    Raycast(screenPoint, results, false);
}

void EventSystem::RaycastInterface(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    Raycast(screenPoint, results, true);
}

void EventSystem::Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results, bool interfaceOnly) {
    results.clear();
    // Sorting happens in a list of its own, which leaves the order of the registered raycasters
    // alone.
    _raycasters.clear();
    for (BaseRaycaster* r : BaseRaycaster::All())
        if (!interfaceOnly || r->isInterface()) _raycasters.push_back(r);
    std::sort(_raycasters.begin(), _raycasters.end(), [](const BaseRaycaster* a, const BaseRaycaster* b) {
        // Results keep the order of the raycasters, so the first hit comes from the frontmost one
        // that found something: interface before world, then the higher sorting order, then the
        // newer id.
        if (a->isInterface() != b->isInterface()) return a->isInterface();  // the canvases lie over the world
        if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() > b->sortingOrder();
        return a->instanceId() > b->instanceId();  // drawn later, so in front
    });
    for (BaseRaycaster* r : _raycasters) {
        if (!r->isActiveAndEnabled()) continue;
        // Marks where this raycaster's hits begin, so only those get its origin flag.
        size_t first = results.size();
        r->Raycast(screenPoint, results);
        for (size_t i = first; i < results.size(); ++i) results[i].fromInterface = r->isInterface();
    }
}

bool EventSystem::IsPointerOverUI(Vector2 screenPoint) {
    RaycastInterface(screenPoint, _hits);
    for (const RaycastResult& h : _hits)
        if (h.gameObject && !h.gameObject->isDestroying() && h.gameObject->GetComponentInParent<Graphic>()) return true;
    return false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    for (const PointerEventData& p : _pointers)
        if (p.inUse && p.pointerId == pointerId) {
            GameObject* over = p.pointerEnter.get();
            // Answers from the pointer's last processed event without a new raycast. An object of
            // the world under the pointer gives false.
            return over && !over->isDestroying() && p.pointerCurrentRaycast.fromInterface;
        }
    return false;
}

GameObject* EventSystem::ObjectUnderPointer(int pointerId) const {
    for (const PointerEventData& p : _pointers)
        if (p.inUse && p.pointerId == pointerId) return p.pointerEnter.get();
    return nullptr;
}

// ---- pointers -----------------------------------------------------------------------------------

PointerEventData* EventSystem::FindPointer(int id) {
    for (PointerEventData& p : _pointers)
        if (p.inUse && p.pointerId == id) return &p;
    return nullptr;
}

PointerEventData& EventSystem::Pointer(int id, bool isTouch) {
    if (PointerEventData* p = FindPointer(id)) return *p;
    PointerEventData* slot = nullptr;
    for (PointerEventData& p : _pointers)
        if (!p.inUse) {
            slot = &p;
            break;
        }
    if (!slot) slot = &_pointers.emplace_back(this);
    // The hovered list's storage is carried over the reset, so reusing a slot needn't allocate it
    // again.
    std::vector<Ref<GameObject>> keep = std::move(slot->hovered);
    keep.clear();
    *slot = PointerEventData(this);
    slot->hovered = std::move(keep);
    slot->pointerId = id;
    slot->isTouch = isTouch;
    slot->inUse = true;
    return *slot;
}

void EventSystem::ProcessPointer(const PointerInput& in) {
    PointerEventData* existing = FindPointer(in.pointerId);
    // A touch that was never pressed here (it began before the UI existed) is not followed.
    if (!existing && in.phase != PointerPhase::Down && in.isTouch) return;
    // A mouse may appear with any phase, such as a plain hover, and gets its slot here; a finger
    // gets one only on its press.
    PointerEventData& data = existing ? *existing : Pointer(in.pointerId, in.isTouch);
    data.isTouch = in.isTouch;
    data.button = in.button;
    // Taken before the position is overwritten: from (100, 50) to (104, 47) the delta is (4, -3).
    // A new pointer has no earlier position, so its delta is zero.
    data.delta = existing ? in.position - data.position : Vector2{};
    bool moved = existing && in.position != data.position;
    data.position = in.position;
    data.used = false;
    // Cleared for each event, so a disable from an earlier one doesn't stop this one.
    _interrupted = false;

    RaycastAll(in.position, _hits);
    data.pointerCurrentRaycast = _hits.empty() ? RaycastResult{} : _hits.front();
    GameObject* hit = data.pointerCurrentRaycast.gameObject;

    switch (in.phase) {
        case PointerPhase::Down:
            if (data.pressed) {
                Release(data, hit);  // a lost release: end the old press first
                if (_interrupted) return;
                data.inUse = true;   // the finger is still down, so its new press is followed
            }
            Press(data, hit);
            break;
        case PointerPhase::Move:
            // Hover is updated before the drag, so drag handlers see what the pointer is over now.
            HandleEnterExit(data, hit);
            if (!_interrupted) Drag(data);
            break;
        case PointerPhase::Up:
            // A finger that moved in the frame it lifted drags there first.
            if (moved && data.pressed) Drag(data);
            if (_interrupted) return;
            if (data.pressed) Release(data, hit);
            else if (data.isTouch) {
                // A finger that lifts without a press under way still leaves what it hovered, and
                // its slot is freed.
                HandleEnterExit(data, nullptr);
                data.inUse = false;
            }
            break;
        case PointerPhase::Cancel:
            data.eligibleForClick = false;
            // With no hit there is no click target to match, so a cancelled press gets its up and
            // any end of drag but no click.
            if (data.pressed) Release(data, nullptr);
            if (_interrupted) return;
            HandleEnterExit(data, nullptr);
            data.inUse = false;
            break;
    }
}

void EventSystem::Press(PointerEventData& data, GameObject* hit) {
    data.pressed = true;
    data.eligibleForClick = true;
    data.delta = {};
    data.dragging = false;
    // Set anew for each press, because a drag handler may turn it off for the current one below.
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;

    // Pressing anything but the selected object (or nothing) ends the selection.
    if (ExecuteEvents::GetEventHandler<ISelectHandler>(hit) != _selected.get()) SetSelectedGameObject(nullptr);
    if (_interrupted) return;

    // A finger has no hover before it lands, so enter is sent here, ahead of the down.
    if (data.pointerEnter.get() != hit) HandleEnterExit(data, hit);
    if (_interrupted) return;

    GameObject* pressed =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    if (_interrupted) {
        // Switched off by the press itself: the pointer was not yet known as pressing it there.
        if (pressed)
            ExecuteEvents::Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        return;
    }
    GameObject* click = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    // If nobody takes the down, the click target stands in as the pressed object, so it still gets
    // the up and counts repeated clicks.
    if (!pressed) pressed = click;

    double now = Time::unscaledTime();
    // Time is measured from the previous press on the same object. A mouse pressing at 1.0, 1.2
    // and 1.6 seconds counts 1, 2 and then 1 again, as the last gap of 0.4 is over the limit.
    if (pressed && pressed == data.lastPress.get() && now - data.clickTime < DoubleClickSeconds) ++data.clickCount;
    else data.clickCount = 1;
    data.clickTime = now;

    data.pointerPress = pressed;
    data.rawPointerPress = hit;
    data.pointerClick = click;
    data.lastPress = pressed;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(hit);
    // Sent before any movement, so the drag target can prepare or drop the threshold.
    if (GameObject* drag = data.pointerDrag.get())
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
}

void EventSystem::Release(PointerEventData& data, GameObject* hit) {
    data.pressed = false;  // let go: a switch-off from a handler below must not send a second up
    if (GameObject* press = data.pointerPress.get())
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (_interrupted) return;
    GameObject* upClick = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hit);
    GameObject* click = data.pointerClick.get();
    // The targets are compared, not the raw hits: pressing a button's label and releasing over its
    // background is still a click. The order is up, click, then end of drag.
    if (click && click == upClick && data.eligibleForClick)
        ExecuteEvents::Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    if (_interrupted) return;  // switched off by the click: the pointer was ended there
    if (GameObject* drag = data.pointerDrag.get(); drag && data.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    if (_interrupted) return;

    data.pressed = false;
    data.eligibleForClick = false;
    data.dragging = false;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    data.pointerClick.Reset();
    data.pointerDrag.Reset();

    if (data.isTouch) {
        // A lifted finger leaves whatever it was over.
        HandleEnterExit(data, nullptr);
        data.inUse = false;
    } else if (data.pointerEnter.get() != hit) {
        HandleEnterExit(data, hit);
    }
}

void EventSystem::Drag(PointerEventData& data) {
    GameObject* drag = data.pointerDrag.get();
    if (!data.pressed || !drag) return;
    if (!data.dragging) {
        float t = static_cast<float>(pixelDragThreshold);
        // Squares are compared, which saves a root. With a threshold of 10, a move of (6, 8) gives
        // 100 against 100 and starts the drag.
        if (!data.useDragThreshold || (data.position - data.pressPosition).SqrMagnitude() >= t * t) {
            ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
            if (_interrupted) {
                // OnDisable didn't see this drag, since dragging is set only after the begin call,
                // so its end is sent from here.
                ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
                return;
            }
            data.dragging = true;
        }
    }
    if (!data.dragging) return;
    // A drag taken over by another object ends the press: no click.
    if (GameObject* press = data.pointerPress.get(); press && press != drag) {
        // A button inside a draggable list is the usual case: once the list moves, the button is
        // let go and can't click. An object that handles both press and drag skips this and stays
        // eligible for a click.
        data.eligibleForClick = false;
        data.pointerPress.Reset();  // first, so a switch-off from the up does not send it again
        data.rawPointerPress.Reset();
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        if (_interrupted) return;
    }
    // The event that begins a drag also delivers its first OnDrag.
    ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::HandleEnterExit(PointerEventData& data, GameObject* newEnter) {
    // Without a live old object there is no shared parent to work out, so everything still hovered
    // is left, and the new object's whole chain is entered below.
    if (!newEnter || !data.pointerEnter) {
        // By index: an exit handler may switch the system off, which empties the list.
        for (size_t i = 0; i < data.hovered.size(); ++i)
            ExecuteEvents::Execute<IPointerExitHandler>(data.hovered[i].get(),
                                                        [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter.Reset();
            return;
        }
    }
    if (data.pointerEnter.get() == newEnter) return;
    // Parents shared by the old and new object get neither exit nor enter. Moving from A to B
    // inside one panel exits A and enters B, and the panel hears nothing.
    GameObject* root = CommonRoot(data.pointerEnter.get(), newEnter);
    if (GameObject* old = data.pointerEnter.get()) {
        for (Transform* t = &old->transform(); t && t->gameObject() != root; t = t->parent()) {
            GameObject* g = t->gameObject();
            ExecuteEvents::Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
            // References to destroyed objects are dropped along with the one just left.
            std::erase_if(data.hovered, [g](const Ref<GameObject>& r) { return r.get() == g || !r; });
        }
    }
    data.pointerEnter = newEnter;
    // Goes from the object upwards, so hovered lists the innermost object first.
    for (Transform* t = &newEnter->transform(); t && t->gameObject() != root; t = t->parent()) {
        GameObject* g = t->gameObject();
        ExecuteEvents::Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
        data.hovered.emplace_back(g);
    }
}

// ---- selection and text --------------------------------------------------------------------------

void EventSystem::SetSelectedGameObject(GameObject* go) {
    if (_selecting) {
        Log::Warning("EventSystem: selection changed while a selection change was being handled; ignored");
        return;
    }
    // Selecting the selected object again sends nothing.
    if (go == _selected.get()) return;
    _selecting = true;
    BaseEventData e(this);
    ExecuteEvents::Execute<IDeselectHandler>(_selected.get(), [&](IDeselectHandler& h) { h.OnDeselect(e); });
    // Changed between the two calls: OnDeselect still finds the old selection, OnSelect the new
    // one.
    _selected = go;
    ExecuteEvents::Execute<ISelectHandler>(go, [&](ISelectHandler& h) { h.OnSelect(e); });
    _selecting = false;
}

void EventSystem::SendTextInput(std::string_view utf8) {
    ExecuteEvents::Execute<ITextInputHandler>(_selected.get(), [&](ITextInputHandler& h) { h.OnTextInput(utf8); });
}

void EventSystem::SendKey(UiKey key) {
    ExecuteEvents::Execute<ITextInputHandler>(_selected.get(), [&](ITextInputHandler& h) { h.OnKey(key); });
}

// ---- the frame ------------------------------------------------------------------------------------

void EventSystem::ProcessFrame() {
    // The swap hands handlers an empty queue, so input queued during this loop waits for the next
    // frame and doesn't disturb the iteration.
    std::swap(_queued, _processing);
    for (const PointerInput& in : _processing) ProcessPointer(in);
    _processing.clear();
    if (readInputModule) ReadInputModule();
}

void EventSystem::ReadInputModule() {
    bool mouseHeld = false;
    for (const Touch& t : Input::touches()) {
        PointerInput in;
        in.pointerId = t.fingerId;
        in.position = t.position;
        // An emulated touch is the mouse button, so it is treated as a mouse and keeps its hover
        // after the release.
        in.isTouch = !t.emulated;
        mouseHeld = mouseHeld || t.emulated;
        switch (t.phase) {
            case TouchPhase::Began: in.phase = PointerPhase::Down; break;
            case TouchPhase::Moved: in.phase = PointerPhase::Move; break;
            case TouchPhase::Ended: in.phase = PointerPhase::Up; break;
            case TouchPhase::Canceled: in.phase = PointerPhase::Cancel; break;
            // A resting finger needs no event. A held but still mouse has already set mouseHeld,
            // so the hover code below leaves it alone.
            case TouchPhase::Stationary: continue;
        }
        ProcessPointer(in);
        if (t.emulated) {
            // Remembers where the press took the mouse, so hovering resumes from there.
            _lastMouse = t.position;
            _mouseKnown = true;
        }
    }
    // The mouse hovers between presses: enter and exit follow it.
    if (!mouseHeld) {
        Vector2 m = Input::mousePosition();
        // The first reading is only stored. From then on a move is sent just when the position
        // differs, using pointer 0.
        if (_mouseKnown && m != _lastMouse) ProcessPointer({0, m, PointerPhase::Move, false, PointerButton::Left});
        _lastMouse = m;
        _mouseKnown = true;
    }
}

}  // namespace vask
