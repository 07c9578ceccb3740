// The UI event system: hit-tests pointers against every raycaster (front-most canvas first), sends
// enter, exit, down, up, click and drag events to the handlers under the pointer, keeps the selected
// object (select and deselect events) and routes typed text to it.
//
// Input arrives from the input module each frame, or from code and tests through
// ProcessPointer / QueuePointer (pointer id, screen position, down, move, up), with the same result.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventData.h"

namespace vask {

enum class PointerPhase { Down, Move, Up, Cancel };

struct PointerInput {
    int pointerId = 0;  // the mouse is finger 0
    Vector2 position;   // screen pixels, origin bottom-left
    PointerPhase phase = PointerPhase::Move;
    bool isTouch = false;
    PointerButton button = PointerButton::Left;
};

class EventSystem : public Component {
public:
    // The live event system (the first one enabled), or null.
    static EventSystem* current();

    // Pixels a pressed pointer must move before a drag starts.
    int pixelDragThreshold = 10;
    // Reads pointers from the input module each frame (tests may switch it off to drive input alone).
    bool readInputModule = true;

    // Every hit under the screen point, front-most first: the canvases' hits, then the world's
    // (colliders seen through a Physics2DRaycaster). Clears results first.
    void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results);
    // The canvases' hits only (world raycasters are not asked). Clears results first.
    void RaycastInterface(Vector2 screenPoint, std::vector<RaycastResult>& results);
    // True when a raycast-target graphic of any canvas lies under the point; world objects never count.
    bool IsPointerOverUI(Vector2 screenPoint);
    // The object under a pointer that is being tracked (pressed or hovering), UI or world, or null.
    GameObject* ObjectUnderPointer(int pointerId) const;
    // Whether a tracked pointer is over a UI element; a world object under it does not count.
    bool IsPointerOverGameObject(int pointerId) const;

    // Handles one pointer event now.
    void ProcessPointer(const PointerInput& input);
    // Handles it at the start of the next frame, in order with the input module's.
    void QueuePointer(const PointerInput& input) { _queued.push_back(input); }
    // Typed text and editing keys, for the selected object.
    void SendTextInput(std::string_view utf8);
    void SendKey(UiKey key);

    GameObject* currentSelectedGameObject() const { return _selected.get(); }
    void SetSelectedGameObject(GameObject* go);
    bool alreadySelecting() const { return _selecting; }

    // The frame's input: queued events, then the input module's pointers (the UI system calls it).
    void ProcessFrame();

    void OnEnable() override;
    void OnDisable() override;

private:
    PointerEventData& Pointer(int id, bool isTouch);
    PointerEventData* FindPointer(int id);
    void HandleEnterExit(PointerEventData& data, GameObject* newEnter);
    void Press(PointerEventData& data, GameObject* hit);
    void Release(PointerEventData& data, GameObject* hit);
    void Drag(PointerEventData& data);
    void ReadInputModule();
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results, bool interfaceOnly);

    // Pointer slots are reused, so steady input allocates nothing.
    std::deque<PointerEventData> _pointers;
    std::vector<PointerInput> _queued, _processing;
    std::vector<RaycastResult> _hits;
    std::vector<BaseRaycaster*> _raycasters;
    Ref<GameObject> _selected;
    bool _selecting = false;
    // Set when the system is switched off by a handler while a pointer event is being handled:
    // the rest of that event is dropped.
    bool _interrupted = false;
    Vector2 _lastMouse{0, 0};
    bool _mouseKnown = false;
};

// Sending events to handler components (active and enabled ones) of an object.
namespace ExecuteEvents {
// Calls f on every handler component of go; true when there was one.
template <class H, class F>
bool Execute(GameObject* go, F&& f) {
    if (!go || go->isDestroying()) return false;
    bool any = false;
    const auto& comps = go->components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->isDestroying() || !c->isActiveAndEnabled()) continue;
        if (H* h = dynamic_cast<H*>(c)) {
            f(*h);
            any = true;
        }
    }
    return any;
}
template <class H>
bool CanHandle(GameObject* go) {
    if (!go || go->isDestroying()) return false;
    for (const auto& c : go->components())
        if (!c->isDestroying() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}
// The first object from go up through its parents that has a handler.
template <class H>
GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (CanHandle<H>(t->gameObject())) return t->gameObject();
    return nullptr;
}
// Sends to the first object up the hierarchy that handles it; returns that object.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* go, F&& f) {
    GameObject* target = GetEventHandler<H>(go);
    if (target) Execute<H>(target, f);
    return target;
}
}  // namespace ExecuteEvents

}  // namespace vask
