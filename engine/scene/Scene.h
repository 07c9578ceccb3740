// Scenes: named sets of root objects built by code. Loaded additively one at a time, never unloaded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vask {

class GameObject;
class SceneManager;

class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}
    const std::string& name() const { return _name; }
    bool isLoaded() const { return _loaded; }
    const std::vector<GameObject*>& rootObjects() const { return _roots; }

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Engine;
    friend class Transform;
    std::string _name;
    bool _loaded = false;
    std::vector<GameObject*> _roots;
};

// A scene's builder creates its objects (with the field values a scene would set) when it loads.
using SceneBuilder = std::function<void(Scene&)>;
// A template: makes a new object (and its children) under the given parent.
using ObjectTemplate = std::function<GameObject*(class Transform* parent)>;

struct SceneLoadOperation {
    std::string sceneName;
    float progress = 0;  // 0 until built, then 1
    bool isDone = false;
    bool failed = false;
};

class SceneManager {
public:
    static void Register(const std::string& name, SceneBuilder builder);
    static bool IsRegistered(const std::string& name);
    // Queues an additive load; it builds on a later frame, one scene per frame at most.
    // A scene that is already loaded or queued is not built twice.
    static std::shared_ptr<SceneLoadOperation> LoadAdditiveAsync(const std::string& name);
    // Builds at once (bootstrap and tests).
    static Scene* LoadNow(const std::string& name);
    static Scene* GetSceneByName(const std::string& name);
    static Scene* ActiveScene();
    static void SetActiveScene(Scene* scene);
    static int sceneCount();
    static bool IsLoading();

    static void Poll();   // once per frame, by the frame loop
    static void Clear();  // forgets loaded scenes and queued loads; builders stay registered (tests, shutdown)

    // The scene new root objects go to.
    static Scene* TargetScene();

    static void MarkLoadedFor(Scene& s) { s._loaded = true; }
};

// Makes a copy of a template under parent (Instantiate).
GameObject* Instantiate(const ObjectTemplate& objectTemplate, Transform* parent = nullptr);

}  // namespace vask
