// SPDX-License-Identifier: MIT
#pragma once
// A node of the scene: name, tag, layer, active flags, a transform (position, Z rotation, scale) and components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Scene;
class SpatialIndex;

/// A 2D affine placement plus depth: x' = a*x + c*y + tx, y' = b*x + d*y + ty, z' = z*sz + tz.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, sz = 1, tz = 0;
    Vec3 Apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z * sz + tz}; }
    Affine operator*(const Affine& o) const;
    Affine Inverse() const;
};

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return _name; }
    void SetName(std::string n) { _name = std::move(n); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string t);
    bool CompareTag(std::string_view t) const { return _tag == t; }
    const std::string& layer() const { return _layer; }
    void SetLayer(std::string l) { _layer = std::move(l); }

    /// The object's own active flag.
    bool activeSelf() const { return _activeSelf; }
    /// Active itself and every ancestor active.
    bool activeInHierarchy() const { return _activeInHierarchy; }
    /// Sets the own active flag; components of objects that change state get Awake/OnEnable or OnDisable.
    void SetActive(bool on);
    bool IsDestroying() const { return _destroying; }
    /// True once the object has a rectangle (a RectTransform): it is laid out by the user interface.
    bool IsRectangle() const { return _rectangle; }
    /// For an object with a rectangle, tells its scene that what the user interface lays out has changed (the
    /// object's transform, active flag, children or components, or a rectangle field): the next frame lays out
    /// again. Every setter of what the layout reads calls it; a frame where nothing called it lays out nothing.
    void NoteUiChange() {
        if (_rectangle) NoteUiChangeSlow();
    }
    /// The same for a change that moves or resizes only this object's rectangle (its transform, a rectangle field):
    /// the layout may redo just this object and its children.
    void NoteUiMove() {
        if (_rectangle) NoteUiMoveSlow();
    }
    /// True for template and prototype trees, which never run hooks.
    bool IsInert() const;
    uint64_t ListingSeq() const { return _seq; }
    Scene& scene() const { return *_scene; }

    // Transform. Local values are relative to the parent; rotation is about Z in degrees.
    Vec3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p) {
        _localPosition = p;
        MarkWorldDirty();
        NoteUiMove();
    }
    float localRotation() const { return _localRotation; }
    void SetLocalRotation(float degrees) {
        _localRotation = degrees;
        MarkWorldDirty();
        NoteUiMove();
    }
    Vec3 localScale() const { return _localScale; }
    void SetLocalScale(Vec3 s) {
        _localScale = s;
        MarkWorldDirty();
        NoteUiMove();
    }
    /// World position (through every parent).
    Vec3 position() const;
    void SetPosition(Vec3 world);
    /// World rotation about Z in degrees.
    float rotation() const;
    void SetRotation(float degrees);
    /// Product of the scales up the chain.
    Vec3 lossyScale() const;
    Affine LocalMatrix() const;
    /// The placement in the world (through every parent); kept until this object or an ancestor moves.
    const Affine& WorldMatrix() const {
        if (_worldDirty) RefreshWorld();
        return _world;
    }
    Vec3 TransformPoint(Vec3 local) const { return WorldMatrix().Apply(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return WorldMatrix().Inverse().Apply(world); }
    /// The object's +Y axis in world space (unit length).
    Vec2 Up() const;
    Vec2 Right() const;

    // Hierarchy.
    GameObject* parent() const { return _parent; }
    /// Re-parents; keepWorld keeps the world position, rotation and scale.
    void SetParent(GameObject* newParent, bool keepWorld = true);
    const std::vector<GameObject*>& children() const { return _children; }
    size_t childCount() const { return _children.size(); }
    GameObject* GetChild(size_t i) const { return i < _children.size() ? _children[i] : nullptr; }
    /// Direct child with exactly this name.
    GameObject* FindChild(std::string_view name) const;
    /// Descendant (depth first, in child order) with exactly this name.
    GameObject* FindDescendant(std::string_view name) const;
    /// Descendant by a "/"-separated path of child names.
    GameObject* FindPath(std::string_view path) const;
    bool IsChildOf(const GameObject& ancestor) const;

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }
    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// First T on this object or any descendant (depth first); inactive ones too when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : _children)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->_parent)
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    /// Adds a component made by the registry; it gets Awake/OnEnable at once when the object is active.
    template <class T>
    T* AddComponent();
    Component* AddComponentOfType(const TypeInfo& type);

private:
    friend class Scene;
    friend class Component;
    void RefreshActive(bool parentActive);
    /// OnTransformChildrenChanged on every active and enabled component of this object.
    void NotifyChildrenChanged();
    void Attach(std::unique_ptr<Component> c, const TypeInfo* type);
    /// Marks the cached world matrix of this object and its descendants stale (a dirty object's descendants are
    /// all dirty, so the walk stops at one); tells a watching spatial index.
    void MarkWorldDirty() {
        if (!_worldDirty) MarkWorldDirtySlow();
    }
    void MarkWorldDirtySlow();
    void RefreshWorld() const;
    void NoteUiChangeSlow();
    void NoteUiMoveSlow();

    Scene* _scene;
    std::string _name;
    std::string _tag = "Untagged";
    std::string _layer = "Default";
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroying = false;
    bool _rectangle = false;  // has a RectTransform
    bool _live = false;  // Awake/OnEnable may run (set once the object is placed in a live scene)
    uint64_t _seq = 0;
    Vec3 _localPosition{};
    float _localRotation = 0;
    Vec3 _localScale{1, 1, 1};
    GameObject* _parent = nullptr;
    std::vector<GameObject*> _children;
    mutable Affine _world;
    mutable bool _worldDirty = true;
    friend class SpatialIndex;
    SpatialIndex* _watcher = nullptr;  // the index that places this object, told when it moves or (de)activates
    uint32_t _watchEntry = 0;          // this object's entry in that index
    std::vector<std::unique_ptr<Component>> _components;
};

template <class T>
T* Component::GetComponent() const {
    return _owner->GetComponent<T>();
}

// Asked of every component several times a frame: inline.
inline bool Component::IsActiveAndEnabled() const { return _enabled && _awoken && _owner->activeInHierarchy(); }

}  // namespace engine
