// SPDX-License-Identifier: MIT
#pragma once
// The slot table every scene object and component lives in, and generational references into it.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class World;

/// Base of everything a Ref can point to: game objects and components.
class Object {
public:
    virtual ~Object() = default;
    uint32_t SlotIndex() const { return _slot; }
    uint32_t Generation() const { return _gen; }
    /// Slot and generation in one number: no other object of the run, live or gone, has the same key.
    uint64_t Key() const { return (uint64_t(_slot) << 32) | _gen; }
    World* GetWorld() const { return _world; }

private:
    friend class World;
    World* _world = nullptr;
    uint32_t _slot = 0;
    uint32_t _gen = 0;
};

/// The slot table: a slot's generation is bumped when its object goes, so old references read missing.
class World {
public:
    void Register(Object& o);
    void Unregister(Object& o);
    /// The object in the slot if its generation still matches, else null.
    Object* Resolve(uint32_t slot, uint32_t gen) const {
        if (slot >= _slots.size()) return nullptr;
        const Slot& s = _slots[slot];
        return s.gen == gen ? s.obj : nullptr;
    }
    size_t LiveCount() const { return _slots.size() - _free.size(); }
    /// Counts re-parentings and added components: what a lookup of a component up the tree can change with.
    uint64_t HierarchyVersion() const { return _hierarchy; }
    void HierarchyChanged() { ++_hierarchy; }

private:
    uint64_t _hierarchy = 0;
    struct Slot {
        uint32_t gen = 1;
        Object* obj = nullptr;
    };
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
};

/// A generational reference to a game object or component; get() is null once the target is destroyed.
/// The pointer it gives is valid only until the current hook returns or the next wait.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            const Object* o = p;
            _world = o->GetWorld();
            _slot = o->SlotIndex();
            _gen = o->Generation();
        }
    }
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (!_world) return nullptr;
        return static_cast<T*>(_world->Resolve(_slot, _gen));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// True when the reference was never set (as opposed to set and now missing).
    bool IsNull() const { return _world == nullptr; }
    void Reset() { _world = nullptr; }
    bool operator==(const Ref& o) const { return _world == o._world && (!_world || (_slot == o._slot && _gen == o._gen)); }
    bool operator==(const T* p) const { return get() == p; }

private:
    World* _world = nullptr;
    uint32_t _slot = 0;
    uint32_t _gen = 0;
};

}  // namespace engine
