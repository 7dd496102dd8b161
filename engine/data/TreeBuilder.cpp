// SPDX-License-Identifier: MIT
// Building the objects of one scene or template file: object keys, ids (and the ids inside an instance), template
// instances with their overrides, and the components' fields once every object exists.
#include "engine/data/TreeBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/data/Loader.h"

namespace engine {

// Works in two phases. Build walks the JSON depth first, makes the objects and sets their own
// properties at once, but only queues component fields and overrides, each with its place and id
// scope. A node with a template goes through BuildInstance, which calls Build again on the
// template's document under a fresh scope. ReadAllFields then works through the queues, after the
// last Build call, because a field may name an object whose id is registered later. The queues
// point into the parsed documents, which must stay alive and unchanged until then.
GameObject* TreeBuilder::Build(const json& node, Doc doc, int scope, GameObject* parent) {
    Place here{doc, &node};
    if (!node.is_object()) here.Fail("an object description");
    // Counts a level for as long as this call runs; the destructor takes it back on each return
    // and when an error is thrown. An instance node and its template's root both pass here, so one
    // instance uses two levels.
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(++x) {}
        ~Depth() { --d; }
    } depth(_depth);
    if (_depth > kMaxObjectDepth)
        here.Fail("objects nested at most " + std::to_string(kMaxObjectDepth) + " deep, template instances included");
    if (_depth == 1) _top = here;  // the object of the file being built, where a count is reported
    // The count runs over the builder's whole life and is not taken back. The error names the
    // outermost object, since the node that crosses the limit may lie deep in a template's
    // document.
    if (++_objects > kMaxObjectsPerFile)
        _top.Fail("at most " + std::to_string(kMaxObjectsPerFile) + " objects in one file, template instances included");
    // Branches off before the key check because an instance accepts other keys: "set" is allowed
    // there, "components" and "children" are not.
    if (node.contains("template")) return BuildInstance(node, doc, scope, parent);
    static const char* kKeys[] = {"name", "id", "tag", "layer", "active", "position", "rotation", "scale",
                                  "components", "children"};
    CheckKeys(here, kKeys, std::size(kKeys));
    std::string name = "GameObject";
    if (node.contains("name")) {
        if (!node["name"].is_string()) here.FailAt("name", "a string");
        name = node["name"].get<std::string>();
    }
    GameObject* go = _scene.CreateObject(name, parent);
    ApplyObjectProps(*go, here);
    RegisterId(here, scope, go);
    if (node.contains("components")) {
        const json& comps = node["components"];
        if (!comps.is_array()) here.FailAt("components", "an array of components");
        for (size_t i = 0; i < comps.size(); ++i) {
            const json& c = comps[i];
            Place at{doc, &c};
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                at.Fail("a component object with a \"type\"");
            std::string type = c["type"].get<std::string>();
            const TypeInfo* info = _rt.registry().Find(type);
            if (!info || !info->isComponent) at.FailAt("type", "a known component type (\"" + type + "\" is not one)");
            Component* comp = go->AddComponentOfType(*info);
            _fields.push_back({comp, at, scope});
        }
    }
    if (node.contains("children")) {
        const json& ch = node["children"];
        if (!ch.is_array()) here.FailAt("children", "an array of objects");
        // Children keep the scope of their parent, so an id must be unique in the whole file, not
        // just among siblings.
        for (size_t i = 0; i < ch.size(); ++i) Build(ch[i], doc, scope, go);
    }
    return go;
}

// Overrides are applied in the order they were queued. BuildInstance queues its own after the
// nested Build has returned, so when a template and the instance around it both set the same
// field, the outer value is written last and stays.
void TreeBuilder::ReadAllFields() {
    for (auto& f : _fields) {
        f.at.Start(_ctx, f.scope);
        ReadFields(f.comp->Type()->fields, static_cast<Component*>(f.comp), *f.at.node, _ctx, {"type"});
    }
    // Renames come last, so every key of a file names the children as its template does.
    for (auto& o : _overrides)
        if (!IsRename(o)) ApplyOverride(o);
    for (auto& o : _overrides)
        if (IsRename(o)) ApplyOverride(o);
    // Checks that need every field of a component, overrides included.
    for (auto& f : _fields) {
        if (!f.comp->Type()->check) continue;
        f.at.Start(_ctx, f.scope);
        f.comp->Type()->check(static_cast<const Component*>(f.comp), _ctx);
    }
}

// Refuses a misspelt key such as "postion" instead of ignoring it. The node must be a JSON object,
// which Build has checked before either caller gets here.
void TreeBuilder::CheckKeys(const Place& here, const char* const* keys, size_t n) {
    for (auto it = here.node->begin(); it != here.node->end(); ++it) {
        bool known = false;
        for (size_t i = 0; i < n; ++i) known = known || it.key() == keys[i];
        if (!known) here.FailAt(it.key(), "a known object key (\"" + it.key() + "\" is not one)");
    }
}

// Touches only the properties whose key is present. An instance's root passes here twice, first
// with the template's node and then with the instance's, so a key the instance leaves out keeps
// the template's value.
void TreeBuilder::ApplyObjectProps(GameObject& go, const Place& here) {
    const json& node = *here.node;
    here.Start(_ctx, _ctx.scope);
    auto has = [&](const char* k) { return node.contains(k); };
    if (has("name")) {
        auto step = _ctx.Enter("name");
        if (!node["name"].is_string()) _ctx.Fail("a string");
        go.SetName(node["name"].get<std::string>());
    }
    if (has("tag")) {
        auto step = _ctx.Enter("tag");
        if (!node["tag"].is_string()) _ctx.Fail("a string");
        go.SetTag(node["tag"].get<std::string>());
    }
    if (has("layer")) {
        auto step = _ctx.Enter("layer");
        if (!node["layer"].is_string()) _ctx.Fail("a string");
        go.SetLayer(node["layer"].get<std::string>());
    }
    if (has("active")) {
        auto step = _ctx.Enter("active");
        if (!node["active"].is_boolean()) _ctx.Fail("a boolean");
        go.SetActive(node["active"].get<bool>());
    }
    if (has("position")) {
        auto step = _ctx.Enter("position");
        Vec3 p = go.localPosition();
        ReadVec3(p, node["position"], _ctx);
        go.SetLocalPosition(p);
    }
    if (has("rotation")) {
        auto step = _ctx.Enter("rotation");
        go.SetLocalRotation(ReadFiniteFloat(node["rotation"], _ctx, "a number of degrees"));
    }
    if (has("scale")) {
        auto step = _ctx.Enter("scale");
        const json& s = node["scale"];
        // A scale past what the screen can show (the field is 10 units tall, the screen 1920 pixels) makes
        // the object cover everything and its colliders slow every frame.
        auto bounded = [&](const Vec3& v) {
            // The sign is free, so a mirrored object is allowed: -100 and 100 pass, -100.5 fails.
            for (float c : {v.x, v.y, v.z})
                if (std::fabs(c) > kMaxObjectScale)
                    _ctx.Fail("a scale of at most " + NumberText(kMaxObjectScale) + " either way");
            return v;
        };
        if (s.is_number()) {
            float f = ReadFiniteFloat(s, _ctx, "a number");
            go.SetLocalScale(bounded({f, f, f}));
        } else {
            Vec3 sc{1, 1, 1};
            ReadVec3(sc, s, _ctx);
            // Two numbers scale x and y only: [2, 3] gives (2, 3, 1), while the single number 2
            // gives (2, 2, 2).
            if (s.is_array() && s.size() == 2) sc.z = 1;
            go.SetLocalScale(bounded(sc));
        }
    }
}

// Ids are stored under the pair of scope and name, so the same id may occur in different scopes.
// '/' is refused because ExportInnerIds uses it to join an instance's id to the ids inside it.
void TreeBuilder::RegisterId(const Place& here, int scope, GameObject* go) {
    const json& node = *here.node;
    if (!node.contains("id")) return;
    if (!node["id"].is_string() || node["id"].get<std::string>().empty() ||
        node["id"].get<std::string>().find('/') != std::string::npos)
        here.FailAt("id", "a non-empty string without '/'");
    auto key = std::make_pair(scope, node["id"].get<std::string>());
    if (_ids.count(key)) here.FailAt("id", "an id unique in its file (\"" + key.second + "\" is taken)");
    _ids[key] = go;
}

// Must run after RegisterId, which has checked that the id is a string. Ids exported by a deeper
// instance are already in the inner scope, so they are copied too and gain one more prefix per
// level.
void TreeBuilder::ExportInnerIds(const json& node, int scope, int inner) {
    if (!node.contains("id")) return;
    const std::string prefix = node["id"].get<std::string>() + "/";
    // The map sorts by scope first and the empty string sorts before any id, so this visits
    // exactly the inner scope's entries. Inserting is fine while iterating: std::map keeps its
    // iterators valid, and the new keys belong to another scope.
    for (auto it = _ids.lower_bound({inner, std::string()}); it != _ids.end() && it->first.first == inner; ++it)
        _ids[{scope, prefix + it->first.second}] = it->second;
}

GameObject* TreeBuilder::BuildInstance(const json& node, Doc doc, int scope, GameObject* parent) {
    Place here{doc, &node};
    static const char* kKeys[] = {"template", "id", "name", "tag", "layer", "active", "position", "rotation", "scale", "set"};
    CheckKeys(here, kKeys, std::size(kKeys));
    if (!node["template"].is_string()) here.FailAt("template", "a template path such as \"enemies/goblin\"");
    std::string name = node["template"].get<std::string>();
    // "template:enemies/goblin" and "enemies/goblin" name the same template; the prefix is 9
    // characters long.
    if (name.rfind("template:", 0) == 0) name = name.substr(9);
    auto it = _sources.byPath.find(name);
    if (it == _sources.byPath.end()) here.FailAt("template", "an existing template (\"" + name + "\" was not found)");
    // The stack holds the templates being expanded right now, so a cycle through several templates
    // is caught as well, while using one template twice side by side is allowed.
    if (std::find(_stack.begin(), _stack.end(), name) != _stack.end())
        here.FailAt("template", "a template that does not contain itself (\"" + name + "\" does)");
    _stack.push_back(name);
    // A scope for each instance lets two instances of one template carry the same inner ids
    // without a clash.
    int inner = ++_nextScope;
    GameObject* go = Build(it->second.j, Doc{&it->second.file, &it->second.j}, inner, parent);
    _stack.pop_back();
    // Comes after Build so that the instance's values replace those of the template's root.
    ApplyObjectProps(*go, here);
    RegisterId(here, scope, go);
    ExportInnerIds(node, scope, inner);
    if (node.contains("set")) {
        const json& set = node["set"];
        if (!set.is_object()) here.FailAt("set", "an object of \"Component.field\": value");
        // The outer scope is recorded, so an "#id" in an override's value is looked up among the
        // ids of the file that wrote it, not those inside the template.
        for (auto s = set.begin(); s != set.end(); ++s)
            _overrides.push_back({go, s.key(), Place{doc, &s.value()}, scope});
    }
    return go;
}

// Splits the key at its last '/': "/body/arm/Mover.speed" gives the child path "/body/arm" and the
// key "Mover.speed". Without a child path the target is the instance's root.
void TreeBuilder::ApplyOverride(const PendingOverride& o) {
    const Place& fail = o.at;
    std::string key = o.key;
    std::string child;
    auto slash = key.rfind('/');
    if (slash != std::string::npos) {
        child = key.substr(0, slash);
        key = key.substr(slash + 1);
    }
    if (IsRename(o)) {
        // "/child/GameObject.name": the one object property a key may set below the instance's root.
        GameObject* target = child.empty() ? o.root : o.root->FindPath(child);
        if (!target) fail.Fail("a child path inside the template (\"" + child + "\" was not found)");
        const json& value = *o.at.node;
        if (!value.is_string() || value.get<std::string>().empty()) fail.Fail("a non-empty name");
        target->SetName(value.get<std::string>());
        return;
    }
    auto dot = key.find('.');
    // Both sides of the first dot must have text: "Mover", ".speed" and "Mover." are refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 >= key.size())
        fail.Fail("a key \"Component.field\" or \"/child/Component.field\"");
    std::string compName = key.substr(0, dot), field = key.substr(dot + 1);
    GameObject* target = child.empty() ? o.root : o.root->FindPath(child);
    if (!target) fail.Fail("a child path inside the template (\"" + child + "\" was not found)");
    Component* comp = nullptr;
    // With several components of one type on the object, the first in its list takes the override.
    for (auto& c : target->components())
        if (c->Type() && c->Type()->name == compName) {
            comp = c.get();
            break;
        }
    if (!comp) fail.Fail("a component " + compName + " on " + target->name());
    const FieldTable::Entry* e = comp->Type()->fields.Find(field);
    if (!e) fail.Fail("a field of " + compName + " (\"" + field + "\" is not one)");
    o.at.Start(_ctx, o.scope);
    // Reads this one field over the value ReadFields left; the component's other fields stay as
    // they are.
    e->ops->Read(static_cast<Component*>(comp), *o.at.node, _ctx);
}

}  // namespace engine
