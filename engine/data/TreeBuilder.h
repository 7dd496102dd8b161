// SPDX-License-Identifier: MIT
#pragma once
// Inside the loader: building the objects of one scene or template file (following template instances), then
// reading their fields and the instances' overrides. Only engine/data includes it.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"

namespace engine {

/// The parsed template files, kept so scenes (and tests) can expand template instances.
struct TemplateSources {
    struct Source {
        std::string file;
        nlohmann::json j;
    };
    std::map<std::string, Source> byPath;
};

/// Where the fields of a scene or template file are read: "#id" names an object of the same scope (the file, or
/// the template instance being built).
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
    using json = nlohmann::json;

    TreeBuilder(Runtime& rt, Scene& scene, const TemplateSources& sources) : _rt(rt), _scene(scene), _sources(sources), _ctx(rt, _ids) {}

    /// A file being read: its name for messages and its parsed document (both outlive the builder's work).
    struct Doc {
        const std::string* file;
        const json* root;
    };

    /// Builds one object description (or template instance) and its children under parent; its fields are read
    /// later, by ReadAllFields.
    GameObject* Build(const json& node, Doc doc, int scope, GameObject* parent);
    /// Reads every recorded component's fields, then the template overrides (inner ones first, so outer ones win).
    void ReadAllFields();
    /// The build list, for fields that name a scene.
    void SetSceneNames(const std::vector<std::string>* names) { _ctx.sceneNames = names; }
    /// A new scope of ids: each file, and each template instance inside it, names its own objects.
    int NewScope() { return ++_nextScope; }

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

    void CheckKeys(const Place& here, const char* const* keys, size_t n);
    void ApplyObjectProps(GameObject& go, const Place& here);
    void RegisterId(const Place& here, int scope, GameObject* go);
    /// An instance with an id lets its file name the objects inside it: "#board/content" is the object with id
    /// "content" in the instance with id "board" (and "#page/board/content" one level further in).
    void ExportInnerIds(const json& node, int scope, int inner);
    GameObject* BuildInstance(const json& node, Doc doc, int scope, GameObject* parent);
    static bool IsRename(const PendingOverride& o) {
        const std::string_view k = o.key;
        return k == "GameObject.name" || (k.size() > 16 && k.substr(k.size() - 16) == "/GameObject.name");
    }
    void ApplyOverride(const PendingOverride& o);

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
};

}  // namespace engine
