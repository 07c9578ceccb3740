// Layer names live for the whole run, like the project's layer settings.
#include "engine/physics/Layers.h"

#include <array>

#include "engine/platform/Log.h"

namespace vask {

namespace {
// Keeps one table of 32 layer names, built on first use, which the lookups read and SetLayerName
// changes.
std::array<std::string, LayerMask::Count>& Names() {
    static std::array<std::string, LayerMask::Count> names = [] {
        std::array<std::string, LayerMask::Count> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
}  // namespace

const std::string& LayerMask::LayerToName(int layer) {
    // The result is a reference, so the out-of-range answer needs a string that outlives the call.
    static const std::string empty;
    if (layer < 0 || layer >= Count) return empty;
    return Names()[static_cast<size_t>(layer)];
}

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // of them.
    if (name.empty()) return -1;
    for (int i = 0; i < Count; ++i)
        if (Names()[static_cast<size_t>(i)] == name) return i;
    return -1;
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= Count) {
        Log::Warning("LayerMask: layer {} is out of range 0..{}; name '{}' ignored", layer, Count - 1, name);
        return;
    }
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int32_t mask = 0;
    // An unknown name gives -1, which Of turns into 0. Names on layers 0 and 3 give 1 | 8 = 9.
    for (std::string_view n : names) mask |= Of(NameToLayer(n));
    return mask;
}

}  // namespace vask
