// The 32 physics layers: names for the numbered layers and masks built from them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vask {

class LayerMask {
public:
    static constexpr int Count = 32;
    static constexpr int32_t Everything = -1;
    static constexpr int32_t Nothing = 0;

    // The layer's name ("" for an unnamed layer or an index out of range).
    static const std::string& LayerToName(int layer);
    // The index of a named layer, or -1.
    static int NameToLayer(std::string_view name);
    // Names a layer (layer 0 is "Default" until renamed). Out of range: logged, ignored.
    static void SetLayerName(int layer, std::string name);
    // A mask with the bits of the named layers; unknown names add nothing.
    static int32_t GetMask(std::initializer_list<std::string_view> names);
    static constexpr int32_t Of(int layer) { return layer >= 0 && layer < Count ? int32_t(uint32_t(1) << layer) : 0; }
    static constexpr bool Contains(int32_t mask, int layer) { return (mask & Of(layer)) != 0; }
};

}  // namespace vask
