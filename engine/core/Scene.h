// SPDX-License-Identifier: MIT
#pragma once
// A scene: owns its objects in creation order, runs their hooks, instantiates, destroys and answers queries.
// Inert scenes hold templates and scene prototypes: their objects never wake and are never found by queries.
#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace engine {

class Runtime;
class SpatialIndex;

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
    /// False until the scene's first step ran its Start pass: a scene loaded at the end of a frame's logic is only
    /// awake when that frame is drawn.
    bool HasStepped() const { return _stepped; }
    /// Counts the changes to what the user interface lays out (GameObject::NoteUiChange): the layout runs again
    /// only when it moved on.
    void NoteUiChange() {
        ++_uiChanges;
        _uiReshaped = true;
    }
    /// A change that moves or resizes one rectangle and its children only (a transform or rectangle field of a
    /// rectangle object): the layout may redo just that part of the tree. Past a few dozen in one frame, or after a
    /// change of another kind, it lays out everything.
    void NoteUiMove(GameObject& go) {
        ++_uiChanges;
        if (_uiReshaped) return;
        if (_uiMoved.size() >= kMaxUiMoves) _uiReshaped = true;
        else _uiMoved.push_back(&go);
    }
    uint64_t UiChanges() const { return _uiChanges; }
    /// True when a change since the last TakeUiMoves was not a move (a child, an active flag, a component...).
    bool UiReshaped() const { return _uiReshaped; }
    /// The rectangles moved since the last call (some may repeat), and forgets them and the reshaped mark.
    std::vector<GameObject*> TakeUiMoves() {
        std::vector<GameObject*> out;
        out.swap(_uiMoved);
        _uiReshaped = false;
        return out;
    }
    static constexpr size_t kMaxUiMoves = 64;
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

    const std::vector<GameObject*>& Roots() const {
        if (_goneRoots) DropGoneRoots();
        return _roots;
    }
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
        ForEachOfType<T>([&](T* c) { out.push_back(c); }, includeInactive);
        return out;
    }
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachOfType<T>(
            [&](T* c) {
                found = c;
                return false;
            },
            includeInactive);
        return found;
    }
    /// Calls f(T*) for each component of type T (or derived) in listing order, on active objects unless asked,
    /// without building a list; a bool-returning f stops the walk by returning false.
    template <class T, class F>
    void ForEachOfType(F&& f, bool includeInactive = false) const {
        auto visit = [&](Component* c) {
            if constexpr (std::is_same_v<decltype(f(static_cast<T*>(c))), bool>) return f(static_cast<T*>(c));
            else {
                f(static_cast<T*>(c));
                return true;
            }
        };
        const std::vector<Component*>* list = ExactList(typeid(T));
        if (!list) {
            if (!_inert) ForEachOfMixedTypes(typeid(T), includeInactive, visit);
            return;
        }
        // By index: a callback may add components of this type (those joining now are not visited).
        const size_t n = list->size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = (*list)[i];
            if (!Listed(*c, includeInactive)) continue;
            if (!visit(c)) return;
        }
    }
    /// The spatial index of the live components of type T in this scene (made on first use, kept with the scene).
    template <class T>
    SpatialIndex& IndexOf() {
        // The battle asks for the same index many times a frame: remember the last one asked for.
        if (_lastIndex && _lastIndexType == std::type_index(typeid(T))) return *_lastIndex;
        SpatialIndex& index = IndexOf(*RequireType(typeid(T)));
        _lastIndexType = typeid(T);
        _lastIndex = &index;
        return index;
    }
    SpatialIndex& IndexOf(const TypeInfo& type);
    /// The scene's list of components of exactly this type in listing order (gone ones included until the end of
    /// the frame), or null when the type has registered subtypes or none are listed.
    const std::vector<Component*>* ExactTypeList(const TypeInfo& type) const;
    /// Counts the end-of-frame clean-ups that removed gone components from the lists.
    uint64_t Compactions() const { return _compactions; }
    /// True when a query finds c: its object not yet gone and active in the hierarchy (unless includeInactive).
    static bool Listed(const Component& c, bool includeInactive) {
        const GameObject& g = c.gameObject();
        return g.GetWorld() && (includeInactive || g.activeInHierarchy());
    }

    // The frame's passes (called by the runtime).
    void RunStart();
    void RunUpdate();
    void RunLateUpdate();

    // Internal bookkeeping used by GameObject.
    void OnComponentAdded(Component& c);
    void RootAdded(GameObject& go);
    void RootRemoved(GameObject& go);
    void TagChanged(GameObject& go, const std::string& oldTag);
    uint64_t NextSeq() { return ++_seq; }

private:
    const TypeInfo* RequireType(std::type_index t) const;
    /// The single per-type list for t when t has no subtypes (an empty list when none were made), else null.
    const std::vector<Component*>* ExactList(std::type_index t) const;
    /// The components of t and its subtypes merged into listing order (the rare case of a type with subtypes).
    void ForEachOfMixedTypes(std::type_index t, bool includeInactive, const std::function<bool(Component*)>& f) const;
    void DestroyNow(GameObject& go);
    /// The end of an Instantiate: wakes the copied tree and tells the parent it has a new child.
    GameObject* WakeCopy(GameObject& root, GameObject* parent);
    void CompactLists();
    GameObject* CloneNode(const GameObject& src, GameObject* parent, CopyContext& ctx,
                          std::vector<std::pair<Component*, const Component*>>& comps);

    Runtime& _runtime;
    std::string _name;
    bool _inert;
    bool _stepped = false;
    uint64_t _uiChanges = 0;
    bool _uiReshaped = true;
    std::vector<GameObject*> _uiMoved;
    uint64_t _seq = 0;
    std::vector<std::unique_ptr<GameObject>> _objects;  // creation order
    mutable std::vector<GameObject*> _roots;
    mutable bool _goneRoots = false;  // destroyed roots still in _roots (dropped all at once, before any read)
    void DropGoneRoots() const;
    std::vector<Component*> _components;  // creation order
    std::vector<Component*> _updaters, _lateUpdaters;  // those of types with an Update (LateUpdate), creation order
    std::unordered_map<const TypeInfo*, std::vector<Component*>> _byType;
    uint64_t _byTypeKeys = 0;  // moves on when _byType gains or loses a type
    struct ExactHit {
        const char* name = nullptr;
        uint64_t types = 0, keys = 0;
        const std::vector<Component*>* list = nullptr;
    };
    mutable std::array<ExactHit, 64> _exactHits{};  // ExactList's answers by type name
    struct TagHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    /// Objects by tag, in listing order (gone ones until the end of the frame).
    std::unordered_map<std::string, std::vector<GameObject*>, TagHash, std::equal_to<>> _byTag;
    void Tagged(GameObject& go);
    std::vector<Component*> _pendingStart;
    std::vector<GameObject*> _destroyQueue;
    bool _needsCompact = false;
    uint64_t _compactions = 0;
    std::unordered_map<const TypeInfo*, std::unique_ptr<SpatialIndex>> _indexes;
    std::type_index _lastIndexType = typeid(void);
    SpatialIndex* _lastIndex = nullptr;
};

template <class T>
T* GameObject::AddComponent() {
    const TypeInfo* info = _scene->registry().Find(typeid(T));
    if (!info) throw std::logic_error("component type not registered");
    return static_cast<T*>(AddComponentOfType(*info));
}

}  // namespace engine
