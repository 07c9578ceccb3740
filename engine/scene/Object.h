// Base of everything in a scene, and Ref<T>: a non-owning handle that reads as null once its
// object or component has been destroyed, so no reference ever dangles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vask {

namespace detail {
struct Liveness {
    bool alive = true;
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique per run, increasing in creation order; the stable tie-break wherever order matters.
    int64_t instanceId() const { return _instanceId; }
    // True from Destroy() until the end of the frame, when the object really goes.
    bool isDestroying() const { return _destroying; }

    // Destroys at the end of this frame (or once delaySeconds of game time have passed).
    static void Destroy(Object* object, float delaySeconds = 0);

    const std::shared_ptr<detail::Liveness>& liveness();

protected:
    friend class Engine;
    bool _destroying = false;

private:
    int64_t _instanceId;
    std::shared_ptr<detail::Liveness> _liveness;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : _ptr(object) {
        if (object) _life = static_cast<Object*>(object)->liveness();
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return _life && _life->alive ? _ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void Reset() { _life.reset(); _ptr = nullptr; }

private:
    std::shared_ptr<detail::Liveness> _life;
    T* _ptr = nullptr;
};

}  // namespace vask
