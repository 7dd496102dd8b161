#pragma once
// A scene: owns its objects in creation order, runs their hooks, instantiates, destroys and answers queries.
// Inert scenes hold templates and scene prototypes: their objects never wake and are never found by queries.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace engine {

class Runtime;

class Scene {
public:
    Scene(Runtime& runtime, std::string name, bool inert);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Runtime& runtime() const { return _runtime; }
    const TypeRegistry& registry() const;
    const std::string& name() const { return _name; }
    bool IsInert() const { return _inert; }
    int buildIndex = -1;

    /// A new empty object (active, at the origin) under parent, or at the root.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    /// Copies source and its children in their current state (authored fields only), remaps references into the copy,
    /// places it at the world position and Z rotation under parent, then wakes it.
    GameObject* Instantiate(const GameObject& source, Vec3 position, float rotation, GameObject* parent = nullptr);
    /// Copies source keeping its local placement, under parent.
    GameObject* Instantiate(const GameObject& source, GameObject* parent = nullptr);
    /// Copies several trees at once (references between them remapped too); the copies are not woken.
    std::vector<GameObject*> CloneTrees(const std::vector<const GameObject*>& roots, GameObject* parent, CopyContext& ctx);
    /// Runs Awake and OnEnable for a tree just placed in this scene (listing order).
    void Wake(GameObject& root);
    /// Marks an object (and its children) to go at the end of the frame.
    void Destroy(GameObject& go);
    /// Runs the pending destroys now (end of frame), children first.
    void ProcessDestroys();
    /// Destroys every object (scene unload).
    void DestroyAll();

    const std::vector<GameObject*>& Roots() const { return _roots; }
    /// Every object in listing (creation) order, including ones waiting to be destroyed.
    std::vector<GameObject*> AllObjects() const;
    size_t ObjectCount() const { return _objects.size(); }

    // Queries, in listing order.
    std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
    GameObject* FindWithTag(std::string_view tag) const;
    GameObject* FindObject(std::string_view name) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachOfType(typeid(T), includeInactive, [&](Component* c) { out.push_back(static_cast<T*>(c)); });
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachOfType(typeid(T), includeInactive, [&](Component* c) {
            if (!found) found = static_cast<T*>(c);
        });
        return found;
    }

    // The frame's passes (called by the runtime).
    void RunStart();
    void RunUpdate();
    void RunLateUpdate();

    // Internal bookkeeping used by GameObject.
    void OnComponentAdded(Component& c);
    void RootAdded(GameObject& go);
    void RootRemoved(GameObject& go);
    uint64_t NextSeq() { return ++_seq; }

private:
    void ForEachOfType(std::type_index t, bool includeInactive, const std::function<void(Component*)>& f) const;
    void DestroyNow(GameObject& go);
    /// The end of an Instantiate: wakes the copied tree and tells the parent it has a new child.
    GameObject* WakeCopy(GameObject& root, GameObject* parent);
    void CompactLists();
    GameObject* CloneNode(const GameObject& src, GameObject* parent, CopyContext& ctx,
                          std::vector<std::pair<Component*, const Component*>>& comps);

    Runtime& _runtime;
    std::string _name;
    bool _inert;
    uint64_t _seq = 0;
    std::vector<std::unique_ptr<GameObject>> _objects;  // creation order
    std::vector<GameObject*> _roots;
    std::vector<Component*> _components;  // creation order
    std::unordered_map<const TypeInfo*, std::vector<Component*>> _byType;
    std::vector<Component*> _pendingStart;
    std::vector<GameObject*> _destroyQueue;
    bool _needsCompact = false;
};

template <class T>
T* GameObject::AddComponent() {
    const TypeInfo* info = _scene->registry().Find(typeid(T));
    if (!info) throw std::logic_error("component type not registered");
    return static_cast<T*>(AddComponentOfType(*info));
}

}  // namespace engine
