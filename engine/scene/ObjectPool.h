// A pool of reusable scene objects (game objects or components on them): Get hands out a kept
// object, or makes one, and activates it; Release deactivates it and keeps it for the next Get, up
// to a most-kept count beyond which released objects are destroyed. Objects made for it are
// described by a creation hook; the get, release and destroy hooks let the owner set up and clear
// its objects. Objects destroyed from outside while kept drop out of the pool silently.
#pragma once

#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace vask {

template <class T>
class ObjectPool {
    static_assert(std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>,
                  "pools hold game objects or components");

public:
    struct Settings {
        std::function<T*()> create;                  // makes a new object (required)
        std::function<void(T&)> onGet;               // after it is activated
        std::function<void(T&)> onRelease;           // before it is deactivated
        std::function<void(T&)> onDestroy;           // before it is destroyed
        int defaultCapacity = 10;                    // room reserved for kept objects
        int maxSize = 10000;                         // most objects kept; more released ones are destroyed
        bool collectionCheck = true;                 // refuse (and log) releasing an object already kept
    };

    ObjectPool() = default;
    explicit ObjectPool(Settings settings) : _settings(std::move(settings)) {
        if (_settings.maxSize < 1) {
            Log::Warning("ObjectPool: most-kept count {} raised to 1", _settings.maxSize);
            _settings.maxSize = 1;
        }
        _kept.reserve(static_cast<size_t>(std::clamp(_settings.defaultCapacity, 0, _settings.maxSize)));
    }
    // Kept objects stay in the scene (the scene owns them); Clear destroys them.
    ~ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ObjectPool(ObjectPool&&) = default;
    ObjectPool& operator=(ObjectPool&&) = default;

    // A kept object (the last released first), else a new one; active on return. Null only when
    // the creation hook fails.
    T* Get() {
        T* object = nullptr;
        while (!_kept.empty() && !object) {
            object = _kept.back().get();
            _kept.pop_back();
            if (object && object->isDestroying()) object = nullptr;
        }
        if (!object) {
            object = _settings.create ? _settings.create() : nullptr;
            if (!object) {
                Log::Error("ObjectPool: the creation hook made nothing");
                return nullptr;
            }
            ++_made;
        }
        Owner(*object)->SetActive(true);
        if (_settings.onGet) _settings.onGet(*object);
        return object;
    }

    // Deactivates the object and keeps it, or destroys it when the pool already keeps its most.
    void Release(T* object) {
        if (!object || object->isDestroying()) return;
        if (_settings.collectionCheck && IsKept(object)) {
            Log::Error("ObjectPool: {} was released twice; the second release is ignored", Owner(*object)->name);
            return;
        }
        Prune();
        if (countInactive() >= _settings.maxSize) {
            DestroyOne(*object);
            return;
        }
        if (_settings.onRelease) _settings.onRelease(*object);
        if (object->isDestroying()) return;  // the hook destroyed it
        Owner(*object)->SetActive(false);
        _kept.emplace_back(object);
    }

    // Destroys every kept object.
    void Clear() {
        std::vector<Ref<T>> kept = std::move(_kept);
        _kept.clear();
        for (Ref<T>& r : kept)
            if (T* object = r.get(); object && !object->isDestroying()) DestroyOne(*object);
    }

    // Kept objects ready for Get.
    int countInactive() const {
        int n = 0;
        for (const Ref<T>& r : _kept)
            if (T* object = r.get(); object && !object->isDestroying()) ++n;
        return n;
    }
    // Objects the pool made and did not destroy itself.
    int countAll() const { return _made; }
    int countActive() const { return _made - countInactive(); }
    int maxSize() const { return _settings.maxSize; }

private:
    static GameObject* Owner(T& object) {
        if constexpr (std::is_same_v<T, GameObject>) return &object;
        else return object.gameObject();
    }
    bool IsKept(const T* object) const {
        return std::any_of(_kept.begin(), _kept.end(), [object](const Ref<T>& r) { return r.get() == object; });
    }
    void Prune() {
        std::erase_if(_kept, [](const Ref<T>& r) { return !r || r->isDestroying(); });
    }
    void DestroyOne(T& object) {
        if (_settings.onDestroy) _settings.onDestroy(object);
        if (_made > 0) --_made;
        Object::Destroy(Owner(object));
    }

    Settings _settings;
    std::vector<Ref<T>> _kept;
    int _made = 0;
};

}  // namespace vask
