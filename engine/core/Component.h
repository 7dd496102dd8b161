// SPDX-License-Identifier: MIT
#pragma once
// Base of every behaviour attached to a game object: the lifecycle hooks and the helpers game code uses.
#include <string>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Scene;
class Runtime;
class Collider2D;
class FieldTable;
struct TypeInfo;

class Component : public Object {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    /// Authored fields of the base: the enabled flag.
    static void Describe(FieldTable& t);

    GameObject& gameObject() const { return *_owner; }
    Scene& scene() const;
    Runtime& runtime() const;

    bool enabled() const { return _enabled; }
    /// Switches the component on or off; runs OnEnable/OnDisable when its object is active.
    void SetEnabled(bool on);
    /// Enabled, awake and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return _started; }
    /// True once Destroy was called on its object (the object goes at the end of the frame).
    bool IsDestroying() const;
    /// Position in the scene's listing order (creation order).
    uint64_t ListingSeq() const { return _seq; }
    const TypeInfo* Type() const { return _type; }

    // Hooks, each with one meaning.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnTriggerExit2D(Collider2D&) {}
    virtual void OnTransformChildrenChanged() {}

    template <class T>
    T* GetComponent() const;

protected:
    /// True for the component that gives its object a rectangle laid out by the user interface (RectTransform).
    virtual bool MakesRectangle() const { return false; }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* _owner = nullptr;
    const TypeInfo* _type = nullptr;
    uint64_t _seq = 0;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledCalled = false;  // OnEnable ran and OnDisable not yet
    bool _started = false;
    bool _pendingStart = false;
};

}  // namespace engine
