// SPDX-License-Identifier: MIT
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

template <class T>
T* FindUp(GameObject* go) {
    for (GameObject* g = go; g; g = g->parent())
        for (auto* c : g->GetComponents<T>())
            if (c->enabled()) return c;
    return nullptr;
}

bool Near(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.f, std::fabs(a)); }

}  // namespace

UiSystem::UiSystem(Runtime& rt) : _rt(rt) {
    if (auto* r = rt.GetService<Renderer>()) r->AddOverlayPainter([this](DrawList& list) { Paint(list); });
}

Button* UiSystem::PressedButton() const { return _down && !_dragging ? _pressButton.get() : nullptr; }

void UiSystem::Layout() {
    ++_layouts;
    Scene* scene = _rt.activeScene();
    const uint64_t signature = scene ? FieldSignature(*scene) : 0;
    const bool changed = _dirty || scene != _seenScene ||
                         (scene && (scene->UiChanges() != _seenChanges || signature != _seenSignature));
    // Only rectangles moved since the last layout (and nothing it reads without a setter changed): those are laid
    // out again with their children, the rest stays as laid out. A layout asked for when nothing changed, and one
    // that settles a whole layout, lay out everything.
    bool whole = _dirty || !scene || scene != _seenScene || scene->UiReshaped() || signature != _seenSignature || (!changed && _settle == 0) ||
                 (_settle > 0 && _settleWhole);
    std::vector<GameObject*> moved;
    if (scene) moved = scene->TakeUiMoves();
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
    _seenSignature = scene ? FieldSignature(*scene) : 0;
}

void UiSystem::CheckPartialLayout(Scene& scene) {
    const std::vector<Node> partial = _order;
    const uint64_t changes = scene.UiChanges();
    LayoutPass();
    bool same = scene.UiChanges() == changes && partial.size() == _order.size();
    auto sameAffine = [](const Affine& a, const Affine& b) {
        return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
    };
    for (size_t k = 0; same && k < partial.size(); ++k) {
        const Node& p = partial[k];
        const Node& w = _order[k];
        same = p.go == w.go && sameAffine(p.toScreen, w.toScreen) && p.rect == w.rect && p.alpha == w.alpha &&
               p.blocks == w.blocks && p.clip == w.clip &&
               p.elemEnd - p.elemBegin == w.elemEnd - w.elemBegin;
    }
    if (!same) ++_mismatches;
}

std::optional<GameObject*> UiSystem::RelayoutRoot(GameObject* go) {
    GameObject* r = go;
    // A rectangle placed by its parent's layout group or slider is laid out from that parent (a layout group
    // places every child by the sizes of the others).
    while (GameObject* p = r->parent()) {
        bool places = false;
        for (auto& up : p->components()) {
            const uint32_t k = KindOf(*up);
            if (((k & kLayoutGroup) && up->enabled()) || (k & kSlider)) places = true;
        }
        if (!places) break;
        r = p;
    }
    auto it = _visitedOf.find(r);
    if (it == _visitedOf.end()) {
        if (r == go) return nullptr;  // under no canvas: nothing to lay out
        return std::nullopt;
    }
    if (_visited[it->second].root) return std::nullopt;
    return r;
}

bool UiSystem::RelayoutMoved(std::vector<GameObject*>& moved) {
    // The same object moves several times a frame (a tween, then the layout writing it back).
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    std::vector<GameObject*> roots;
    std::unordered_set<const GameObject*> set;
    for (GameObject* go : moved) {
        std::optional<GameObject*> r = RelayoutRoot(go);
        if (!r) return false;
        if (*r && set.insert(*r).second) roots.push_back(*r);
    }
    // One below another is laid out with it; the others in the order a whole layout visits them.
    std::erase_if(roots, [&set](const GameObject* r) {
        for (const GameObject* p = r->parent(); p; p = p->parent())
            if (set.count(p)) return true;
        return false;
    });
    std::sort(roots.begin(), roots.end(),
              [this](const GameObject* a, const GameObject* b) { return _visitedOf[a] < _visitedOf[b]; });
    for (GameObject* r : roots) {
        const Visited v = _visited[_visitedOf[r]];
        _relayout = true;
        _relayoutFailed = false;
        Visit(*r, v.parentRect, v.parentScreen, v.in, false);
        _relayout = false;
        if (_relayoutFailed) return false;
    }
    moved = std::move(roots);
    return true;
}

bool UiSystem::NeedsLayout() const { return _settle > 0 || Changed(); }

bool UiSystem::Changed() const {
    const Scene* scene = _rt.activeScene();
    if (_dirty || scene != _seenScene) return true;
    return scene && (scene->UiChanges() != _seenChanges || FieldSignature(*scene) != _seenSignature);
}

uint64_t UiSystem::FieldSignature(const Scene& scene) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto mixF = [&mix](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        mix(bits);
    };
    auto mixP = [&mix](const void* p) { mix(reinterpret_cast<uintptr_t>(p)); };
    for (auto* cg : scene.FindObjectsOfType<CanvasGroup>(true)) {
        mix(cg->enabled() | cg->blocksRaycasts << 1 | cg->ignoreParentGroups << 2);
        mixF(cg->alpha);
    }
    for (auto* c : scene.FindObjectsOfType<Canvas>(true)) {
        mix(c->enabled() | c->overrideSorting << 1 | static_cast<int>(c->renderMode) << 2);
        mix(static_cast<uint32_t>(c->sortingOrder));
        mixP(c->worldCamera.get());
        if (!c->isRootCanvas()) continue;
        const GameObject& go = c->gameObject();
        mix(go.activeInHierarchy());
        if (const Camera* cam = c->EventCamera()) {
            const Vec3 p = cam->gameObject().position();
            mixF(p.x);
            mixF(p.y);
            mixF(cam->PixelsPerUnit());
        }
        if (const GameObject* parent = go.parent()) {
            const Affine& m = parent->WorldMatrix();
            for (float f : {m.a, m.b, m.c, m.d, m.tx, m.ty}) mixF(f);
            const Vec3 ps = parent->lossyScale();
            mixF(ps.x);
            mixF(ps.y);
        }
    }
    for (auto* v : scene.FindObjectsOfType<VerticalLayoutGroup>(true)) {
        mix(v->enabled() | v->childForceExpandWidth << 1 | v->fitHeight << 2);
        for (float f : {v->paddingLeft, v->paddingRight, v->paddingTop, v->paddingBottom, v->spacing}) mixF(f);
    }
    for (auto* sl : scene.FindObjectsOfType<Slider>(true)) {
        mixF(sl->normalizedValue());
        mixP(sl->fillRect.get());
        mixP(sl->handleRect.get());
    }
    for (auto* sr : scene.FindObjectsOfType<ScrollRect>(true)) {
        mix(sr->enabled());
        mixP(sr->content.get());
        mixP(sr->viewport.get());
    }
    return h;
}

void UiSystem::LayoutPass() {
    _batches.clear();
    _order.clear();
    _elements.clear();
    _clippers.clear();
    _visited.clear();
    _visitedOf.clear();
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
        auto it = _visitedOf.find(&go);
        if (it == _visitedOf.end()) {
            _relayoutFailed = true;
            return;
        }
        vi = it->second;
        Visited& v = _visited[vi];
        v.parentRect = parentRect;
        v.parentScreen = parentScreen;
        v.in = in;
    } else if (!_preview) {
        vi = static_cast<uint32_t>(_visited.size());
        _visited.push_back({&go, parentRect, parentScreen, in, -1, isRoot});
        _visitedOf[&go] = vi;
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
    if (rt && (mask || _clippers.count(&go))) {
        LogicalRect own = ScreenBounds(toScreen, rect);
        childIn.clip = in.clip ? Intersect(*in.clip, own) : own;
    }
    // By index, read afresh each time: nothing in a layout step re-parents, and should one ever, this stays in bounds.
    for (size_t i = 0; i < go.children().size() && !_relayoutFailed; ++i)
        Visit(*go.children()[i], rect, toScreen, childIn, false);
}

void UiSystem::PaintPreview(Scene& scene, DrawList& shown, DrawList& hidden) {
    // The live scene's layout is set aside and put back as it was.
    std::vector<Batch> batches;
    std::vector<Node> order;
    std::vector<Element> elements;
    std::unordered_set<const GameObject*> clippers;
    std::swap(batches, _batches);
    std::swap(order, _order);
    std::swap(elements, _elements);
    std::swap(clippers, _clippers);
    const size_t visit = _visit;
    _visit = 0;
    _preview = true;
    // Root canvases in hierarchy order, found by walking the tree (an inert scene answers no queries).
    std::vector<Canvas*> roots;
    std::vector<GameObject*> stack(scene.Roots().rbegin(), scene.Roots().rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (auto* c : g->GetComponents<Canvas>())
            if (c->isRootCanvas()) {
                roots.push_back(c);
                break;
            }
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) stack.push_back(*it);
    }
    for (Canvas* c : roots) LayoutCanvas(*c);
    std::stable_sort(_batches.begin(), _batches.end(), [](const Batch& a, const Batch& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.visit < b.visit;
    });
    const TextMeasurer& measurer = _rt.textMeasurer();
    for (const Batch& b : _batches)
        for (const Node& n : b.nodes)
            for (uint32_t i = n.elemBegin; i < n.elemEnd; ++i) {
                Graphic* g = _elements[i].graphic;
                if (!g) continue;
                PaintContext ctx;
                ctx.toScreen = n.toScreen;
                ctx.rect = n.rect;
                ctx.tint = Color(1, 1, 1, 1);
                ctx.measurer = &measurer;
                g->Paint(n.shown && g->enabled() ? shown : hidden, ctx);
            }
    _preview = false;
    _visit = visit;
    std::swap(batches, _batches);
    std::swap(order, _order);
    std::swap(elements, _elements);
    std::swap(clippers, _clippers);
}

void UiSystem::EnsureLayout() {
    if (NeedsLayout()) Layout();
}

std::vector<GameObject*> UiSystem::DrawOrder() const {
    std::vector<GameObject*> out;
    out.reserve(_order.size());
    for (auto& n : _order) out.push_back(n.go);
    return out;
}

void UiSystem::Paint(DrawList& list) {
    if (NeedsLayout()) Layout();
    Scene* scene = _rt.activeScene();
    if (!scene || _order.empty()) return;
    // The state looks of buttons on their target graphics.
    std::unordered_map<const Graphic*, Color> tints;
    Button* pressed = PressedButton();
    for (auto* b : scene->FindObjectsOfType<Button>()) {
        if (!b->enabled()) continue;
        Graphic* g = b->TargetGraphic();
        if (!g) continue;
        if (!b->IsInteractable()) tints[g] = b->disabledColor;
        else if (b == pressed) tints[g] = b->pressedColor;
    }
    const TextMeasurer& measurer = _rt.textMeasurer();
    for (const Node& n : _order) {
        for (uint32_t i = n.elemBegin; i < n.elemEnd; ++i) {
            Graphic* g = _elements[i].graphic;
            if (!g || !g->enabled()) continue;
            PaintContext ctx;
            ctx.toScreen = n.toScreen;
            ctx.rect = n.rect;
            ctx.tint = Color(1, 1, 1, n.alpha);
            if (auto it = tints.find(g); it != tints.end()) ctx.tint = ctx.tint * it->second;
            ctx.clip = n.clip;
            ctx.measurer = &measurer;
            g->Paint(list, ctx);
        }
    }
}

std::optional<Vec2> UiSystem::BackKeyPoint() {
    return KeyPoint([](const Button& b) { return b.backKey; });
}

std::optional<Vec2> UiSystem::PageKeyPoint(const std::string& side) {
    if (side.empty()) return std::nullopt;
    return KeyPoint([&side](const Button& b) { return b.pageKey == side; });
}

std::optional<Vec2> UiSystem::KeyPoint(const std::function<bool(const Button&)>& wants) {
    Layout();  // a key comes rarely, and whatever opened since the last frame's layout counts
    for (auto it = _order.rbegin(); it != _order.rend(); ++it) {
        const Node& n = *it;
        Button* button = nullptr;
        for (Button* b : n.go->GetComponents<Button>())
            if (wants(*b) && b->IsInteractable()) button = b;
        if (!button) continue;
        const Vec3 middle = n.toScreen.Apply({n.rect.center().x, n.rect.center().y, 0});
        const Vec2 at{middle.x, middle.y};
        if (n.clip && !n.clip->Contains(at)) continue;
        Hit hit = Raycast(at);
        if (hit && FindUp<Button>(hit.object) == button) return at;
    }
    return std::nullopt;
}

UiSystem::Hit UiSystem::Raycast(Vec2 p) {
    EnsureLayout();
    Hit hit;
    size_t above = 0;  // the nodes from this index on are drawn above the hit
    for (size_t k = _order.size(); k > 0 && !hit; --k) {
        const Node& n = _order[k - 1];
        if (!n.blocks) continue;
        if (n.clip && !n.clip->Contains(p)) continue;
        const Affine& m = n.toScreen;
        if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) continue;
        Vec3 local = m.Inverse().Apply({p.x, p.y, 0});
        if (!n.rect.Contains({local.x, local.y})) continue;
        for (uint32_t i = n.elemEnd; i > n.elemBegin; --i) {
            const Element& e = _elements[i - 1];
            if (!e.c->enabled()) continue;
            if (!e.graphic || e.graphic->raycastTarget) {
                hit = {n.go, e.c};
                above = k;
                break;
            }
        }
    }
    if (minTouchSize <= 0 || (hit && FindUp<Button>(hit.object))) return hit;
    // A tap beside a small button: the nearest button whose tap area holds the point, among those drawn above
    // whatever the point fell on (a board's backdrop keeps the buttons under it out of reach); the topmost of two
    // as near.
    Hit best;
    float bestDistance = 0;
    for (size_t k = above; k < _order.size(); ++k) {
        const Node& n = _order[k];
        if (!n.blocks || (n.clip && !n.clip->Contains(p))) continue;
        Component* element = nullptr;
        for (uint32_t i = n.elemEnd; i > n.elemBegin && !element; --i) {
            const Element& e = _elements[i - 1];
            if (e.graphic && e.c->enabled() && e.graphic->raycastTarget) element = e.c;
        }
        if (!element) continue;
        auto* button = n.go->GetComponent<Button>();
        if (!button || !button->enabled()) continue;
        const LogicalRect r = ScreenBounds(n.toScreen, n.rect);
        const float w = std::max(r.w, minTouchSize), h = std::max(r.h, minTouchSize);
        const LogicalRect area{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
        if (!area.Contains(p)) continue;
        const float dx = std::max({r.x - p.x, 0.f, p.x - (r.x + r.w)});
        const float dy = std::max({r.y - p.y, 0.f, p.y - (r.y + r.h)});
        const float distance = dx * dx + dy * dy;
        if (!best || distance <= bestDistance) {
            best = {n.go, element};
            bestDistance = distance;
        }
    }
    return best ? best : hit;
}

std::vector<UiSystem::TapTarget> UiSystem::TapTargets() {
    Layout();
    std::vector<TapTarget> out;
    std::vector<const Node*> buttons;
    for (const Node& n : _order)
        if (auto* b = n.go->GetComponent<Button>(); b && b->enabled()) buttons.push_back(&n);
    for (const Node* n : buttons) {
        auto* button = n->go->GetComponent<Button>();
        const LogicalRect r = ScreenBounds(n->toScreen, n->rect);
        const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        auto reaches = [&](Vec2 p) {
            Hit h = Raycast(p);
            return h && FindUp<Button>(h.object) == button;
        };
        if (!reaches(c)) continue;
        auto reach = [&](Vec2 step) {
            float d = 0;
            while (d < 400 && reaches({c.x + step.x * (d + 2), c.y + step.y * (d + 2)})) d += 2;
            return d;
        };
        out.push_back({n->go, c, reach({-1, 0}) + reach({1, 0}), reach({0, -1}) + reach({0, 1})});
    }
    return out;
}

void UiSystem::ResetPointer() {
    _down = false;
    _dragging = false;
    _pressButton.Reset();
    _pressScroll.Reset();
    _pressSlider.Reset();
    _frameDrag = 0;
    _longPressed = false;
}

void UiSystem::OnSceneLoaded(Scene&) {
    ResetPointer();
    _dirty = true;
}

void UiSystem::OnInput() {
    std::vector<PointerEvent> events;
    events = _rt.input().Drain();
    if (!events.empty() || NeedsLayout()) Layout();
    for (auto& e : events) HandleEvent(e);
    // A press held long enough on a button that has a long press.
    if (_down && !_dragging && !_longPressed)
        if (Button* b = _pressButton.get();
            b && b->longPressSeconds > 0 && b->IsInteractable() &&
            _rt.time().frameTime - _pressFrameTime >= static_cast<double>(b->longPressSeconds)) {
            _longPressed = true;
            b->LongPress();
            _dirty = true;
        }
    StepScrolling(_rt.time().unscaledDeltaTime);
}

void UiSystem::HandleEvent(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEvent::Kind::Press: {
            ResetPointer();
            Hit hit = Raycast(e.position);
            _down = true;
            _pressPos = e.position;
            _pressFrameTime = _rt.time().frameTime;
            _longPressed = false;
            if (!hit) return;
            _pressButton = FindUp<Button>(hit.object);
            _pressScroll = FindUp<ScrollRect>(hit.object);
            Slider* slider = FindUp<Slider>(hit.object);
            if (slider && slider->interactable && slider->IsActiveAndEnabled()) {
                _pressSlider = slider;
                SlideTo(*slider, e.position);
            }
            if (ScrollRect* sr = _pressScroll.get()) sr->StopMovement();
            return;
        }
        case PointerEvent::Kind::Move: {
            if (!_down) return;
            if (Slider* s = _pressSlider.get()) {
                SlideTo(*s, e.position);
                return;
            }
            ScrollRect* sr = _pressScroll.get();
            if (!sr || !sr->content) return;
            if (!_dragging) {
                if (Vec2::Distance(e.position, _pressPos) < dragThreshold) return;
                _dragging = true;
                RectTransform* c = sr->content.get();
                GameObject* parent = c->gameObject().parent();
                Canvas* canvas = CanvasOf(c->gameObject());
                Affine parentWorld = parent ? parent->WorldMatrix() : Affine{};
                Affine toScreen = (canvas ? canvas->rootCanvas()->WorldToScreen() : Affine{}) * parentWorld;
                _dragScreenToParent = toScreen.Inverse();
                _dragStartAnchored = c->anchoredPosition();
                _dragStartLocalY = _dragScreenToParent.Apply({_pressPos.x, _pressPos.y, 0}).y;
            }
            DragTo(e.position);
            return;
        }
        case PointerEvent::Kind::Release: {
            if (!_down) return;
            bool wasDrag = _dragging;
            Ref<Button> pressed = _pressButton;
            Ref<ScrollRect> scroll = _pressScroll;
            _down = false;
            _dragging = false;
            _pressSlider.Reset();
            // A swipe sideways (not on a scroll view) pages, when a paging button shows; it is no click.
            const Vec2 move{e.position.x - _pressPos.x, e.position.y - _pressPos.y};
            if (!wasDrag && !_longPressed && !scroll && std::fabs(move.x) >= swipeDistance &&
                std::fabs(move.x) > 2 * std::fabs(move.y))
                if (auto at = PageKeyPoint(move.x > 0 ? "Left" : "Right")) {
                    Hit hit = Raycast(*at);
                    if (Button* b = hit ? FindUp<Button>(hit.object) : nullptr) {
                        b->Click();
                        _dirty = true;
                    }
                    _pressButton.Reset();
                    _pressScroll.Reset();
                    return;
                }
            if (!wasDrag && !_longPressed) {
                Hit hit = Raycast(e.position);
                Button* b = hit ? FindUp<Button>(hit.object) : nullptr;
                if (b && pressed == b && b->IsInteractable()) {
                    b->Click();
                    _dirty = true;
                }
            } else if (ScrollRect* sr = scroll.get(); sr && !sr->inertia) {
                sr->StopMovement();
            }
            _pressButton.Reset();
            _pressScroll.Reset();
            return;
        }
        case PointerEvent::Kind::Wheel: {
            Hit hit = Raycast(e.position);
            ScrollRect* sr = hit ? FindUp<ScrollRect>(hit.object) : nullptr;
            if (!sr || e.wheel == 0) return;
            sr->StopMovement();
            // A turn up (away from the player) brings the top of the list into view.
            sr->ScrollBy(-e.wheel * sr->scrollSensitivity);
            _dirty = true;
            return;
        }
    }
}

void UiSystem::DragTo(Vec2 p) {
    ScrollRect* sr = _pressScroll.get();
    RectTransform* c = sr ? sr->content.get() : nullptr;
    if (!c) return;
    float y = _dragScreenToParent.Apply({p.x, p.y, 0}).y;
    float before = c->anchoredPosition().y;
    c->SetAnchoredPosition({c->anchoredPosition().x, _dragStartAnchored.y + (y - _dragStartLocalY)});
    sr->Clamp();
    _frameDrag += c->anchoredPosition().y - before;
    _dirty = true;
}

void UiSystem::SlideTo(Slider& slider, Vec2 p) {
    RectTransform* area = nullptr;
    if (RectTransform* f = slider.fillRect.get())
        if (GameObject* fp = f->gameObject().parent()) area = fp->GetComponent<RectTransform>();
    if (!area) area = slider.GetComponent<RectTransform>();
    if (!area) return;
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(*area, p, EventCameraOf(area->gameObject()), local)) return;
    UiRect r = area->rect();
    if (r.width <= 0) return;
    slider.SetNormalizedValue((local.x - r.x) / r.width);
    _dirty = true;
}

void UiSystem::StepScrolling(float dt) {
    Scene* scene = _rt.activeScene();
    if (!scene || dt <= 0) return;
    ScrollRect* dragged = _dragging ? _pressScroll.get() : nullptr;
    if (dragged) {
        float v = _frameDrag / dt;
        dragged->_velocity += (v - dragged->_velocity) * std::min(1.f, dt * 10.f);
        _frameDrag = 0;
    }
    for (auto* sr : scene->FindObjectsOfType<ScrollRect>()) {
        if (sr == dragged || sr->_velocity == 0) continue;
        if (!sr->enabled() || !sr->inertia || !sr->content) {
            sr->_velocity = 0;
            continue;
        }
        sr->_velocity *= Pow(std::clamp(sr->decelerationRate, 0.f, 1.f), dt);
        if (std::fabs(sr->_velocity) < 1.f) {
            sr->_velocity = 0;
            continue;
        }
        float want = sr->_velocity * dt;
        float before = sr->content->anchoredPosition().y;
        sr->ScrollBy(want);
        float moved = sr->content->anchoredPosition().y - before;
        if (std::fabs(moved - want) > 1e-3f) sr->_velocity = 0;  // ran into an end
        _dirty = true;
    }
}

}  // namespace engine
