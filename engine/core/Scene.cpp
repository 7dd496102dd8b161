// SPDX-License-Identifier: MIT
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/SpatialIndex.h"

namespace engine {

// Owns the objects of one scene and takes them from creation or cloning through waking, stepping
// and destruction. Components are also listed by type and by hook in creation order, so passes and
// queries need not walk the tree. Destroy only marks and queues; ProcessDestroys runs the hooks
// and unregisters, and CompactLists then clears the lists and frees the memory, so pointers stay
// good while a pass is running. An inert scene holds objects for copying, but keeps no tag or
// component lists and runs no hooks.
Scene::Scene(Runtime& runtime, std::string name, bool inert) : _runtime(runtime), _name(std::move(name)), _inert(inert) {}

Scene::~Scene() { DestroyAll(); }

const TypeRegistry& Scene::registry() const { return _runtime.registry(); }

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    auto go = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = go.get();
    raw->_seq = NextSeq();
    _runtime.world().Register(*raw);
    _objects.push_back(std::move(go));
    _roots.push_back(raw);
    // An object made here is live at once, unlike a clone, which waits for Wake.
    raw->_live = !_inert;
    raw->_activeInHierarchy = raw->_activeSelf;
    Tagged(*raw);
    if (parent) raw->SetParent(parent, false);
    return raw;
}

void Scene::RootAdded(GameObject& go) { _roots.push_back(&go); }

void Scene::Tagged(GameObject& go) {
    if (_inert) return;
    auto& list = _byTag[go._tag];
    // Each list stays in _seq order, so FindWithTag returns the oldest active match. A new object
    // has the highest number and is appended; a retagged one is placed by search, so number 5 goes
    // between 3 and 9.
    if (list.empty() || list.back()->_seq < go._seq) {
        list.push_back(&go);
        return;
    }
    list.insert(std::lower_bound(list.begin(), list.end(), &go,
                                 [](const GameObject* a, const GameObject* b) { return a->_seq < b->_seq; }),
                &go);
}

void Scene::TagChanged(GameObject& go, const std::string& oldTag) {
    if (_inert) return;
    if (auto it = _byTag.find(oldTag); it != _byTag.end()) std::erase(it->second, &go);
    Tagged(go);
}
void Scene::RootRemoved(GameObject& go) { std::erase(_roots, &go); }

// Removes all unregistered roots in one sweep. DestroyNow just raises the flag, which spares a
// search of the root list for each root destroyed.
void Scene::DropGoneRoots() const {
    _goneRoots = false;
    std::erase_if(_roots, [](const GameObject* g) { return g->GetWorld() == nullptr; });
}

void Scene::OnComponentAdded(Component& c) {
    c._seq = NextSeq();
    if (_inert) return;
    _components.push_back(&c);
    // A component without type information is taken to have both hooks, so neither is missed.
    if (!c._type || c._type->runsUpdate) _updaters.push_back(&c);
    if (!c._type || c._type->runsLateUpdate) _lateUpdaters.push_back(&c);
    auto [list, added] = _byType.try_emplace(c._type);
    // A type new to this scene makes the answers kept by ExactList out of date, as one of them may
    // be the empty list for this very type.
    if (added) ++_byTypeKeys;
    list->second.push_back(&c);
    c._pendingStart = true;
    _pendingStart.push_back(&c);
}

// Copies one object and its children in listing order, but only the shape: components are made
// with their default fields and paired with their sources in comps. CloneTrees fills in the fields
// later.
GameObject* Scene::CloneNode(const GameObject& src, GameObject* parent, CopyContext& ctx,
                             std::vector<std::pair<Component*, const Component*>>& comps) {
    auto go = std::make_unique<GameObject>(*this, src._name);
    GameObject* dst = go.get();
    dst->_seq = NextSeq();
    _runtime.world().Register(*dst);
    _objects.push_back(std::move(go));
    dst->_tag = src._tag;
    Tagged(*dst);
    dst->_layer = src._layer;
    dst->_activeSelf = src._activeSelf;
    dst->_localPosition = src._localPosition;
    dst->_localRotation = src._localRotation;
    dst->_localScale = src._localScale;
    // Not live until Wake, so a copy destroyed before then runs no hooks.
    dst->_live = false;
    dst->_parent = parent;
    if (parent) {
        parent->_children.push_back(dst);
        parent->NoteUiChange();
    } else {
        _roots.push_back(dst);
    }
    ctx.map[&src] = dst;
    for (auto& c : src._components) {
        const TypeInfo* type = c->_type;
        // A component without a registered component type cannot be made anew and is left out of
        // the copy.
        if (!type || !type->isComponent) continue;
        std::unique_ptr<Component> made(type->makeComponent());
        Component* raw = made.get();
        raw->_enabled = c->_enabled;
        dst->Attach(std::move(made), type);
        ctx.map[c.get()] = raw;
        comps.push_back({raw, c.get()});
    }
    for (auto* ch : src._children) CloneNode(*ch, dst, ctx, comps);
    return dst;
}

// Works in two passes. Every object and component of all the roots is created and entered in
// ctx.map before any field is copied, so a field that refers to something later in the tree has
// its copy on record by then.
std::vector<GameObject*> Scene::CloneTrees(const std::vector<const GameObject*>& roots, GameObject* parent,
                                           CopyContext& ctx) {
    std::vector<GameObject*> out;
    std::vector<std::pair<Component*, const Component*>> comps;
    for (auto* r : roots) out.push_back(CloneNode(*r, nullptr, ctx, comps));
    for (auto& [dst, src] : comps) CopyFields(dst->_type->fields, static_cast<Component*>(dst), static_cast<const Component*>(src), ctx);
    for (auto* r : out) {
        if (parent) r->SetParent(parent, false);
        // The active state is worked out only after the copy has its parent, because an inactive
        // parent makes the whole copy inactive.
        r->RefreshActive(r->_parent ? r->_parent->_activeInHierarchy : true);
    }
    return out;
}

void Scene::Wake(GameObject& root) {
    if (_inert) return;
    // Pre-order: the listing order of a freshly copied tree.
    std::vector<GameObject*> stack{&root};
    std::vector<GameObject*> order;
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        order.push_back(g);
        // Pushed in reverse because the stack hands back the last one first: for children A and B,
        // A and everything below it come out before B.
        for (auto it = g->_children.rbegin(); it != g->_children.rend(); ++it) stack.push_back(*it);
    }
    // The whole tree turns live before the first hook, so a hook that destroys a later part of it
    // still gets that part's full teardown.
    for (auto* g : order) g->_live = true;
    for (auto* g : order) {
        if (!g->_activeInHierarchy || g->_destroying) continue;
        // By index, with the size read each time, because a hook may add components to this object
        // and move the array.
        for (size_t i = 0; i < g->_components.size(); ++i) {
            Component* c = g->_components[i].get();
            if (!c->_awoken) {
                // Set before the call, so a Wake that reaches this component again from inside its
                // own Awake does not run it twice.
                c->_awoken = true;
                c->Awake();
            }
            // The active state is read again because Awake may have switched the object off;
            // OnEnable is then held back.
            if (c->_enabled && !c->_enabledCalled && g->_activeInHierarchy) {
                c->_enabledCalled = true;
                c->OnEnable();
            }
        }
    }
}

GameObject* Scene::Instantiate(const GameObject& source, Vec3 position, float rotation, GameObject* parent) {
    CopyContext ctx;
    GameObject* root = CloneTrees({&source}, parent, ctx)[0];
    root->SetPosition(position);  // before Awake, which sees the spawn place
    root->SetRotation(rotation);
    return WakeCopy(*root, parent);
}

GameObject* Scene::Instantiate(const GameObject& source, GameObject* parent) {
    CopyContext ctx;
    return WakeCopy(*CloneTrees({&source}, parent, ctx)[0], parent);
}

GameObject* Scene::WakeCopy(GameObject& root, GameObject* parent) {
    Wake(root);
    if (parent && !_inert) parent->NotifyChildrenChanged();
    return &root;
}

void Scene::Destroy(GameObject& go) {
    // The subtree is marked at once but only its root is queued, so a later Destroy of the same
    // object or of one below it returns here.
    if (go._destroying) return;
    std::vector<GameObject*> stack{&go};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->_destroying = true;
        for (auto* ch : g->_children) stack.push_back(ch);
    }
    _destroyQueue.push_back(&go);
}

void Scene::DestroyNow(GameObject& go) {
    // Children first.
    auto children = go._children;
    // Walks a copy of the list, because each call erases its child from go._children.
    for (auto* ch : children) DestroyNow(*ch);
    go._destroying = true;
    bool live = go._live;
    if (live) {
        // The order is fixed: services let go first, then every OnDisable runs, then every
        // OnDestroy, so an OnDestroy finds the object's other components already disabled. Only
        // components that had OnEnable get OnDisable, and only awoken ones get OnDestroy.
        _runtime.NotifyDestroying(go);
        for (auto& c : go._components)
            if (c->_enabledCalled) {
                c->_enabledCalled = false;
                c->OnDisable();
            }
        for (auto& c : go._components)
            if (c->_awoken) c->OnDestroy();
        _runtime.NotifyReleased(go);
    }
    GameObject* parent = go._parent;
    go.NoteUiChange();
    if (parent) parent->NoteUiChange();
    if (parent) {
        std::erase(parent->_children, &go);
        go._parent = nullptr;
        go.MarkWorldDirty();
        // A parent that is itself being destroyed is not told about losing its children.
        if (live && !parent->_destroying) parent->NotifyChildrenChanged();
    } else {
        _goneRoots = true;  // it leaves the roots once unregistered below, with the frame's other gone roots
    }
    for (auto& c : go._components) _runtime.world().Unregister(*c);
    // From here GetWorld() is null, which is how the lists and queries recognise a gone object.
    // Its memory stays until CompactLists.
    _runtime.world().Unregister(go);
    if (go._watcher) go._watcher->Changed(go);
    go._live = false;
    go._scene = this;
    _needsCompact = true;
}

void Scene::CompactLists() {
    if (_goneRoots) DropGoneRoots();  // before the gone objects are freed
    if (!_needsCompact) return;
    _needsCompact = false;
    auto dead = [](const Component* c) { return c->_owner->GetWorld() == nullptr; };
    std::erase_if(_components, dead);
    std::erase_if(_updaters, dead);
    std::erase_if(_lateUpdaters, dead);
    std::erase_if(_pendingStart, dead);
    for (auto& [t, list] : _byType) std::erase_if(list, dead);
    for (auto& [tag, list] : _byTag) std::erase_if(list, [](const GameObject* g) { return g->GetWorld() == nullptr; });
    // The objects are freed last, because the tests above read each component's owner and each
    // tagged object.
    std::erase_if(_objects, [](const std::unique_ptr<GameObject>& g) { return g->GetWorld() == nullptr; });
    ++_compactions;
}

void Scene::ProcessDestroys() {
    while (!_destroyQueue.empty()) {
        // Hooks may queue further objects while the batch runs. Those land in the emptied queue,
        // and the outer loop takes them next, within the same call.
        auto batch = std::move(_destroyQueue);
        _destroyQueue.clear();
        // A child queued before its parent appears twice, once by itself and once through the
        // parent. Whichever comes second is already unregistered and is skipped.
        for (auto* g : batch)
            if (g->GetWorld()) DestroyNow(*g);
    }
    CompactLists();
}

void Scene::DestroyAll() {
    auto roots = Roots();
    for (auto* r : roots) Destroy(*r);
    ProcessDestroys();
    // Objects created by OnDestroy hooks go too.
    while (!Roots().empty()) {
        auto more = _roots;
        for (auto* r : more) Destroy(*r);
        ProcessDestroys();
    }
    _objects.clear();
    _components.clear();
    _updaters.clear();
    _lateUpdaters.clear();
    _byType.clear();
    // The lists have just been freed, so the pointers to them that ExactList keeps must stop
    // matching.
    ++_byTypeKeys;
    _byTag.clear();
    _pendingStart.clear();
    ++_compactions;
}

std::vector<GameObject*> Scene::AllObjects() const {
    std::vector<GameObject*> out;
    out.reserve(_objects.size());
    for (auto& g : _objects)
        if (g->GetWorld()) out.push_back(g.get());
    return out;
}

std::vector<GameObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    if (_inert) return out;
    auto it = _byTag.find(tag);
    if (it == _byTag.end()) return out;
    // Objects destroyed but not yet compacted are still listed, hence the world test. Matches come
    // out in creation order.
    for (GameObject* g : it->second)
        if (g->GetWorld() && g->_activeInHierarchy) out.push_back(g);
    return out;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    if (_inert) return nullptr;
    auto it = _byTag.find(tag);
    if (it == _byTag.end()) return nullptr;
    for (GameObject* g : it->second)
        if (g->GetWorld() && g->_activeInHierarchy) return g;
    return nullptr;
}

GameObject* Scene::FindObject(std::string_view name) const {
    if (_inert) return nullptr;
    // Names have no list of their own, so this walks every object of the scene, where a tag lookup
    // walks only the objects with that tag.
    for (auto& g : _objects)
        if (g->GetWorld() && g->_activeInHierarchy && g->_name == name) return g.get();
    return nullptr;
}

const TypeInfo* Scene::RequireType(std::type_index t) const {
    const TypeInfo* info = registry().Find(t);
    if (!info) throw std::logic_error("component type not registered");
    return info;
}

// Gives the one list that holds all components of type t, or null when there is no single such
// list because other registered types derive from it; ForEachOfMixedTypes covers that case. An
// unregistered type, or one the scene does not hold, gives an empty list instead of null.
const std::vector<Component*>* Scene::ExactList(std::type_index t) const {
    static const std::vector<Component*> kNone;
    if (_inert) return &kNone;
    // Queries by type run many times a frame: the answer is kept per type until a type is registered or the scene
    // holds a type it did not hold before. A type's name is one string in the program, so its address tells it.
    const TypeRegistry& reg = registry();
    // Types whose addresses fall on the same slot overwrite each other's answer, which costs a
    // fresh lookup and nothing more, since the name is compared below.
    ExactHit& hit = _exactHits[(reinterpret_cast<uintptr_t>(t.name()) >> 3) % _exactHits.size()];
    if (hit.name == t.name() && hit.types == reg.Version() && hit.keys == _byTypeKeys) return hit.list;
    const std::vector<Component*>* list = &kNone;
    if (const TypeInfo* info = reg.Find(t)) {
        // Derived counts the type itself, so a size of 1 means no other registered component is
        // also a t.
        if (reg.Derived(*info).size() != 1) {
            list = nullptr;
        } else if (auto it = _byType.find(info); it != _byType.end()) {
            list = &it->second;
        }
    }
    hit = {t.name(), reg.Version(), _byTypeKeys, list};
    return list;
}

// Here null has two meanings, several types or none present in the scene, where ExactList keeps
// the two apart.
const std::vector<Component*>* Scene::ExactTypeList(const TypeInfo& type) const {
    if (registry().Derived(type).size() != 1) return nullptr;
    auto it = _byType.find(&type);
    return it == _byType.end() ? nullptr : &it->second;
}

SpatialIndex& Scene::IndexOf(const TypeInfo& type) {
    auto& slot = _indexes[&type];
    // Built on the first request for the type and kept, so later calls get the same index.
    if (!slot) slot = std::make_unique<SpatialIndex>(*this, type);
    return *slot;
}

void Scene::ForEachOfMixedTypes(std::type_index t, bool includeInactive,
                                const std::function<bool(Component*)>& f) const {
    const TypeInfo* info = registry().Find(t);
    if (!info) return;
    std::vector<Component*> all;
    for (auto* ty : registry().Derived(*info)) {
        auto it = _byType.find(ty);
        if (it != _byType.end()) all.insert(all.end(), it->second.begin(), it->second.end());
    }
    // Each type's list is in creation order by itself; sorting the joined copy by _seq restores
    // that order across types. Being a copy, it also stays whole when f adds components.
    std::sort(all.begin(), all.end(), [](Component* a, Component* b) { return a->_seq < b->_seq; });
    for (auto* c : all)
        if (Listed(*c, includeInactive) && !f(c)) return;
}

void Scene::RunStart() {
    _stepped = true;
    // In place: those still waiting move to the front; components added by these Start calls join the end and wait
    // for the next pass, after them, so listing order holds.
    const size_t n = _pendingStart.size();
    size_t kept = 0;
    // A Start call may append to _pendingStart and move its storage, so elements are reached by
    // index and the pass stops at the old size.
    for (size_t i = 0; i < n; ++i) {
        Component* c = _pendingStart[i];
        // Gone or already started components are not kept, which takes them off the list.
        if (!c->_owner->GetWorld() || c->_started) continue;
        if (c->IsActiveAndEnabled()) {
            c->_started = true;
            c->_pendingStart = false;
            c->Start();
        } else {
            _pendingStart[kept++] = c;
        }
    }
    // With A and C inactive, B active, and D added by B's Start, the list A B C D has become A C C
    // D with kept 2 and n 3. Erasing position 2 leaves A C D.
    _pendingStart.erase(_pendingStart.begin() + kept, _pendingStart.begin() + n);
}

// Only the components whose type has an Update (a LateUpdate) of its own are in these lists, in creation order:
// Component's own hooks do nothing.
void Scene::RunUpdate() {
    // The size is fixed before the loop, so components added by an Update are not visited in this
    // pass.
    const size_t n = _updaters.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _updaters[i];
        // The _started test keeps Update from running before Start, for instance when a component
        // that was inactive during RunStart is switched on by another's Update.
        if (c->_started && c->IsActiveAndEnabled()) c->Update();
    }
}

void Scene::RunLateUpdate() {
    // Components added during this step's Update are already in this list, but _started holds them
    // back until the next RunStart.
    const size_t n = _lateUpdaters.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _lateUpdaters[i];
        if (c->_started && c->IsActiveAndEnabled()) c->LateUpdate();
    }
}

}  // namespace engine
