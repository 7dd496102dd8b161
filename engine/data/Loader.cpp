#include "engine/data/Loader.h"

#include <algorithm>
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

json ReadJsonFile(const std::string& path, const std::string& displayName) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(displayName, "", "a readable file");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        size_t byte = e.byte > 0 ? e.byte - 1 : 0;
        int line = 1, col = 1;
        for (size_t i = 0; i < byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        throw DataError(displayName, "", "valid JSON (syntax error at line " + std::to_string(line) + ", column " +
                                             std::to_string(col) + ")");
    }
}

namespace {

std::string Pointer(const std::string& base, const std::string& key) {
    std::string out = base + "/";
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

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

/// Builds the objects of one file (following template instances) and then reads their fields.
class TreeBuilder {
public:
    TreeBuilder(Runtime& rt, Scene& scene, const TemplateSources& sources) : _rt(rt), _scene(scene), _sources(sources), _ctx(rt, _ids) {}

    GameObject* Build(const json& node, const std::string& file, const std::string& path, int scope, GameObject* parent) {
        Fail fail{file, path};
        if (!node.is_object()) fail("an object description");
        if (node.contains("template")) return BuildInstance(node, file, path, scope, parent);
        static const char* kKeys[] = {"name", "id", "tag", "layer", "active", "position", "rotation", "scale",
                                      "components", "children"};
        CheckKeys(node, file, path, kKeys, std::size(kKeys));
        std::string name = "GameObject";
        if (node.contains("name")) {
            if (!node["name"].is_string()) Fail{file, Pointer(path, "name")}("a string");
            name = node["name"].get<std::string>();
        }
        GameObject* go = _scene.CreateObject(name, parent);
        ApplyObjectProps(*go, node, file, path);
        RegisterId(node, file, path, scope, go);
        if (node.contains("components")) {
            const json& comps = node["components"];
            std::string cpath = Pointer(path, "components");
            if (!comps.is_array()) Fail{file, cpath}("an array of components");
            for (size_t i = 0; i < comps.size(); ++i) {
                std::string p = cpath + "/" + std::to_string(i);
                const json& c = comps[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    Fail{file, p}("a component object with a \"type\"");
                std::string type = c["type"].get<std::string>();
                const TypeInfo* info = _rt.registry().Find(type);
                if (!info || !info->isComponent) Fail{file, Pointer(p, "type")}("a known component type (\"" + type + "\" is not one)");
                Component* comp = go->AddComponentOfType(*info);
                _fields.push_back({comp, &c, file, p, scope});
            }
        }
        if (node.contains("children")) {
            const json& ch = node["children"];
            std::string chpath = Pointer(path, "children");
            if (!ch.is_array()) Fail{file, chpath}("an array of objects");
            for (size_t i = 0; i < ch.size(); ++i) Build(ch[i], file, chpath + "/" + std::to_string(i), scope, go);
        }
        return go;
    }

    /// Reads every recorded component's fields, then the template overrides (inner ones first, so outer ones win).
    void ReadAllFields() {
        for (auto& f : _fields) {
            _ctx.file = f.file;
            _ctx.path = f.path;
            _ctx.scope = f.scope;
            ReadFields(f.comp->Type()->fields, static_cast<Component*>(f.comp), *f.data, _ctx, {"type"});
        }
        for (auto& o : _overrides) ApplyOverride(o);
    }

private:
    struct Fail {
        std::string file, path;
        [[noreturn]] void operator()(const std::string& expected) const { throw DataError(file, path, expected); }
    };
    struct PendingFields {
        Component* comp;
        const json* data;
        std::string file, path;
        int scope;
    };
    struct PendingOverride {
        GameObject* root;
        std::string key;
        const json* value;
        std::string file, path;
        int scope;
    };

    void CheckKeys(const json& node, const std::string& file, const std::string& path, const char* const* keys, size_t n) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            bool known = false;
            for (size_t i = 0; i < n; ++i) known = known || it.key() == keys[i];
            if (!known) Fail{file, Pointer(path, it.key())}("a known object key (\"" + it.key() + "\" is not one)");
        }
    }

    void ApplyObjectProps(GameObject& go, const json& node, const std::string& file, const std::string& path) {
        _ctx.file = file;
        auto at = [&](const char* k) {
            _ctx.path = Pointer(path, k);
            return node.contains(k);
        };
        if (at("name")) {
            if (!node["name"].is_string()) _ctx.Fail("a string");
            go.SetName(node["name"].get<std::string>());
        }
        if (at("tag")) {
            if (!node["tag"].is_string()) _ctx.Fail("a string");
            go.SetTag(node["tag"].get<std::string>());
        }
        if (at("layer")) {
            if (!node["layer"].is_string()) _ctx.Fail("a string");
            go.SetLayer(node["layer"].get<std::string>());
        }
        if (at("active")) {
            if (!node["active"].is_boolean()) _ctx.Fail("a boolean");
            go.SetActive(node["active"].get<bool>());
        }
        if (at("position")) {
            Vec3 p = go.localPosition();
            ReadVec3(p, node["position"], _ctx);
            go.SetLocalPosition(p);
        }
        if (at("rotation")) {
            if (!node["rotation"].is_number()) _ctx.Fail("a number of degrees");
            go.SetLocalRotation(node["rotation"].get<float>());
        }
        if (at("scale")) {
            const json& s = node["scale"];
            if (s.is_number()) {
                float f = s.get<float>();
                go.SetLocalScale({f, f, f});
            } else {
                Vec3 sc{1, 1, 1};
                ReadVec3(sc, s, _ctx);
                if (s.is_array() && s.size() == 2) sc.z = 1;
                go.SetLocalScale(sc);
            }
        }
    }

    void RegisterId(const json& node, const std::string& file, const std::string& path, int scope, GameObject* go) {
        if (!node.contains("id")) return;
        if (!node["id"].is_string() || node["id"].get<std::string>().empty() ||
            node["id"].get<std::string>().find('/') != std::string::npos)
            Fail{file, Pointer(path, "id")}("a non-empty string without '/'");
        auto key = std::make_pair(scope, node["id"].get<std::string>());
        if (_ids.count(key)) Fail{file, Pointer(path, "id")}("an id unique in its file (\"" + key.second + "\" is taken)");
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

    GameObject* BuildInstance(const json& node, const std::string& file, const std::string& path, int scope, GameObject* parent) {
        static const char* kKeys[] = {"template", "id", "name", "tag", "layer", "active", "position", "rotation", "scale", "set"};
        CheckKeys(node, file, path, kKeys, std::size(kKeys));
        std::string tpath = Pointer(path, "template");
        if (!node["template"].is_string()) Fail{file, tpath}("a template path such as \"enemies/goblin\"");
        std::string name = node["template"].get<std::string>();
        if (name.rfind("template:", 0) == 0) name = name.substr(9);
        auto it = _sources.byPath.find(name);
        if (it == _sources.byPath.end()) Fail{file, tpath}("an existing template (\"" + name + "\" was not found)");
        if (std::find(_stack.begin(), _stack.end(), name) != _stack.end())
            Fail{file, tpath}("a template that does not contain itself (\"" + name + "\" does)");
        _stack.push_back(name);
        int inner = ++_nextScope;
        GameObject* go = Build(it->second.j, it->second.file, "", inner, parent);
        _stack.pop_back();
        ApplyObjectProps(*go, node, file, path);
        RegisterId(node, file, path, scope, go);
        ExportInnerIds(node, scope, inner);
        if (node.contains("set")) {
            const json& set = node["set"];
            std::string spath = Pointer(path, "set");
            if (!set.is_object()) Fail{file, spath}("an object of \"Component.field\": value");
            for (auto s = set.begin(); s != set.end(); ++s)
                _overrides.push_back({go, s.key(), &s.value(), file, Pointer(spath, s.key()), scope});
        }
        return go;
    }

    void ApplyOverride(const PendingOverride& o) {
        Fail fail{o.file, o.path};
        std::string key = o.key;
        std::string child;
        auto slash = key.rfind('/');
        if (slash != std::string::npos) {
            child = key.substr(0, slash);
            key = key.substr(slash + 1);
        }
        auto dot = key.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 >= key.size())
            fail("a key \"Component.field\" or \"/child/Component.field\"");
        std::string compName = key.substr(0, dot), field = key.substr(dot + 1);
        GameObject* target = child.empty() ? o.root : o.root->FindPath(child);
        if (!target) fail("a child path inside the template (\"" + child + "\" was not found)");
        Component* comp = nullptr;
        for (auto& c : target->components())
            if (c->Type() && c->Type()->name == compName) {
                comp = c.get();
                break;
            }
        if (!comp) fail("a component " + compName + " on " + target->name());
        const FieldTable::Entry* e = comp->Type()->fields.Find(field);
        if (!e) fail("a field of " + compName + " (\"" + field + "\" is not one)");
        _ctx.file = o.file;
        _ctx.path = o.path;
        _ctx.scope = o.scope;
        e->ops->Read(static_cast<Component*>(comp), *o.value, _ctx);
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
    if (!sceneJson.is_object() || !sceneJson.contains("objects") || !sceneJson["objects"].is_array())
        throw DataError(file, "", "a scene object with an \"objects\" array");
    for (auto it = sceneJson.begin(); it != sceneJson.end(); ++it)
        if (it.key() != "objects") throw DataError(file, Pointer("", it.key()), "only \"objects\" in a scene file");
    int scope = b.NewScope();
    const json& objs = sceneJson["objects"];
    for (size_t i = 0; i < objs.size(); ++i) b.Build(objs[i], file, "/objects/" + std::to_string(i), scope, nullptr);
    b.ReadAllFields();
}

void LoadGameData(Runtime& rt, const std::string& dataDir) {
    auto& registry = rt.registry();
    auto& assets = rt.assets();
    if (!fs::is_directory(dataDir)) throw DataError(dataDir, "", "a data folder");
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
        if (!fs::exists(file)) continue;  // a kind without a file simply has no records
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
    if (fs::is_directory(tdir)) {
        std::vector<fs::path> files;
        for (auto& e : fs::recursive_directory_iterator(tdir))
            if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            std::string rel = fs::relative(f, tdir).replace_extension("").generic_string();
            std::string display = Display(dataDir, "templates/" + rel + ".json");
            sources->byPath[rel] = {display, ReadJsonFile(f.string(), display)};
        }
    }
    rt.Provide<TemplateSources>(sources);
    {
        std::vector<std::unique_ptr<TreeBuilder>> builders;
        for (auto& [rel, src] : sources->byPath) {
            auto b = std::make_unique<TreeBuilder>(rt, rt.templates(), *sources);
            GameObject* root = b->Build(src.j, src.file, "", b->NewScope(), nullptr);
            assets.AddUnowned("template", rel, root);
            builders.push_back(std::move(b));
        }
        // 3. Fields: records, then templates (everything they can name now exists).
        AssetReadContext actx(rt);
        for (auto& rf : records) {
            const TypeInfo* info = registry.Find(rf.def->type);
            if (!info) throw DataError(rf.display, "", "a registered record type");
            for (auto& [name, p] : rf.items) {
                actx.file = rf.display;
                actx.path = Pointer("", name);
                ReadFields(info->fields, p, rf.j[name], actx);
            }
        }
        for (auto& b : builders) b->ReadAllFields();
    }
    for (auto& rf : records)
        if (rf.def->onLoaded)
            for (auto& [name, p] : rf.items) rf.def->onLoaded(p);

    // 4. Scenes, in build order.
    std::string buildFile = Display(dataDir, "scenes/build.json");
    json build = ReadJsonFile((fs::path(dataDir) / "scenes" / "build.json").string(), buildFile);
    if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array())
        throw DataError(buildFile, "", "an object with a \"scenes\" array of scene names");
    const json& names = build["scenes"];
    for (size_t i = 0; i < names.size(); ++i) {
        if (!names[i].is_string()) throw DataError(buildFile, "/scenes/" + std::to_string(i), "a scene name");
        std::string name = names[i].get<std::string>();
        std::string display = Display(dataDir, "scenes/" + name + ".json");
        json sj = ReadJsonFile((fs::path(dataDir) / "scenes" / (name + ".json")).string(), display);
        auto proto = std::make_unique<Scene>(rt, name, true);
        BuildSceneFromJson(rt, *proto, sj, display);
        rt.AddScenePrototype(name, std::move(proto));
    }
}

}  // namespace engine
