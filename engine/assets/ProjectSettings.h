// The project's settings, packaged as one record ("ProjectSettings") and applied once at start-up
// before the first scene: the named physics layers, which pairs of layers never touch, the tags
// objects may carry and the sorting layers in draw order.
//
//   {"layers": [{"layer": 6, "name": "Soldiers"}, ...],
//    "ignoredCollisions": [{"a": "Soldiers", "b": "Player"}, ...],
//    "tags": ["Untagged", "MainCamera", "Player", ...],
//    "sortingLayers": ["Default", "Terrain", "Units", ...]}
//
// Applying replaces the earlier settings: layer names, the collision matrix (every other pair
// touches) and the sorting layers start again from the engine's defaults. Bad entries (a layer out
// of range, an unknown layer name in a pair, a repeated sorting layer) are logged and skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Record.h"

namespace vask {

struct LayerNameEntry {
    int layer = -1;
    std::string name;
};
VASK_RECORD(LayerNameEntry, layer, name)

struct LayerPair {
    std::string a, b;  // layer names
};
VASK_RECORD(LayerPair, a, b)

struct ProjectSettingsRecord {
    std::vector<LayerNameEntry> layers;
    std::vector<LayerPair> ignoredCollisions;
    std::vector<std::string> tags;
    std::vector<std::string> sortingLayers;
};
VASK_RECORD(ProjectSettingsRecord, layers, ignoredCollisions, tags, sortingLayers)

class ProjectSettings {
public:
    static constexpr const char* RecordName = "ProjectSettings";

    // Loads the packaged record and applies it; false (and the engine's defaults) when it is missing or unreadable.
    static bool LoadAndApply();
    static void Apply(const ProjectSettingsRecord& settings);

    // The tags of the applied settings ("Untagged" and "MainCamera" are always there).
    static const std::vector<std::string>& tags();
    static bool IsTagDefined(std::string_view tag);
};

}  // namespace vask
