// SPDX-License-Identifier: MIT
#include "engine/ui/PicturePreparer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <variant>

#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/core/Assets.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

/// Logical pixels of a picture past which a picture the game may swap in is prepared at a quarter of its size each
/// way: a quarter of the screen.
constexpr float kBigPicture = kScreenWidth * kScreenHeight / 4;

/// The image quads and the text labels of a draw list.
void TakeImages(const DrawList& list, std::deque<DrawCommand>& out) {
    for (const DrawCommand& c : list.Commands()) {
        if (const auto* q = std::get_if<QuadCommand>(&c); q && !q->image.empty()) out.push_back(*q);
        else if (const auto* t = std::get_if<TextCommand>(&c); t && !t->text.empty()) out.push_back(*t);
    }
}

/// Hands one command to the presenter; false when it is busy.
bool PrepareOne(Presenter& presenter, const DrawCommand& c, bool now) {
    if (const auto* q = std::get_if<QuadCommand>(&c)) return presenter.Prepare(*q, now);
    if (const auto* t = std::get_if<TextCommand>(&c)) presenter.PrepareText(*t);
    return true;
}

/// The scene's main camera, found by walking the tree (an inert scene answers no queries): one tagged
/// "MainCamera" first, else the first camera.
Camera* WalkForCamera(const Scene& scene) {
    Camera* first = nullptr;
    std::vector<GameObject*> stack(scene.Roots().rbegin(), scene.Roots().rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (auto* cam = g->GetComponent<Camera>()) {
            if (g->tag() == "MainCamera") return cam;
            if (!first) first = cam;
        }
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) stack.push_back(*it);
    }
    return first;
}

}  // namespace

void PicturePreparer::OnSceneLoaded(Scene& scene) {
    if (!_rt.presenter()) return;
    _tasks.clear();
    _soon.clear();
    _later.clear();
    const auto& names = _rt.SceneNames();
    auto at = std::find(names.begin(), names.end(), scene.name());
    const size_t live = at == names.end() ? 0 : static_cast<size_t>(at - names.begin());
    for (size_t i = 1; i < names.size(); ++i) _tasks.push_back({names[(live + i) % names.size()], false});
    _tasks.push_back({scene.name(), true});
    _tasks.push_back({"", false});
    _rt.presenter()->MarkSceneStart();
    _freePending = true;
    _restFrames = 2;
    if (!_drawnOnce) {
        // Before the first frame of the run: the first scene's own pictures, those it keeps hidden, those of the
        // same art size and the templates' sprites are made now, whatever they cost (the start, not a frame).
        Preview({scene.name(), false});
        Preview({"", false});
        for (auto* queue : {&_soon, &_later}) {
            for (const DrawCommand& c : *queue) PrepareOne(*_rt.presenter(), c, true);
            queue->clear();
        }
    }
}

void PicturePreparer::OnDraw() {
    if (!_rt.presenter()) return;
    _drawnOnce = true;
    // A scene's first frames carry its load and its first pictures: the work waits until they are shown.
    if (_restFrames > 0) {
        --_restFrames;
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto budget = std::chrono::duration<double>(budgetSeconds);
    while (Clock::now() - start < budget)
        if (!Work()) break;
    if (_freePending && Pending() == 0) {
        _freePending = false;
        _rt.presenter()->FreeUnmarked();
    }
}

void PicturePreparer::Finish() {
    if (!_rt.presenter()) return;
    while (Pending() > 0) Work();
}

bool PicturePreparer::Work() {
    // Pictures other scenes show at their start come first, then the previews that find more, then the rest.
    if (!_soon.empty()) {
        if (!PrepareOne(*_rt.presenter(), _soon.front(), false)) return false;  // busy: the next frame goes on
        _soon.pop_front();
        return true;
    }
    if (!_tasks.empty()) {
        Task task = _tasks.front();
        _tasks.pop_front();
        Preview(task);
        return true;
    }
    if (!_later.empty()) {
        if (!PrepareOne(*_rt.presenter(), _later.front(), false)) return false;
        _later.pop_front();
        return true;
    }
    return false;
}

void PicturePreparer::Preview(const Task& task) {
    if (task.scene.empty()) {
        // The templates' sprites (enemy kinds, attacks, effects), as a scene with a camera draws them.
        for (const std::string& name : _cameraScenes) {
            const Scene* proto = _rt.ScenePrototype(name);
            Camera* cam = proto ? WalkForCamera(*proto) : nullptr;
            if (!cam) continue;
            DrawList list;
            Renderer::AppendSpritePreview(_rt.templates().Roots(), *cam, list);
            TakeImages(list, _later);
            return;
        }
        return;
    }
    // The live scene is copied as it is now (its scripts have picked their pictures: the arena's field, say);
    // another scene as its prototype.
    const Scene* live = _rt.activeScene();
    const Scene* proto = live && live->name() == task.scene ? live : _rt.ScenePrototype(task.scene);
    if (!proto) return;
    // An inert copy: laying it out moves its objects, never the live scene's or the prototype's.
    Scene copy(_rt, task.scene, true);
    std::vector<const GameObject*> roots(proto->Roots().begin(), proto->Roots().end());
    CopyContext ctx;
    copy.CloneTrees(roots, nullptr, ctx);
    DrawList shown, hidden;
    if (Camera* cam = WalkForCamera(copy)) {
        if (std::find(_cameraScenes.begin(), _cameraScenes.end(), task.scene) == _cameraScenes.end())
            _cameraScenes.push_back(task.scene);
        Renderer::AppendSpritePreview(copy.Roots(), *cam, shown);
    }
    if (UiSystem* ui = _rt.GetService<UiSystem>()) ui->PaintPreview(copy, shown, hidden);
    if (!task.hiddenOnly) TakeImages(shown, _soon);
    TakeImages(hidden, _later);
    // A picture of the same size as one drawn here is most likely swapped in for it by the game (another arena's
    // field, another card's art): it is prepared at the same place and size, last.
    if (_bySize.empty())
        for (const Sprite* sp : _rt.assets().All<Sprite>("sprite"))
            if (sp->pixelSize.x > 0 && sp->pixelSize.y > 0) _bySize[{sp->pixelSize.x, sp->pixelSize.y}].push_back(sp);
    std::set<std::pair<std::string, long>> seen;
    for (const DrawList* list : {&shown, &hidden})
        for (const DrawCommand& c : list->Commands()) {
            const auto* q = std::get_if<QuadCommand>(&c);
            if (!q || q->image.empty()) continue;
            const Sprite* sp = _rt.assets().Find<Sprite>("sprite", q->image);
            if (!sp) continue;
            auto group = _bySize.find({sp->pixelSize.x, sp->pixelSize.y});
            if (group == _bySize.end() || group->second.size() < 2) continue;
            for (const Sprite* other : group->second) {
                if (other == sp) continue;
                const long size = std::lround(q->size.x) * 100000 + std::lround(q->size.y);
                if (!seen.insert({other->image, size}).second) continue;
                QuadCommand swapped = *q;
                swapped.image = other->image;
                // A big picture (a field, a backdrop) is held small: a few of them at their drawn size would not
                // fit the picture cache beside what the next scene shows. Should the game swap it in, the small
                // one stands in, scaled, for the frames its full size takes on a helper thread.
                if (swapped.size.x * swapped.size.y > kBigPicture) swapped.size = swapped.size * 0.25f;
                _later.push_back(std::move(swapped));
            }
        }
}

}  // namespace engine
