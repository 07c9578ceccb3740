// The registry of long-lived managers: ten fixed keys, filled by the managers themselves.
#include "core/SingletonService.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/platform/Log.h"

namespace vask {

namespace service_detail {
// Turns a C++ type into a slot number by comparing its demangled name with a fixed table. The
// header's templates call these helpers and cache the result per type, so the string work runs
// once for each type looked up.
std::string QualifiedTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The demangler allocates its result with malloc, so it is freed here after the copy; freeing
    // null after a failure does nothing.
    std::free(demangled);
    return name;
}

std::string ShortTypeName(const std::string& qualified) {
    auto pos = qualified.rfind("::");
    // Skips both colons: in "vask::GameManager" the match is at 4, so the name starts at 6.
    return pos == std::string::npos ? qualified : qualified.substr(pos + 2);
}
}  // namespace service_detail

const std::array<const char*, SingletonService::KeyCount>& SingletonService::KeyNames() {
    // A name's position here is its slot index.
    static const std::array<const char*, KeyCount> names = {
        "vask::MainMenuManager", "vask::GameManager", "vask::CloudServicesManager", "vask::AdManager",
        "vask::ShopManager",     "vask::UnitMenuManager", "vask::MapManager",       "vask::TimerManager",
        "vask::CameraController", "vask::PartyLabelService",
    };
    return names;
}

void SingletonService::Initialize() { _current = std::make_unique<SingletonService>(); }

int SingletonService::SlotOfName(const std::string& qualifiedName) {
    const auto& names = KeyNames();
    for (int i = 0; i < KeyCount; ++i)
        if (qualifiedName == names[i]) return i;
    return -1;
}

void SingletonService::LogUndeclaredRegister(const std::string& typeName) {
    Log::Error("Trying to Register with non-existing key! {}", typeName);
}

void SingletonService::LogUndeclaredGet(const std::string& typeName) {
    Log::Error("Trying to get service that not exists! {}", typeName);
}

}  // namespace vask
