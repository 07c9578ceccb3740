// Applying the project settings record to the physics layers, the collision matrix, the tags and
// the sorting layers.
#include "engine/assets/ProjectSettings.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/Log.h"
#include "engine/render/SortingLayer.h"

namespace vask {

namespace {
constexpr const char* Untagged = "Untagged";

std::vector<std::string>& Tags() {
    static std::vector<std::string> tags{Untagged, "MainCamera"};
    return tags;
}

void ApplyLayers(const std::vector<LayerNameEntry>& layers) {
    for (int i = 0; i < LayerMask::Count; ++i) LayerMask::SetLayerName(i, i == 0 ? "Default" : "");
    for (const LayerNameEntry& e : layers) {
        if (e.layer < 0 || e.layer >= LayerMask::Count) {
            Log::Warning("ProjectSettings: layer {} ('{}') is out of range 0..{}; skipped", e.layer, e.name,
                         LayerMask::Count - 1);
            continue;
        }
        int existing = LayerMask::NameToLayer(e.name);
        if (!e.name.empty() && existing >= 0 && existing != e.layer) {
            Log::Warning("ProjectSettings: layer name '{}' is already layer {}; layer {} left unnamed", e.name, existing,
                         e.layer);
            continue;
        }
        LayerMask::SetLayerName(e.layer, e.name);
    }
}

void ApplyCollisionMatrix(const std::vector<LayerPair>& pairs) {
    Physics2D::ResetCollisionMatrix();
    for (const LayerPair& p : pairs) {
        int a = LayerMask::NameToLayer(p.a), b = LayerMask::NameToLayer(p.b);
        if (a < 0 || b < 0) {
            Log::Warning("ProjectSettings: collision pair '{}' / '{}' names an unknown layer; skipped", p.a, p.b);
            continue;
        }
        Physics2D::IgnoreLayerCollision(a, b, true);
    }
}

void ApplyTags(const std::vector<std::string>& tags) {
    auto& out = Tags();
    out = {Untagged, "MainCamera"};  // the main camera lookup relies on its tag
    for (const std::string& t : tags) {
        if (t.empty()) {
            Log::Warning("ProjectSettings: an empty tag is skipped");
            continue;
        }
        if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
}

void ApplySortingLayers(const std::vector<std::string>& names) {
    SortingLayer::ResetToDefault();
    const std::string defaultName = SortingLayer::layers().front().name;  // a copy: adding layers moves the list
    bool defaultSeen = false;
    for (const std::string& n : names) {
        if (n.empty()) {
            Log::Warning("ProjectSettings: an empty sorting layer name is skipped");
            continue;
        }
        if (n == defaultName) {
            defaultSeen = true;
            continue;
        }
        if (!defaultSeen)
            Log::Warning("ProjectSettings: sorting layer '{}' is listed before '{}', which always draws first", n,
                         defaultName);
        if (SortingLayer::NameToID(n) >= 0) {
            Log::Warning("ProjectSettings: sorting layer '{}' is listed twice; the first place is kept", n);
            continue;
        }
        SortingLayer::Add(n);
    }
}
}  // namespace

bool ProjectSettings::LoadAndApply() {
    auto settings = Assets::LoadRecord<ProjectSettingsRecord>(RecordName);
    if (!settings) {
        Log::Error("ProjectSettings: the packaged settings could not be read; engine defaults apply");
        Apply(ProjectSettingsRecord{});
        return false;
    }
    Apply(*settings);
    return true;
}

void ProjectSettings::Apply(const ProjectSettingsRecord& settings) {
    ApplyLayers(settings.layers);
    ApplyCollisionMatrix(settings.ignoredCollisions);
    ApplyTags(settings.tags);
    ApplySortingLayers(settings.sortingLayers);
}

const std::vector<std::string>& ProjectSettings::tags() { return Tags(); }

bool ProjectSettings::IsTagDefined(std::string_view tag) {
    const auto& t = Tags();
    return std::find(t.begin(), t.end(), tag) != t.end();
}

}  // namespace vask
