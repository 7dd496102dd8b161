// SPDX-License-Identifier: MIT
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/FieldTraits.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SpatialIndex.h"

namespace engine {

// Composes two placements so that `o` is applied first and this one second, which is why a world
// matrix is parent times local. With this a = 2, tx = 10 and an unrotated `o` with tx = 3, the
// result has tx = 2 * 3 + 10 = 16.
Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    r.sz = sz * o.sz;
    r.tz = sz * o.tz + tz;
    return r;
}

Affine Affine::Inverse() const {
    Affine r;
    float det = a * d - b * c;
    // A flattened placement (an x or y scale of 0) has no true inverse. Holding the determinant at
    // 1e-12 or beyond, with its sign kept, avoids dividing by zero, though the resulting entries
    // can be very large.
    if (std::fabs(det) < 1e-12f) det = det < 0 ? -1e-12f : 1e-12f;
    float inv = 1.f / det;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // The inverse offset is the old offset sent through the already inverted 2x2 part, so r.a to
    // r.d must be filled in first.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    // Depth is treated differently from x and y: a flat z scale inverts to 0, so every depth maps
    // to 0.
    float isz = std::fabs(sz) < 1e-12f ? 0.f : 1.f / sz;
    r.sz = isz;
    r.tz = -tz * isz;
    return r;
}

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::IsInert() const { return _scene->IsInert(); }

void GameObject::SetTag(std::string t) {
    if (t == _tag) return;
    // The old tag is kept because the scene is told after the change and gets both: the new tag on
    // the object, the old one as an argument.
    std::string old = std::move(_tag);
    _tag = std::move(t);
    _scene->TagChanged(*this, old);
}

Affine GameObject::LocalMatrix() const {
    float r = _localRotation * kDeg2Rad;
    // Most objects are not turned: skip the trigonometry for them (sin of a signed zero is that zero).
    float cs = r == 0 ? 1.f : Cos(r), sn = r == 0 ? r : Sin(r);
    Affine m;
    m.a = cs * _localScale.x;
    m.b = sn * _localScale.x;
    m.c = -sn * _localScale.y;
    m.d = cs * _localScale.y;
    m.tx = _localPosition.x;
    m.ty = _localPosition.y;
    m.sz = _localScale.z;
    m.tz = _localPosition.z;
    return m;
}

void GameObject::RefreshWorld() const {
    // Asking the parent for its matrix refreshes stale ancestors first. A clean object therefore
    // has clean ancestors, which is what lets MarkWorldDirty stop at an object that is already
    // dirty.
    _world = _parent ? _parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
    _worldDirty = false;
}

void GameObject::MarkWorldDirtySlow() {
    // Reached only when the cached matrix was clean, so repeated moves with no read of the matrix
    // in between tell the watcher once. The flag is set before the watcher is told, so a matrix
    // read from there is recomputed.
    _worldDirty = true;
    if (_watcher) _watcher->Changed(*this);
    for (GameObject* c : _children) c->MarkWorldDirty();
}

Vec3 GameObject::position() const {
    return _parent ? _parent->WorldMatrix().Apply(_localPosition) : _localPosition;
}

void GameObject::SetPosition(Vec3 world) {
    SetLocalPosition(_parent ? _parent->WorldMatrix().Inverse().Apply(world) : world);
}

// Adds up the angles along the parent chain without wrapping: 270 under a parent at 180 gives 450.
float GameObject::rotation() const {
    float r = _localRotation;
    for (GameObject* p = _parent; p; p = p->_parent) r += p->_localRotation;
    return r;
}

void GameObject::SetRotation(float degrees) {
    float parentRot = _parent ? _parent->rotation() : 0.f;
    SetLocalRotation(degrees - parentRot);
}

Vec3 GameObject::lossyScale() const {
    Vec3 s = _localScale;
    for (GameObject* p = _parent; p; p = p->_parent) s = Vec3::Scale(s, p->_localScale);
    return s;
}

// Turns the local +Y axis by the world rotation alone, so scale does not affect the length. At 90
// degrees the result is (-1, 0), up to rounding.
Vec2 GameObject::Up() const {
    float r = rotation() * kDeg2Rad;
    return {-Sin(r), Cos(r)};
}

Vec2 GameObject::Right() const {
    float r = rotation() * kDeg2Rad;
    return {Cos(r), Sin(r)};
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
    if (newParent == _parent) return;
    // The walk starts at the new parent itself, so parenting an object to itself is refused as
    // well.
    for (GameObject* p = newParent; p; p = p->_parent)
        if (p == this) return;  // would make a cycle
    // The world values depend on the current parent chain, so they must be read before the links
    // change.
    Vec3 wp = position();
    float wr = rotation();
    Vec3 ws = lossyScale();
    GameObject* oldParent = _parent;
    NoteUiChange();
    if (oldParent) oldParent->NoteUiChange();
    if (newParent) newParent->NoteUiChange();
    // An object is listed in exactly one place: its parent's children, or the scene's roots when
    // it has no parent.
    if (_parent) {
        std::erase(_parent->_children, this);
    } else {
        _scene->RootRemoved(*this);
    }
    _parent = newParent;
    if (_parent) {
        _parent->_children.push_back(this);
    } else {
        _scene->RootAdded(*this);
    }
    MarkWorldDirty();
    _scene->runtime().world().HierarchyChanged();
    if (keepWorld) {
        SetRotation(wr);
        Vec3 ps = _parent ? _parent->lossyScale() : Vec3::One();
        // Turns a world scale into a local one: 6 under a parent scale of 2 becomes 3. On an axis
        // where the parent's scale is almost 0, the world value is used as it is.
        auto safe = [](float a, float b) { return std::fabs(b) < 1e-9f ? a : a / b; };
        SetLocalScale({safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)});
        SetPosition(wp);
    }
    // A root has no parent to switch it off, so it counts as having an active one.
    RefreshActive(_parent ? _parent->_activeInHierarchy : true);
    if (_live) {
        if (oldParent) oldParent->NotifyChildrenChanged();
        if (_parent) _parent->NotifyChildrenChanged();
    }
}

void GameObject::NotifyChildrenChanged() {
    // By index: a hook may add components (those joining now are not told).
    const size_t n = _components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _components[i].get();
        if (c->IsActiveAndEnabled()) c->OnTransformChildrenChanged();
    }
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (auto* c : _children)
        if (c->_name == name) return c;
    return nullptr;
}

GameObject* GameObject::FindDescendant(std::string_view name) const {
    for (auto* c : _children) {
        if (c->_name == name) return c;
        if (auto* d = c->FindDescendant(name)) return d;
    }
    return nullptr;
}

// Empty parts are skipped, so "/a//b/" finds the same object as "a/b", and an empty path returns
// this object.
GameObject* GameObject::FindPath(std::string_view path) const {
    const GameObject* cur = this;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!part.empty()) {
            cur = cur->FindChild(part);
            if (!cur) return nullptr;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return const_cast<GameObject*>(cur);
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    for (GameObject* p = _parent; p; p = p->_parent)
        if (p == &ancestor) return true;
    return false;
}

void GameObject::SetActive(bool on) {
    if (_activeSelf == on) return;
    _activeSelf = on;
    NoteUiChange();
    RefreshActive(_parent ? _parent->_activeInHierarchy : true);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && _activeSelf;
    bool changed = now != _activeInHierarchy;
    _activeInHierarchy = now;
    if (changed && _watcher) _watcher->Changed(*this);
    // OnDisable goes only to components whose OnEnable has run, which `_enabledCalled` records.
    // The flag is changed before the hook, so a nested call does not run it twice.
    if (changed && _live && !now) {
        for (auto& c : _components)
            if (c->_enabledCalled) {
                c->_enabledCalled = false;
                c->OnDisable();
            }
    }
    if (changed && _live && now) {
        for (auto& c : _components) {
            // Awake runs once per component, at its object's first activation, even if the
            // component is disabled.
            if (!c->_awoken) {
                c->_awoken = true;
                c->Awake();
            }
            // Checked again after Awake, which may have disabled the component or deactivated the
            // object.
            if (c->_enabled && !c->_enabledCalled && _activeInHierarchy) {
                c->_enabledCalled = true;
                c->OnEnable();
            }
        }
    }
    // Passes on the member rather than `now`, since a hook above may have changed the state in the
    // meantime.
    for (auto* ch : _children) ch->RefreshActive(_activeInHierarchy);
}

void GameObject::NoteUiChangeSlow() { _scene->NoteUiChange(); }

void GameObject::NoteUiMoveSlow() { _scene->NoteUiMove(*this); }

void GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo* type) {
    c->_owner = this;
    c->_type = type;
    if (c->MakesRectangle()) _rectangle = true;
    NoteUiChange();
    // The reference is taken before the move below, which leaves `c` empty.
    Component& ref = *c;
    _scene->runtime().world().Register(ref);
    _scene->runtime().world().HierarchyChanged();
    _components.push_back(std::move(c));
    _scene->OnComponentAdded(ref);
}

Component* GameObject::AddComponentOfType(const TypeInfo& type) {
    if (!type.isComponent) return nullptr;
    std::unique_ptr<Component> c(type.makeComponent());
    Component* raw = c.get();
    Attach(std::move(c), &type);
    // On an inactive or not yet live object the hooks are left to RefreshActive, which runs them
    // on activation.
    if (_live && _activeInHierarchy) {
        raw->_awoken = true;
        raw->Awake();
        if (raw->_enabled && !raw->_enabledCalled && _activeInHierarchy && !raw->_owner->_destroying) {
            raw->_enabledCalled = true;
            raw->OnEnable();
        }
    }
    return raw;
}

// Component ------------------------------------------------------------------------------------------------------

void Component::Describe(FieldTable& t) { t.Add("enabled", &Component::_enabled); }

Scene& Component::scene() const { return _owner->scene(); }
Runtime& Component::runtime() const { return _owner->scene().runtime(); }
bool Component::IsDestroying() const { return _owner->IsDestroying(); }


void Component::SetEnabled(bool on) {
    if (_enabled == on) return;
    _enabled = on;
    _owner->NoteUiChange();
    // Only the flag is stored here; RefreshActive reads it when the object becomes active.
    if (!_owner->_live || !_owner->_activeInHierarchy) return;
    if (on && !_enabledCalled) {
        _enabledCalled = true;
        OnEnable();
    } else if (!on && _enabledCalled) {
        _enabledCalled = false;
        OnDisable();
    }
}

}  // namespace engine
