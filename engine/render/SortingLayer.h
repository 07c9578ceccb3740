// Sorting layers: named, numbered draw groups. "Default" (id 0) is always first; layers added later
// draw over it in the order they were added, unless moved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vask {

class SortingLayer {
public:
    struct Layer {
        int id;
        std::string name;
    };
    static constexpr int DefaultId = 0;

    // Adds a layer drawn above the existing ones and returns its id; an existing name returns its id.
    static int Add(std::string_view name);
    static const std::vector<Layer>& layers();  // in draw order
    // The id of a named layer; -1 when there is none.
    static int NameToID(std::string_view name);
    // The name of a layer, empty when the id is unknown.
    static std::string IDToName(int id);
    // Its place in the draw order; unknown ids draw as "Default".
    static int GetLayerValueFromID(int id);
    static bool IsValid(int id);
    // Back to "Default" only (tests).
    static void ResetToDefault();
};

}  // namespace vask
