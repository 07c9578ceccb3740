// Scene registry and the additive loader.
#include "engine/scene/Scene.h"

#include <deque>

#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask {

namespace {
// Keeps the scene builders, built scenes and pending loads in one shared Loader. Loads either
// build at once or wait in a queue that Poll serves one entry at a time, and both paths look for
// an existing scene before calling Build. While a builder runs, TargetScene directs new root
// objects to its scene.
struct Loader {
    std::map<std::string, SceneBuilder> builders;
    std::vector<std::unique_ptr<Scene>> scenes;
    std::deque<std::shared_ptr<SceneLoadOperation>> queue;
    Scene* active = nullptr;
    Scene* building = nullptr;
};

Loader& L() {
    static Loader loader;
    return loader;
}

Scene* Build(const std::string& name) {
    auto& l = L();
    auto it = l.builders.find(name);
    if (it == l.builders.end()) {
        Log::Error("SceneManager: no scene named \"{}\"", name);
        return nullptr;
    }
    // Listed before the builder runs, so a lookup by name from inside the builder finds this scene
    // instead of building it again.
    l.scenes.push_back(std::make_unique<Scene>(name));
    Scene* scene = l.scenes.back().get();
    // Saved and restored so that a builder which loads another scene gets its own target back
    // afterwards.
    Scene* previous = l.building;
    l.building = scene;
    it->second(*scene);
    l.building = previous;
    SceneManager::MarkLoadedFor(*scene);
    // Only the first scene becomes active by itself; later ones need SetActiveScene.
    if (!l.active) l.active = scene;
    return scene;
}
}  // namespace

void SceneManager::Register(const std::string& name, SceneBuilder builder) { L().builders[name] = std::move(builder); }

bool SceneManager::IsRegistered(const std::string& name) { return L().builders.contains(name); }

std::shared_ptr<SceneLoadOperation> SceneManager::LoadAdditiveAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName = name;
    if (!IsRegistered(name)) {
        Log::Error("SceneManager: no scene named \"{}\"", name);
        // An unknown name completes immediately with progress still 0 and is never queued.
        op->failed = op->isDone = true;
        return op;
    }
    L().queue.push_back(op);
    return op;
}

Scene* SceneManager::LoadNow(const std::string& name) {
    if (Scene* existing = GetSceneByName(name)) return existing;
    return Build(name);
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& s : L().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* SceneManager::ActiveScene() { return L().active; }
void SceneManager::SetActiveScene(Scene* scene) { L().active = scene; }
int SceneManager::sceneCount() { return static_cast<int>(L().scenes.size()); }
bool SceneManager::IsLoading() { return !L().queue.empty(); }

void SceneManager::Poll() {
    auto& l = L();
    if (l.queue.empty()) return;
    auto op = l.queue.front();
    l.queue.pop_front();
    Scene* scene = GetSceneByName(op->sceneName);
    // If the same name was queued twice, the second operation finds the scene already there and
    // just completes.
    if (!scene) scene = Build(op->sceneName);
    op->failed = scene == nullptr;
    // Progress reaches 1 even when the build failed, so callers must check failed as well.
    op->progress = 1;
    op->isDone = true;
}

Scene* SceneManager::TargetScene() {
    auto& l = L();
    if (l.building) return l.building;
    if (!l.active) {
        // Objects made before any scene loads (tests, bootstrap) go to an implicit scene.
        l.scenes.push_back(std::make_unique<Scene>("Untitled"));
        // Making it active means later calls reuse this scene rather than adding another.
        l.active = l.scenes.back().get();
        SceneManager::MarkLoadedFor(*l.active);
    }
    return l.active;
}

void SceneManager::Clear() {
    auto& l = L();
    l.scenes.clear();
    l.queue.clear();
    l.active = l.building = nullptr;
}

GameObject* Instantiate(const ObjectTemplate& objectTemplate, Transform* parent) {
    if (!objectTemplate) {
        Log::Error("Instantiate: empty template");
        return nullptr;
    }
    return objectTemplate(parent);
}

}  // namespace vask
