// SPDX-License-Identifier: MIT
// Loading the data folder at start-up: the build list, the asset records, the templates and the scenes, in the
// order that lets each name the ones before it (objects of a file are built in TreeBuilder.cpp).
#include "engine/data/Loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/data/TreeBuilder.h"
#include "engine/render/Sprite.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace engine {

/// The scenes of data/scenes/build.json, in build order, for fields that name a scene.
struct SceneBuildList {
    std::vector<std::string> names;
};

namespace {

class AssetReadContext : public ReadContext {
public:
    explicit AssetReadContext(Runtime& rt) : _rt(rt) {}
    const TypeRegistry& Registry() const override { return _rt.registry(); }
    const AssetDb& Assets() const override { return _rt.assets(); }
    // Records are read outside any object tree, so there is no id to find.
    GameObject* ResolveId(std::string_view) const override { return nullptr; }

private:
    Runtime& _rt;
};

std::string Display(const std::string& dataDir, const std::string& rel) { return (fs::path(dataDir) / rel).string(); }

}  // namespace

void BuildSceneFromJson(Runtime& runtime, Scene& scene, const json& sceneJson, const std::string& file) {
    static const TemplateSources kEmpty;
    // May be null when no templates were provided; the empty set then makes each instance fail as
    // "not found".
    const TemplateSources* sources = runtime.Get<TemplateSources>();
    TreeBuilder b(runtime, scene, sources ? *sources : kEmpty);
    if (const SceneBuildList* list = runtime.Get<SceneBuildList>()) b.SetSceneNames(&list->names);
    if (!sceneJson.is_object() || !sceneJson.contains("objects") || !sceneJson["objects"].is_array())
        throw DataError(file, "", "a scene object with an \"objects\" array");
    for (auto it = sceneJson.begin(); it != sceneJson.end(); ++it)
        if (it.key() != "objects") throw DataError(file, JsonPointerChild("", it.key()), "only \"objects\" in a scene file");
    // One scope for the whole scene, so objects under different roots can name each other by id.
    int scope = b.NewScope();
    const json& objs = sceneJson["objects"];
    for (size_t i = 0; i < objs.size(); ++i) b.Build(objs[i], TreeBuilder::Doc{&file, &sceneJson}, scope, nullptr);
    // Waits until the last root is built, for a field in the first may name an object in the last.
    b.ReadAllFields();
}

namespace {

/// A scene name becomes a file name under scenes/: letters, digits, spaces, '_' and '-' only.
bool SafeSceneName(const std::string& name) {
    // With no dots or slashes allowed, the name cannot lead out of the scenes folder once it is
    // joined to a path.
    if (name.empty() || name.size() > 100) return false;
    // Read as unsigned char because std::isalnum is undefined for negative values, which bytes
    // above 127 would be where char is signed.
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
    // The order of the file is kept, as it is the build order of the scenes. An error points at
    // the entry by index, for example "/scenes/2" for the third.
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
