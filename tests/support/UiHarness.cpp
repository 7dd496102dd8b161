// SPDX-License-Identifier: MIT
#include "tests/support/UiHarness.h"

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/input/InputQueue.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/Harness.h"

namespace testing_support {

namespace {

/// Where each id of a scene file sits (the root's index, then child indices), and the live object found there when
/// the scene was indexed. When that object is gone (the scene was loaded again), the path is followed anew and the
/// object there is taken if it has the same name.
struct FixtureIds {
    std::map<std::string, std::vector<size_t>> paths;
    // The reference reads as null once its object is gone, which is the cue for FindById to follow
    // the path again.
    std::map<std::string, engine::Ref<engine::GameObject>> objects;
    // Name at indexing time, or an empty string when the path led to no object.
    std::map<std::string, std::string> names;
};

// Path {1, 0, 2} means the second root, its first child, then that child's third child. An empty
// path or a root index past the end gives null, and the walk stops at the first null child.
engine::GameObject* FollowPath(engine::Scene& scene, const std::vector<size_t>& path) {
    const auto& roots = scene.Roots();
    if (path.empty() || path[0] >= roots.size()) return nullptr;
    engine::GameObject* go = roots[path[0]];
    for (size_t i = 1; i < path.size() && go; ++i) go = go->GetChild(path[i]);
    return go;
}

// Every indexed id gets an entry here, even a null one, so FindById can still retry its path
// later. With no active scene nothing is stored, and FindById then returns null for all ids.
void Resolve(engine::Runtime& rt, FixtureIds& ids) {
    if (!rt.activeScene()) return;
    for (auto& [id, path] : ids.paths) {
        engine::GameObject* go = FollowPath(*rt.activeScene(), path);
        ids.objects[id] = go;
        ids.names[id] = go ? go->name() : std::string();
    }
}

/// Records the ids of one file's objects. An instance with an id also lends its file the ids inside its template,
/// as "instance/inner", the way the loader resolves them.
void Collect(const nlohmann::json& node, std::vector<size_t>& path, FixtureIds& ids, const std::string& prefix,
             const std::string& templatesDir) {
    if (!node.is_object()) return;
    const bool hasId = node.contains("id") && node["id"].is_string();
    // If an id occurs twice under the same prefix, the one visited later replaces the earlier
    // path.
    if (hasId) ids.paths[prefix + node["id"].get<std::string>()] = path;
    if (node.contains("template") && node["template"].is_string()) {
        // Without an id there is no prefix to tell this instance's inner ids from those of
        // another, so they are left out.
        if (!hasId || templatesDir.empty()) return;
        std::string name = node["template"].get<std::string>();
        // The prefix is nine characters long: "template:Button" becomes "Button" and is read from
        // Button.json in the templates directory.
        if (name.rfind("template:", 0) == 0) name = name.substr(9);
        std::ifstream in(templatesDir + "/" + name + ".json");
        if (!in) return;
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, malformed template text yields a discarded value and only
        // the inner ids are skipped.
        auto inner = nlohmann::json::parse(text.str(), nullptr, false);
        if (inner.is_discarded()) return;
        // The template's root takes the instance's own place in the scene, so the path is passed
        // on unchanged and only the prefix grows, as in "shop/" and then "shop/row/".
        Collect(inner, path, ids, prefix + node["id"].get<std::string>() + "/", templatesDir);
        return;
    }
    if (node.contains("children") && node["children"].is_array()) {
        const auto& ch = node["children"];
        for (size_t i = 0; i < ch.size(); ++i) {
            // One path vector is shared by the whole recursion, so each push needs its pop before
            // the next sibling is visited.
            path.push_back(i);
            Collect(ch[i], path, ids, prefix, templatesDir);
            path.pop_back();
        }
    }
}

engine::InputQueue& Queue(engine::Runtime& rt) { return rt.input(); }

}  // namespace

void IndexSceneIds(engine::Runtime& rt, const std::string& sceneJson) {
    auto ids = std::make_shared<FixtureIds>();
    // Unlike a template, malformed scene text throws here.
    auto j = nlohmann::json::parse(sceneJson);
    if (j.contains("objects") && j["objects"].is_array()) {
        const auto& objs = j["objects"];
        for (size_t i = 0; i < objs.size(); ++i) {
            // The index in "objects" is used as the root index, so the live roots must stand in
            // the same order as in the file.
            std::vector<size_t> path{i};
            Collect(objs[i], path, *ids, "", rt.options().dataDir.empty() ? "" : rt.options().dataDir + "/templates");
        }
    }
    Resolve(rt, *ids);
    rt.Provide(ids);
}

void LoadUiFixture(engine::Runtime& rt, const std::string& sceneJson, const std::string& name) {
    // The scene must be loaded first, because indexing looks up the objects in the active scene.
    LoadFixtureScene(rt, sceneJson, name);
    IndexSceneIds(rt, sceneJson);
}

engine::GameObject* FindById(engine::Runtime& rt, const std::string& id) {
    auto* ids = rt.Get<FixtureIds>();
    engine::Scene* scene = rt.activeScene();
    if (!ids || !scene) return nullptr;
    auto it = ids->objects.find(id);
    if (it == ids->objects.end()) return nullptr;
    if (engine::GameObject* go = it->second.get()) return go;
    engine::GameObject* again = FollowPath(*scene, ids->paths[id]);
    // The same place may now hold another object, so a different name counts as not found.
    if (!again || again->name() != ids->names[id]) return nullptr;
    it->second = again;
    return again;
}

engine::GameObject* FindByPath(engine::Runtime& rt, const std::string& path) {
    engine::Scene* scene = rt.activeScene();
    if (!scene) return nullptr;
    // For "Canvas/Panel/OkButton" this is "Canvas"; without a slash it is the whole path.
    std::string first = path.substr(0, path.find('/'));
    for (auto* root : scene->Roots()) {
        if (root->name() != first) continue;
        if (first.size() == path.size()) return root;
        // Several roots may share a name, so a failed search below one moves on to the next.
        if (auto* go = root->FindPath(path.substr(first.size() + 1))) return go;
    }
    return nullptr;
}

engine::LogicalRect ScreenRectOf(engine::Runtime& rt, engine::GameObject& go) {
    rt.ui().Layout();
    auto* rect = go.GetComponent<engine::RectTransform>();
    return rect ? engine::ScreenRectOf(*rect) : engine::LogicalRect{};
}

engine::Vec2 ScreenCenterOf(engine::Runtime& rt, engine::GameObject& go) {
    engine::LogicalRect r = ScreenRectOf(rt, go);
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

void TapAt(engine::Runtime& rt, engine::Vec2 point, bool step) {
    auto& q = Queue(rt);
    // Both events are queued before any frame runs; with step false the caller must run the frame
    // that handles them.
    q.PushPress(point);
    q.PushRelease(point);
    if (step) Step(rt);
}

bool Tap(engine::Runtime& rt, engine::GameObject& go, bool step) {
    // Without this check the zero rectangle would send the tap to point (0, 0).
    if (!go.GetComponent<engine::RectTransform>()) return false;
    TapAt(rt, ScreenCenterOf(rt, go), step);
    return true;
}

bool TapId(engine::Runtime& rt, const std::string& id, bool step) {
    engine::GameObject* go = FindById(rt, id);
    return go && Tap(rt, *go, step);
}

bool TapName(engine::Runtime& rt, const std::string& name, bool step) {
    engine::Scene* scene = rt.activeScene();
    engine::GameObject* go = scene ? scene->FindObject(name) : nullptr;
    return go && Tap(rt, *go, step);
}

void Drag(engine::Runtime& rt, engine::Vec2 from, engine::Vec2 to, int moves) {
    auto& q = Queue(rt);
    q.PushPress(from);
    Step(rt);
    // At least one move avoids dividing by zero and makes the pointer reach the end point before
    // the release. With 5 moves from x 0 to 100 it visits 20, 40, 60, 80 and 100, and the whole
    // drag takes 7 steps.
    moves = std::max(1, moves);
    for (int i = 1; i <= moves; ++i) {
        q.PushMove(engine::Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(moves)));
        Step(rt);
    }
    q.PushRelease(to);
    Step(rt);
}

void Wheel(engine::Runtime& rt, engine::Vec2 point, float steps) {
    Queue(rt).PushWheel(point, steps);
    Step(rt);
}

}  // namespace testing_support
