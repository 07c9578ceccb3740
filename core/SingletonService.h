// The registry of the game's ten long-lived managers, found by their type.
//
// The ten keys are fixed when the registry is made; each manager fills its own slot with
// SetManager<T>(this) and others find it with Get<T>() or a shortcut such as
// SingletonService::TimerManager(). The registry does not own what it holds: no scene is ever
// unloaded, so every registered manager outlives its users.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "core/IService.h"

namespace vask {

class MainMenuManager;
class GameManager;
class CloudServicesManager;
class AdManager;
class ShopManager;
class UnitMenuManager;
class MapManager;
class TimerManager;
class CameraController;
class PartyLabelService;

namespace service_detail {
// "vask::GameManager" for the type; the qualified name is unique per type.
std::string QualifiedTypeName(const std::type_info& type);
// "GameManager": the name used in messages.
std::string ShortTypeName(const std::string& qualified);
}  // namespace service_detail

class SingletonService : public IService {
public:
    static constexpr int KeyCount = 10;
    // The declared keys in slot order.
    static const std::array<const char*, KeyCount>& KeyNames();

    // Makes a new registry with its ten empty slots and makes it Current.
    static void Initialize();
    // The registry made by Initialize, or null before the bootstrap's creation step.
    static SingletonService* Current() { return _current.get(); }
    // Drops the registry (tests; a run keeps it until the process ends).
    static void ResetCurrent() { _current.reset(); }

    // Stores the manager in its type's slot, replacing an earlier one. An undeclared type only logs.
    template <class T>
    void SetManager(T* service) {
        static_assert(std::is_base_of_v<IService, T>, "managers implement IService");
        int slot = SlotOf<T>();
        if (slot < 0) {
            LogUndeclaredRegister(TypeName<T>());
            return;
        }
        _services[slot] = service;
    }

    // The manager of that type, or null while its slot is empty. An undeclared type logs and throws
    // std::logic_error: every type the game looks up is declared, so this only shows a coding fault.
    template <class T>
    T* Get() const {
        int slot = SlotOf<T>();
        if (slot < 0) {
            LogUndeclaredGet(TypeName<T>());
            throw std::logic_error("Trying to get service that not exists! " + TypeName<T>());
        }
        return static_cast<T*>(_services[slot]);
    }

    // Shortcuts for the managers that other code looks up (there is none for CloudServicesManager).
    // They are templates so that the caller, which knows the manager's type, instantiates them.
    template <class T = vask::MainMenuManager> static T* MainMenuManager() { return Current()->Get<T>(); }
    template <class T = vask::GameManager> static T* GameManager() { return Current()->Get<T>(); }
    template <class T = vask::AdManager> static T* AdManager() { return Current()->Get<T>(); }
    template <class T = vask::ShopManager> static T* ShopManager() { return Current()->Get<T>(); }
    template <class T = vask::UnitMenuManager> static T* UnitMenuManager() { return Current()->Get<T>(); }
    template <class T = vask::MapManager> static T* MapManager() { return Current()->Get<T>(); }
    template <class T = vask::TimerManager> static T* TimerManager() { return Current()->Get<T>(); }
    template <class T = vask::CameraController> static T* CameraController() { return Current()->Get<T>(); }
    template <class T = vask::PartyLabelService> static T* PartyLabelService() { return Current()->Get<T>(); }

    // Null-safe forms for code that can run before start-up made the registry.
    template <class T>
    static T* TryGet() {
        return Current() ? Current()->Get<T>() : nullptr;
    }
    template <class T>
    static void TryRegister(T* service) {
        if (Current()) Current()->SetManager<T>(service);
    }

private:
    template <class T>
    static const std::string& TypeName() {
        static const std::string name = service_detail::ShortTypeName(service_detail::QualifiedTypeName(typeid(T)));
        return name;
    }
    // The slot of a type, worked out once per type: the keys never change.
    template <class T>
    static int SlotOf() {
        static const int slot = SlotOfName(service_detail::QualifiedTypeName(typeid(T)));
        return slot;
    }
    static int SlotOfName(const std::string& qualifiedName);
    static void LogUndeclaredRegister(const std::string& typeName);
    static void LogUndeclaredGet(const std::string& typeName);

    static inline std::unique_ptr<SingletonService> _current;
    std::array<IService*, KeyCount> _services{};
};

}  // namespace vask
