// What the event system hands to UI handlers: pointer data, raycast hits and the handler
// interfaces a component implements to hear pointer, drag, selection and text events.
#pragma once

#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Object.h"

namespace vask {

class EventSystem;
class GameObject;
class Graphic;
class BaseRaycaster;
class Collider2D;

struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;       // set for interface hits
    Collider2D* collider = nullptr;   // set for world hits
    BaseRaycaster* module = nullptr;
    int sortingOrder = 0;  // of the canvas (interface) or of the object's renderer (world)
    int depth = 0;         // draw position within the canvas (world: the sorting layer's place); higher is in front
    Vector2 screenPosition;
    Vector2 worldPosition;  // world hits: the point in the world under the pointer
    bool fromInterface = false;  // found by an interface (canvas) raycaster; set by the event system
    bool isValid() const { return gameObject != nullptr; }
};

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : eventSystem(system) {}
    EventSystem* eventSystem;
    // A handler may mark the event used so that later ones know.
    bool used = false;
    void Use() { used = true; }
};

enum class PointerButton { Left, Right, Middle };

class PointerEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;
    // The mouse is finger 0; touches use their finger ids.
    int pointerId = 0;
    bool isTouch = false;
    PointerButton button = PointerButton::Left;
    Vector2 position, delta, pressPosition;
    RaycastResult pointerCurrentRaycast, pointerPressRaycast;
    // The object under the pointer that received enter; the objects that received press, the raw hit
    // at press time, and drag.
    Ref<GameObject> pointerEnter, pointerPress, rawPointerPress, pointerDrag, pointerClick, lastPress;
    bool eligibleForClick = false;
    bool dragging = false;
    // Drags start only after the pointer has moved past the event system's threshold.
    bool useDragThreshold = true;
    bool pressed = false;
    int clickCount = 0;
    double clickTime = 0;
    // The objects that received enter and no exit yet (the entered one and its parents).
    std::vector<Ref<GameObject>> hovered;
    bool inUse = false;  // a tracked pointer (pressed or hovering)
};

// Keys an edited text field understands.
enum class UiKey { Backspace, Delete, Left, Right, Home, End, Return, Escape };

class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
class IInitializePotentialDragHandler { public: virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData& e) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };
class ISelectHandler { public: virtual ~ISelectHandler() = default; virtual void OnSelect(BaseEventData& e) = 0; };
class IDeselectHandler { public: virtual ~IDeselectHandler() = default; virtual void OnDeselect(BaseEventData& e) = 0; };
// Text typed and editing keys, sent to the selected object.
class ITextInputHandler {
public:
    virtual ~ITextInputHandler() = default;
    virtual void OnTextInput(std::string_view utf8) = 0;
    virtual void OnKey(UiKey key) = 0;
};

}  // namespace vask
