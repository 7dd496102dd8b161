// SPDX-License-Identifier: MIT
#include "engine/data/Loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Sprite.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace engine {

/// The parsed template files, kept so scenes (and tests) can expand template instances.
struct TemplateSources {
    struct Source {
        std::string file;
        json j;
    };
    std::map<std::string, Source> byPath;
};

/// The scenes of data/scenes/build.json, in build order, for fields that name a scene.
struct SceneBuildList {
    std::vector<std::string> names;
};

namespace {

class FileReadContext : public ReadContext {
public:
    FileReadContext(Runtime& rt, std::map<std::pair<int, std::string>, GameObject*>& ids) : _rt(rt), _ids(ids) {}
    const TypeRegistry& Registry() const override { return _rt.registry(); }
    const AssetDb& Assets() const override { return _rt.assets(); }
    GameObject* ResolveId(std::string_view id) const override {
        auto it = _ids.find({scope, std::string(id)});
        return it == _ids.end() ? nullptr : it->second;
    }
    int scope = 0;

private:
    Runtime& _rt;
    std::map<std::pair<int, std::string>, GameObject*>& _ids;
};

/// Builds the objects of one file (following template instances) and then reads their fields. No JSON path is
/// put together while it works: an error finds its place in the document when it is raised.
class TreeBuilder {
public:
    TreeBuilder(Runtime& rt, Scene& scene, const TemplateSources& sources) : _rt(rt), _scene(scene), _sources(sources), _ctx(rt, _ids) {}

    /// A file being read: its name for messages and its parsed document (both outlive the builder's work).
    struct Doc {
        const std::string* file;
        const json* root;
    };

    GameObject* Build(const json& node, Doc doc, int scope, GameObject* parent) {
        Place here{doc, &node};
        if (!node.is_object()) here.Fail("an object description");
        struct Depth {
            int& d;
            explicit Depth(int& x) : d(++x) {}
            ~Depth() { --d; }
        } depth(_depth);
        if (_depth > kMaxObjectDepth)
            here.Fail("objects nested at most " + std::to_string(kMaxObjectDepth) + " deep, template instances included");
        if (_depth == 1) _top = here;  // the object of the file being built, where a count is reported
        if (++_objects > kMaxObjectsPerFile)
            _top.Fail("at most " + std::to_string(kMaxObjectsPerFile) + " objects in one file, template instances included");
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
            for (size_t i = 0; i < ch.size(); ++i) Build(ch[i], doc, scope, go);
        }
        return go;
    }

    /// Reads every recorded component's fields, then the template overrides (inner ones first, so outer ones win).
    void ReadAllFields() {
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
    /// The build list, for fields that name a scene.
    void SetSceneNames(const std::vector<std::string>* names) { _ctx.sceneNames = names; }

private:
    /// A value in a document; its JSON pointer is looked up only for an error.
    struct Place {
        Doc doc{};
        const json* node = nullptr;
        [[noreturn]] void Fail(const std::string& expected) const {
            throw DataError(*doc.file, JsonPointerTo(*doc.root, node), expected);
        }
        [[noreturn]] void FailAt(std::string_view key, const std::string& expected) const {
            throw DataError(*doc.file, JsonPointerChild(JsonPointerTo(*doc.root, node), key), expected);
        }
        void Start(FileReadContext& ctx, int scope) const {
            ctx.file = *doc.file;
            ctx.StartAt(*doc.root, *node);
            ctx.scope = scope;
        }
    };
    struct PendingFields {
        Component* comp;
        Place at;  // the component's object in its file
        int scope;
    };
    struct PendingOverride {
        GameObject* root;
        std::string key;
        Place at;  // the override's value
        int scope;
    };

    void CheckKeys(const Place& here, const char* const* keys, size_t n) {
        for (auto it = here.node->begin(); it != here.node->end(); ++it) {
            bool known = false;
            for (size_t i = 0; i < n; ++i) known = known || it.key() == keys[i];
            if (!known) here.FailAt(it.key(), "a known object key (\"" + it.key() + "\" is not one)");
        }
    }

    void ApplyObjectProps(GameObject& go, const Place& here) {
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
                if (s.is_array() && s.size() == 2) sc.z = 1;
                go.SetLocalScale(bounded(sc));
            }
        }
    }

    void RegisterId(const Place& here, int scope, GameObject* go) {
        const json& node = *here.node;
        if (!node.contains("id")) return;
        if (!node["id"].is_string() || node["id"].get<std::string>().empty() ||
            node["id"].get<std::string>().find('/') != std::string::npos)
            here.FailAt("id", "a non-empty string without '/'");
        auto key = std::make_pair(scope, node["id"].get<std::string>());
        if (_ids.count(key)) here.FailAt("id", "an id unique in its file (\"" + key.second + "\" is taken)");
        _ids[key] = go;
    }

    /// An instance with an id lets its file name the objects inside it: "#board/content" is the object with id
    /// "content" in the instance with id "board" (and "#page/board/content" one level further in).
    void ExportInnerIds(const json& node, int scope, int inner) {
        if (!node.contains("id")) return;
        const std::string prefix = node["id"].get<std::string>() + "/";
        for (auto it = _ids.lower_bound({inner, std::string()}); it != _ids.end() && it->first.first == inner; ++it)
            _ids[{scope, prefix + it->first.second}] = it->second;
    }

    GameObject* BuildInstance(const json& node, Doc doc, int scope, GameObject* parent) {
        Place here{doc, &node};
        static const char* kKeys[] = {"template", "id", "name", "tag", "layer", "active", "position", "rotation", "scale", "set"};
        CheckKeys(here, kKeys, std::size(kKeys));
        if (!node["template"].is_string()) here.FailAt("template", "a template path such as \"enemies/goblin\"");
        std::string name = node["template"].get<std::string>();
        if (name.rfind("template:", 0) == 0) name = name.substr(9);
        auto it = _sources.byPath.find(name);
        if (it == _sources.byPath.end()) here.FailAt("template", "an existing template (\"" + name + "\" was not found)");
        if (std::find(_stack.begin(), _stack.end(), name) != _stack.end())
            here.FailAt("template", "a template that does not contain itself (\"" + name + "\" does)");
        _stack.push_back(name);
        int inner = ++_nextScope;
        GameObject* go = Build(it->second.j, Doc{&it->second.file, &it->second.j}, inner, parent);
        _stack.pop_back();
        ApplyObjectProps(*go, here);
        RegisterId(here, scope, go);
        ExportInnerIds(node, scope, inner);
        if (node.contains("set")) {
            const json& set = node["set"];
            if (!set.is_object()) here.FailAt("set", "an object of \"Component.field\": value");
            for (auto s = set.begin(); s != set.end(); ++s)
                _overrides.push_back({go, s.key(), Place{doc, &s.value()}, scope});
        }
        return go;
    }

    static bool IsRename(const PendingOverride& o) {
        const std::string_view k = o.key;
        return k == "GameObject.name" || (k.size() > 16 && k.substr(k.size() - 16) == "/GameObject.name");
    }

    void ApplyOverride(const PendingOverride& o) {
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
        if (dot == std::string::npos || dot == 0 || dot + 1 >= key.size())
            fail.Fail("a key \"Component.field\" or \"/child/Component.field\"");
        std::string compName = key.substr(0, dot), field = key.substr(dot + 1);
        GameObject* target = child.empty() ? o.root : o.root->FindPath(child);
        if (!target) fail.Fail("a child path inside the template (\"" + child + "\" was not found)");
        Component* comp = nullptr;
        for (auto& c : target->components())
            if (c->Type() && c->Type()->name == compName) {
                comp = c.get();
                break;
            }
        if (!comp) fail.Fail("a component " + compName + " on " + target->name());
        const FieldTable::Entry* e = comp->Type()->fields.Find(field);
        if (!e) fail.Fail("a field of " + compName + " (\"" + field + "\" is not one)");
        o.at.Start(_ctx, o.scope);
        e->ops->Read(static_cast<Component*>(comp), *o.at.node, _ctx);
    }

    Runtime& _rt;
    Scene& _scene;
    const TemplateSources& _sources;
    std::map<std::pair<int, std::string>, GameObject*> _ids;
    FileReadContext _ctx;
    std::vector<PendingFields> _fields;
    std::vector<PendingOverride> _overrides;
    std::vector<std::string> _stack;
    int _nextScope = 0;
    int _depth = 0;
    int _objects = 0;
    Place _top;

public:
    int NewScope() { return ++_nextScope; }
};

class AssetReadContext : public ReadContext {
public:
    explicit AssetReadContext(Runtime& rt) : _rt(rt) {}
    const TypeRegistry& Registry() const override { return _rt.registry(); }
    const AssetDb& Assets() const override { return _rt.assets(); }
    GameObject* ResolveId(std::string_view) const override { return nullptr; }

private:
    Runtime& _rt;
};

std::string Display(const std::string& dataDir, const std::string& rel) { return (fs::path(dataDir) / rel).string(); }

}  // namespace

void BuildSceneFromJson(Runtime& runtime, Scene& scene, const json& sceneJson, const std::string& file) {
    static const TemplateSources kEmpty;
    const TemplateSources* sources = runtime.Get<TemplateSources>();
    TreeBuilder b(runtime, scene, sources ? *sources : kEmpty);
    if (const SceneBuildList* list = runtime.Get<SceneBuildList>()) b.SetSceneNames(&list->names);
    if (!sceneJson.is_object() || !sceneJson.contains("objects") || !sceneJson["objects"].is_array())
        throw DataError(file, "", "a scene object with an \"objects\" array");
    for (auto it = sceneJson.begin(); it != sceneJson.end(); ++it)
        if (it.key() != "objects") throw DataError(file, JsonPointerChild("", it.key()), "only \"objects\" in a scene file");
    int scope = b.NewScope();
    const json& objs = sceneJson["objects"];
    for (size_t i = 0; i < objs.size(); ++i) b.Build(objs[i], TreeBuilder::Doc{&file, &sceneJson}, scope, nullptr);
    b.ReadAllFields();
}

namespace {

/// A scene name becomes a file name under scenes/: letters, digits, spaces, '_' and '-' only.
bool SafeSceneName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '_' && c != '-' && c != ' ') return false;
    return true;
}

std::vector<std::string> ReadBuildList(const std::string& dataDir) {
    std::string buildFile = Display(dataDir, "scenes/build.json");
    json build = ReadJsonFile((fs::path(dataDir) / "scenes" / "build.json").string(), buildFile);
    if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array())
        throw DataError(buildFile, "", "an object with a \"scenes\" array of scene names");
    for (auto it = build.begin(); it != build.end(); ++it)
        if (it.key() != "scenes") throw DataError(buildFile, JsonPointerChild("", it.key()), "only \"scenes\" in the build list");
    const json& names = build["scenes"];
    if (names.empty()) throw DataError(buildFile, "/scenes", "at least one scene name (the first is where the game starts)");
    std::vector<std::string> out;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string where = "/scenes/" + std::to_string(i);
        if (!names[i].is_string() || !SafeSceneName(names[i].get<std::string>()))
            throw DataError(buildFile, where, "a scene name of letters, digits, spaces, '_' and '-'");
        std::string name = names[i].get<std::string>();
        if (std::find(out.begin(), out.end(), name) != out.end())
            throw DataError(buildFile, where, "each scene once (\"" + name + "\" is listed twice)");
        out.push_back(name);
    }
    return out;
}

/// The whole data folder is read into memory at start-up (and its templates copied into every scene): past this
/// the start would take gigabytes, whatever each file's own bound.
constexpr std::uintmax_t kMaxDataFolderBytes = 256u << 20;

void CheckDataFolderSize(const std::string& dataDir) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        const std::uintmax_t size = it->file_size(fileEc);
        if (fileEc) continue;
        total += size;
        if (total > kMaxDataFolderBytes)
            throw DataError(dataDir, "", "a data folder of at most " + std::to_string(kMaxDataFolderBytes >> 20) +
                                             " MB in all (it is past that at " + it->path().string() + ")");
    }
}

}  // namespace

void LoadGameData(Runtime& rt, const std::string& dataDir) {
    auto& registry = rt.registry();
    auto& assets = rt.assets();
    std::error_code dirEc;
    if (!fs::is_directory(dataDir, dirEc)) throw DataError(dataDir, "", "a data folder");
    CheckDataFolderSize(dataDir);
    // The build list first: fields that name a scene are checked against it as they are read.
    auto buildList = std::make_shared<SceneBuildList>(SceneBuildList{ReadBuildList(dataDir)});
    const std::vector<std::string>* sceneNames = &buildList->names;
    // Art and sound are checked from their headers, with no window: a broken file stops the start, not a battle.
    // A process that loads the same data again (the simulator's workers) checked them at its first load.
    if (JsonFileMemo* memo = JsonFileMemo::Current(); !memo || memo->FirstCheck("files:" + dataDir)) {
        CheckArtFiles(dataDir);
        CheckSoundFiles(dataDir);
    }
    RegisterSpriteKind(assets, dataDir);
    RegisterSoundKind(assets, dataDir);
    LoadAnimClips(rt, dataDir);

    // 1. Asset records: create every item first so records may name each other.
    struct RecordFile {
        const TypeRegistry::AssetFile* def;
        std::string display;
        json j;
        std::vector<std::pair<std::string, void*>> items;
    };
    std::vector<RecordFile> records;
    for (auto& def : registry.AssetFiles()) {
        def.declare(assets);
        RecordFile rf{&def, Display(dataDir, def.file), {}, {}};
        fs::path file = fs::path(dataDir) / def.file;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(file, ec))) continue;  // a kind without a file simply has no records
        rf.j = ReadJsonFile(file.string(), rf.display);
        if (!rf.j.is_object()) throw DataError(rf.display, "", "an object from record name to its fields");
        for (auto it = rf.j.begin(); it != rf.j.end(); ++it) {
            auto holder = def.make();
            void* p = holder.get();
            assets.Keep(holder);
            assets.AddUnowned(def.prefix, it.key(), p);
            rf.items.push_back({it.key(), p});
        }
        records.push_back(std::move(rf));
    }

    RegisterResources(assets, dataDir);

    // 2. Templates: parse all, then build each into the inert template scene.
    auto sources = std::make_shared<TemplateSources>();
    fs::path tdir = fs::path(dataDir) / "templates";
    for (auto& f : DataFiles(tdir.string(), ".json", true, Display(dataDir, "templates"))) {
        // The path as listed under templates/, never through a link's target: the name a scene uses and an error
        // names is the file's own.
        std::string rel = f.lexically_relative(tdir).replace_extension("").generic_string();
        std::string display = Display(dataDir, "templates/" + rel + ".json");
        sources->byPath[rel] = {display, ReadJsonFile(f.string(), display)};
    }
    rt.Provide<TemplateSources>(sources);
    rt.Provide<SceneBuildList>(buildList);
    {
        std::vector<std::unique_ptr<TreeBuilder>> builders;
        for (auto& [rel, src] : sources->byPath) {
            auto b = std::make_unique<TreeBuilder>(rt, rt.templates(), *sources);
            b->SetSceneNames(sceneNames);
            GameObject* root = b->Build(src.j, TreeBuilder::Doc{&src.file, &src.j}, b->NewScope(), nullptr);
            assets.AddUnowned("template", rel, root);
            builders.push_back(std::move(b));
        }
        // 3. Fields: records, then templates (everything they can name now exists).
        AssetReadContext actx(rt);
        actx.sceneNames = sceneNames;
        for (auto& rf : records) {
            const TypeInfo* info = registry.Find(rf.def->type);
            if (!info) throw DataError(rf.display, "", "a registered record type");
            for (auto& [name, p] : rf.items) {
                actx.file = rf.display;
                actx.path = JsonPointerChild("", name);
                ReadFields(info->fields, p, rf.j[name], actx);
                if (info->check) info->check(p, actx);
            }
        }
        for (auto& b : builders) b->ReadAllFields();
    }
    for (auto& rf : records)
        if (rf.def->onLoaded)
            for (auto& [name, p] : rf.items) rf.def->onLoaded(p);

    // 4. Scenes, in build order.
    for (const std::string& name : *sceneNames) {
        std::string display = Display(dataDir, "scenes/" + name + ".json");
        json sj = ReadJsonFile((fs::path(dataDir) / "scenes" / (name + ".json")).string(), display);
        auto proto = std::make_unique<Scene>(rt, name, true);
        BuildSceneFromJson(rt, *proto, sj, display);
        rt.AddScenePrototype(name, std::move(proto));
    }

    // 5. Rules across files, once everything is read.
    for (const auto& check : registry.DataChecks()) check(rt, dataDir);
}

}  // namespace engine
