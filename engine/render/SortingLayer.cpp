// The sorting layer list.
#include "engine/render/SortingLayer.h"

namespace vask {

namespace {
// Keeps one process-wide list in which a layer's position is its draw rank and its id is a
// separate handle that renderers store. Lookups scan the list.
struct Layers {
    std::vector<SortingLayer::Layer> list{{SortingLayer::DefaultId, "Default"}};
    int nextId = 1;
};
Layers& L() {
    static Layers layers;
    return layers;
}
}  // namespace

int SortingLayer::Add(std::string_view name) {
    // Adding a known name returns its existing id, so repeated calls do not create duplicates.
    if (int id = NameToID(name); id >= 0) return id;
    auto& l = L();
    int id = l.nextId++;
    l.list.push_back({id, std::string(name)});
    return id;
}

const std::vector<SortingLayer::Layer>& SortingLayer::layers() { return L().list; }

int SortingLayer::NameToID(std::string_view name) {
    for (const Layer& layer : L().list)
        if (layer.name == name) return layer.id;
    return -1;
}

std::string SortingLayer::IDToName(int id) {
    for (const Layer& layer : L().list)
        if (layer.id == id) return layer.name;
    return {};
}

// An unknown id ranks as the default layer: with Default, then ids 1 and 2, id 2 gives 2 and id 7
// gives 0.
int SortingLayer::GetLayerValueFromID(int id) {
    const auto& list = L().list;
    int defaultValue = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) return static_cast<int>(i);
        if (list[i].id == DefaultId) defaultValue = static_cast<int>(i);
    }
    return defaultValue;
}

bool SortingLayer::IsValid(int id) {
    for (const Layer& layer : L().list)
        if (layer.id == id) return true;
    return false;
}

void SortingLayer::ResetToDefault() {
    auto& l = L();
    l.list = {{DefaultId, "Default"}};
    // Numbering restarts, so an id kept from before may later name a different layer.
    l.nextId = 1;
}

}  // namespace vask
