// SPDX-License-Identifier: MIT
// The user interface's layout: every canvas of the live scene laid out whole, or only the rectangles that moved.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/input/InputQueue.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextMeasurer.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

namespace {

/// Child indices from the scene root down to the object (a root's index among the scene's roots first).
std::vector<size_t> HierarchyPath(const GameObject& go) {
    // Built from the object upwards, then reversed so that comparing two paths gives hierarchy
    // order: {0} sorts before {0, 2}, and that before {1}.
    std::vector<size_t> path;
    const GameObject* g = &go;
    while (g) {
        const GameObject* p = g->parent();
        const auto& siblings = p ? p->children() : g->scene().Roots();
        auto it = std::find(siblings.begin(), siblings.end(), g);
        path.push_back(static_cast<size_t>(it - siblings.begin()));
        g = p;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The tolerance grows with a, so at 960 a difference up to 0.096 counts as equal. This keeps
// rounding noise from rewriting the canvas transform at each layout.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.f, std::fabs(a)); }

}  // namespace

UiSystem::UiSystem(Runtime& rt) : _rt(rt) {
    // The painter captures this, so the system must still exist whenever the renderer runs it.
    // Without a Renderer at construction no painter is hooked.
    if (auto* r = rt.GetService<Renderer>()) r->AddOverlayPainter([this](DrawList& list) { Paint(list); });
}

Button* UiSystem::PressedButton() const { return _down && !_dragging ? _pressButton.get() : nullptr; }

void UiSystem::Layout() {
    ++_layouts;
    Scene* scene = _rt.activeScene();
    const Signature signature = scene ? FieldSignature(*scene) : Signature{};
    const bool changed = _dirty || scene != _seenScene ||
                         (scene && (scene->UiChanges() != _seenChanges || signature != _seenSignature));
    // Only rectangles moved since the last layout (and nothing it reads without a setter changed): those are laid
    // out again with their children, the rest stays as laid out. A layout asked for when nothing changed, and one
    // that settles a whole layout, lay out everything.
    bool whole = _dirty || !scene || scene != _seenScene || scene->UiReshaped() ||
                 signature.fields != _seenSignature.fields || (!changed && _settle == 0) || (_settle > 0 && _settleWhole);
    std::vector<GameObject*> moved;
    if (scene) moved = scene->TakeUiMoves();
    if (!whole && signature.sliders != _seenSignature.sliders && !MovedSliders(*scene, moved)) whole = true;
    if (!whole && _settle > 0) moved.insert(moved.end(), _settleRoots.begin(), _settleRoots.end());
    if (!whole && !RelayoutMoved(moved)) whole = true;
    if (whole) LayoutPass();
    else if (checkPartialLayouts) CheckPartialLayout(*scene);
    // Scroll views whose content changed size are brought back within bounds, then laid out again.
    bool clamped = false;
    if (scene)
        for (auto* sr : scene->FindObjectsOfType<ScrollRect>())
            if (sr->enabled() && !(_dragging && _pressScroll == sr)) clamped = sr->Clamp() || clamped;
    if (clamped) {
        LayoutPass();
        whole = true;
    }
    if (whole) ++_wholeLayouts;
    // What this layout wrote itself (a layout group's children, a slider's fill) is laid out once more by the next,
    // as are the rectangles a partial layout redid.
    _settleWhole = scene && scene->UiReshaped();
    _settleRoots.clear();
    if (!whole) _settleRoots = std::move(moved);
    if (scene)
        for (GameObject* go : scene->TakeUiMoves()) _settleRoots.push_back(go);
    _dirty = false;
    _settle = changed ? 1 : std::max(0, _settle - 1);
    _seenScene = scene;
    _seenChanges = scene ? scene->UiChanges() : 0;
    // Nothing a layout writes is in the signature (the root canvases' own places are not).
    _seenSignature = signature;
    _sliderValues.clear();
    if (scene)
        scene->ForEachOfType<Slider>([this](Slider* sl) { _sliderValues.push_back({sl, sl->normalizedValue()}); },
                                     true);
}

void UiSystem::LayoutPass() {
    _batches.clear();
    _order.clear();
    _elements.clear();
    _clippers.clear();
    _visited.clear();
    _visitedOf.Clear();
    _visit = 0;
    Scene* scene = _rt.activeScene();
    if (!scene) return;
    for (auto* sr : scene->FindObjectsOfType<ScrollRect>(true))
        if (sr->enabled())
            if (RectTransform* v = sr->ViewportRect()) _clippers.insert(&v->gameObject());
    std::vector<std::pair<std::vector<size_t>, Canvas*>> roots;
    for (auto* c : scene->FindObjectsOfType<Canvas>(true))
        if (c->isRootCanvas()) roots.push_back({HierarchyPath(c->gameObject()), c});
    std::sort(roots.begin(), roots.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [path, c] : roots) LayoutCanvas(*c);
    std::stable_sort(_batches.begin(), _batches.end(), [](const Batch& a, const Batch& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.visit < b.visit;
    });
    for (auto& b : _batches) _order.insert(_order.end(), b.nodes.begin(), b.nodes.end());
    for (size_t k = 0; k < _order.size(); ++k) _visited[_order[k].visited].node = static_cast<int32_t>(k);
}

void UiSystem::LayoutCanvas(Canvas& canvas) {
    GameObject& go = canvas.gameObject();
    // The root canvas is placed on the screen (overlay) or over the camera's view, one canvas pixel per screen pixel.
    Vec3 pos = go.position();
    Vec3 wantPos{kScreenWidth * 0.5f, kScreenHeight * 0.5f, pos.z};
    float scale = 1.f;
    if (const Camera* cam = canvas.EventCamera()) {
        Vec3 cp = cam->gameObject().position();
        wantPos = {cp.x, cp.y, pos.z};
        scale = 1.f / cam->PixelsPerUnit();
    }
    if (!Near(pos.x, wantPos.x) || !Near(pos.y, wantPos.y)) go.SetPosition(wantPos);
    if (go.rotation() != 0) go.SetRotation(0);
    Vec3 ps = go.parent() ? go.parent()->lossyScale() : Vec3::One();
    auto safe = [](float a, float b) { return std::fabs(b) < 1e-9f ? a : a / b; };
    Vec3 wantScale{safe(scale, ps.x), safe(scale, ps.y), go.localScale().z};
    Vec3 ls = go.localScale();
    if (!Near(ls.x, wantScale.x) || !Near(ls.y, wantScale.y)) go.SetLocalScale(wantScale);
    if (auto* rt = go.GetComponent<RectTransform>()) {
        rt->_anchorMin = rt->_anchorMax = rt->_pivot = {0.5f, 0.5f};
        rt->_anchoredPosition = {};
        rt->_sizeDelta = Canvas::kScreenRect.size();
    }
    Batch b;
    b.canvas = &canvas;
    b.order = canvas.sortingOrder;
    b.visit = _visit++;
    _batches.push_back(std::move(b));
    Inherited in;
    in.active = go.activeInHierarchy() && canvas.enabled();
    if (_preview) {
        in.shown = in.active;
        in.active = true;
    }
    in.batch = _batches.size() - 1;
    Visit(go, Canvas::kScreenRect, canvas.WorldToScreen() * (go.parent() ? go.parent()->WorldMatrix() : Affine{}), in,
          true);
}

uint32_t UiSystem::KindOf(const Component& c) {
    const TypeInfo* t = c.Type();
    // A type with no kind bits is cached as 0, which is why "not decided yet" needs a different
    // value. A component without type information is examined afresh on each call.
    if (t && t->index < _kinds.size() && _kinds[t->index] != kUnknownKind) return _kinds[t->index];
    uint32_t k = 0;
    if (dynamic_cast<const RectTransform*>(&c)) k |= kRect;
    if (dynamic_cast<const VerticalLayoutGroup*>(&c)) k |= kLayoutGroup;
    if (dynamic_cast<const Slider*>(&c)) k |= kSlider;
    if (dynamic_cast<const CanvasGroup*>(&c)) k |= kGroup;
    if (dynamic_cast<const Canvas*>(&c)) k |= kCanvas;
    if (dynamic_cast<const RectMask2D*>(&c)) k |= kMask;
    if (dynamic_cast<const ScrollRect*>(&c)) k |= kScroll;
    if (dynamic_cast<const Graphic*>(&c)) k |= kGraphic;
    if (t) {
        if (t->index >= _kinds.size()) _kinds.resize(t->index + 1, kUnknownKind);
        _kinds[t->index] = k;
    }
    return k;
}

void UiSystem::Visit(GameObject& go, const UiRect& parentRect, const Affine& parentScreen, Inherited in, bool isRoot) {
    // What the object got from its parent is kept (a live scene's whole layout), or updated (a partial layout).
    uint32_t vi = 0;
    if (_relayout) {
        const uint32_t* at = _visitedOf.Find(&go);
        if (!at) {
            _relayoutFailed = true;
            return;
        }
        vi = *at;
        Visited& v = _visited[vi];
        v.parentRect = parentRect;
        v.parentScreen = parentScreen;
        v.in = in;
    } else if (!_preview) {
        vi = static_cast<uint32_t>(_visited.size());
        _visited.push_back({&go, parentRect, parentScreen, in, -1, isRoot});
        _visitedOf.Put(&go, vi);
    }
    // One look at the components (dynamic casts are decided once per type).
    RectTransform* rt = nullptr;
    VerticalLayoutGroup* vlg = nullptr;
    Slider* slider = nullptr;
    Canvas* canvas = nullptr;
    bool mask = false;
    const uint32_t elemBegin = static_cast<uint32_t>(_elements.size());
    for (auto& up : go.components()) {
        Component* c = up.get();
        uint32_t k = KindOf(*c);
        if (!k) continue;
        if ((k & kRect) && !rt) rt = static_cast<RectTransform*>(c);
        if ((k & kLayoutGroup) && !vlg && c->enabled()) vlg = static_cast<VerticalLayoutGroup*>(c);
        if ((k & kSlider) && !slider) slider = static_cast<Slider*>(c);
        if ((k & kCanvas) && !canvas) canvas = static_cast<Canvas*>(c);
        if (k & kMask) mask = mask || c->enabled();
        if (k & kGroup) {
            auto* cg = static_cast<CanvasGroup*>(c);
            if (cg->enabled()) {
                if (cg->ignoreParentGroups) {
                    in.alpha = 1;
                    in.blocks = true;
                }
                in.alpha *= std::clamp(cg->alpha, 0.f, 1.f);
                in.blocks = in.blocks && cg->blocksRaycasts;
            }
        }
        if (_relayout) continue;  // the node keeps its graphics
        if (k & kGraphic) _elements.push_back({c, static_cast<Graphic*>(c)});
        else if (k & kScroll) _elements.push_back({c, nullptr});
    }
    const uint32_t elemEnd = static_cast<uint32_t>(_elements.size());

    UiRect rect = isRoot ? Canvas::kScreenRect : UiRect{};
    if (vlg) vlg->Arrange();
    if (!isRoot && rt) {
        Vec3 lp = go.localPosition();
        Vec2 pivotPos = rt->PivotPositionIn(parentRect);
        if (rt->_hasWritten && (lp.x != rt->_lastWritten.x || lp.y != rt->_lastWritten.y)) {
            // Game code moved the transform since the last layout: the move sticks.
            rt->_anchoredPosition += Vec2{lp.x, lp.y} - pivotPos;
            pivotPos = {lp.x, lp.y};
        }
        rect = rt->ResolveRect(parentRect);
        if (lp.x != pivotPos.x || lp.y != pivotPos.y) go.SetLocalPosition({pivotPos.x, pivotPos.y, lp.z});
        rt->_lastWritten = pivotPos;
        rt->_hasWritten = true;
    }
    if (slider) slider->UpdateVisuals();

    Affine toScreen = parentScreen * go.LocalMatrix();
    if (_preview) in.shown = in.shown && go.activeSelf();
    else in.active = in.active && go.activeSelf();
    if (!isRoot && canvas && canvas->overrideSorting) {
        if (!_relayout) {
            Batch b;
            b.canvas = canvas;
            b.order = canvas->sortingOrder;
            b.visit = _visit;
            _batches.push_back(std::move(b));
            in.batch = _batches.size() - 1;
        }
        if (_preview) in.shown = in.shown && canvas->enabled();
        else in.active = in.active && canvas->enabled();
    }
    if (_relayout) {
        const int32_t k = _visited[vi].node;
        if (in.active != (k >= 0) || (k >= 0 && _order[k].go != &go)) {
            _relayoutFailed = true;
            return;
        }
        if (k >= 0) {
            Node& n = _order[k];
            n.toScreen = toScreen;
            n.rect = rect;
            n.alpha = in.alpha;
            n.blocks = in.blocks;
            n.clip = in.clip;
        }
    } else {
        ++_visit;
        if (in.active) {
            Node n{&go, rt, toScreen, rect, in.alpha, in.blocks, in.clip, elemBegin, elemEnd, in.shown, vi};
            _batches[in.batch].nodes.push_back(std::move(n));
        }
    }

    Inherited childIn = in;
    if (rt && (mask || (!_clippers.empty() && _clippers.count(&go)))) {
        LogicalRect own = ScreenBounds(toScreen, rect);
        childIn.clip = in.clip ? Intersect(*in.clip, own) : own;
    }
    // By index, read afresh each time: nothing in a layout step re-parents, and should one ever, this stays in bounds.
    for (size_t i = 0; i < go.children().size() && !_relayoutFailed; ++i)
        Visit(*go.children()[i], rect, toScreen, childIn, false);
}

void UiSystem::EnsureLayout() {
    if (NeedsLayout()) Layout();
}

}  // namespace engine
