// SPDX-License-Identifier: MIT
// What the layout needs to know of a frame: which objects it visited, what changed since the last layout (the
// scene's change count, the fields it reads that have no setter, the sliders that moved) and which rectangles it
// can lay out again alone.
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

// Decides whether the user interface must be laid out again and, if only some objects moved, lays
// out just those. Changed compares the scene, its change count and a hash of fields with the
// values seen last. RelayoutMoved maps each moved object through RelayoutRoot to the ancestor it
// has to be placed from, then calls Visit there with the inputs recorded in _visited. VisitIndex
// is the hash table from an object to its entry in that list. A false from RelayoutMoved or
// MovedSliders means that the partial way cannot be used.
void UiSystem::VisitIndex::Clear() {
    std::fill(slots.begin(), slots.end(), Slot{});
    used = 0;
}

size_t UiSystem::VisitIndex::Home(const GameObject* go, size_t mask) {
    // The low four bits are dropped because they tend to be the same in aligned pointers. Masking
    // needs a table size that is a power of two, which starting at 256 and doubling gives.
    return static_cast<size_t>(((reinterpret_cast<uintptr_t>(go) >> 4) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void UiSystem::VisitIndex::Put(const GameObject* go, uint32_t visit) {
    // At most half the slots are filled, so a probe always meets an empty one and ends: 256 slots
    // take 128 objects, and the next Put doubles them to 512. Growing moves the entries, so
    // pointers from Find no longer hold.
    if ((used + 1) * 2 > slots.size()) {
        std::vector<Slot> old(std::max<size_t>(256, slots.size() * 2));
        old.swap(slots);
        used = 0;
        for (const Slot& s : old)
            if (s.go) Put(s.go, s.visit);
    }
    const size_t mask = slots.size() - 1;
    for (size_t i = Home(go, mask);; i = (i + 1) & mask) {
        if (slots[i].go == go) {
            slots[i].visit = visit;
            return;
        }
        // Null marks an empty slot, so a null object cannot be a key.
        if (!slots[i].go) {
            slots[i] = {go, visit};
            ++used;
            return;
        }
    }
}

const uint32_t* UiSystem::VisitIndex::Find(const GameObject* go) const {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = Home(go, mask);; i = (i + 1) & mask) {
        if (slots[i].go == go) return &slots[i].visit;
        if (!slots[i].go) return nullptr;
    }
}

// Runs a whole layout after a partial one and counts a mismatch if a compared part of a node
// differs or the whole pass still changed the scene. The partial result is copied first so that
// the two can be compared.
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

// Gives an object to lay out from, null when there is nothing to lay out, or nullopt when only a
// whole layout will do.
std::optional<GameObject*> UiSystem::RelayoutRoot(GameObject* go) {
    GameObject* r = go;
    // A rectangle placed by its parent's layout group or slider is laid out from that parent (a layout group
    // places every child by the sizes of the others).
    while (GameObject* p = r->parent()) {
        bool places = false;
        for (auto& up : p->components()) {
            const uint32_t k = KindOf(*up);
            // A disabled layout group places nothing, but a slider counts either way. The climb
            // goes on while the next parent places too, so directly nested groups end at the
            // outermost.
            if (((k & kLayoutGroup) && up->enabled()) || (k & kSlider)) places = true;
        }
        if (!places) break;
        r = p;
    }
    const uint32_t* at = _visitedOf.Find(r);
    if (!at) {
        if (r == go) return nullptr;  // under no canvas: nothing to lay out
        return std::nullopt;
    }
    if (_visited[*at].root) return std::nullopt;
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
              [this](const GameObject* a, const GameObject* b) { return *_visitedOf.Find(a) < *_visitedOf.Find(b); });
    for (GameObject* r : roots) {
        // Copied, so the inputs passed on hold even if Visit changes _visited.
        const Visited v = _visited[*_visitedOf.Find(r)];
        _relayout = true;
        _relayoutFailed = false;
        Visit(*r, v.parentRect, v.parentScreen, v.in, false);
        _relayout = false;
        // Earlier roots may have been laid out by now, and moved still holds the deduplicated
        // input rather than the roots.
        if (_relayoutFailed) return false;
    }
    moved = std::move(roots);
    return true;
}

bool UiSystem::NeedsLayout() const { return _settle > 0 || Changed(); }

bool UiSystem::Changed() const {
    const Scene* scene = _rt.activeScene();
    if (_dirty || scene != _seenScene) return true;
    // The signature walks the scene's components, so it is computed only when the change count is
    // equal.
    return scene && (scene->UiChanges() != _seenChanges || FieldSignature(*scene) != _seenSignature);
}

UiSystem::Signature UiSystem::FieldSignature(const Scene& scene) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    auto mixF = [&mix](float f) {
        uint32_t bits;
        // The raw bits are hashed, so 0 and -0 differ while an unchanged NaN stays equal.
        std::memcpy(&bits, &f, sizeof bits);
        mix(bits);
    };
    auto mixP = [&mix](const void* p) { mix(reinterpret_cast<uintptr_t>(p)); };
    scene.ForEachOfType<CanvasGroup>(
        [&](CanvasGroup* cg) {
            // One bit per flag: enabled and blocksRaycasts without ignoreParentGroups give 1 | 2 |
            // 0 = 3.
            mix(cg->enabled() | cg->blocksRaycasts << 1 | cg->ignoreParentGroups << 2);
            mixF(cg->alpha);
        },
        true);
    scene.ForEachOfType<Canvas>(
        [&](Canvas* c) {
            mix(c->enabled() | c->overrideSorting << 1 | static_cast<int>(c->renderMode) << 2);
            mix(static_cast<uint32_t>(c->sortingOrder));
            mixP(c->worldCamera.get());
            if (!c->isRootCanvas()) return;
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
        },
        true);
    scene.ForEachOfType<VerticalLayoutGroup>(
        [&](VerticalLayoutGroup* v) {
            mix(v->enabled() | v->childForceExpandWidth << 1 | v->fitHeight << 2);
            for (float f : {v->paddingLeft, v->paddingRight, v->paddingTop, v->paddingBottom, v->spacing}) mixF(f);
        },
        true);
    scene.ForEachOfType<Slider>(
        [&](Slider* sl) {
            // Hashing the addresses makes a replaced slider, or one pointed at another rectangle,
            // change the main hash rather than the slider one.
            mixP(sl);
            mixP(sl->fillRect.get());
            mixP(sl->handleRect.get());
        },
        true);
    scene.ForEachOfType<ScrollRect>(
        [&](ScrollRect* sr) {
            mix(sr->enabled());
            mixP(sr->content.get());
            mixP(sr->viewport.get());
        },
        true);
    // A slider's value moves only its own fill and handle: apart, so that a health bar going down lays out just
    // the bar.
    Signature out{h, 1469598103934665603ull};
    scene.ForEachOfType<Slider>(
        [&](Slider* sl) {
            const float v = sl->normalizedValue();
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            out.sliders = (out.sliders ^ bits) * 1099511628211ull;
        },
        true);
    return out;
}

// Finds which sliders changed by walking them in step with _sliderValues. The two must pair up one
// to one in the same order; otherwise the result is false, and moved may already hold some
// objects.
bool UiSystem::MovedSliders(const Scene& scene, std::vector<GameObject*>& moved) const {
    size_t i = 0;
    bool same = true;
    scene.ForEachOfType<Slider>(
        [&](Slider* sl) {
            if (i >= _sliderValues.size() || _sliderValues[i].first != sl) return same = false;
            const float v = sl->normalizedValue();
            if (std::memcmp(&v, &_sliderValues[i].second, sizeof v) != 0) moved.push_back(&sl->gameObject());
            ++i;
            return true;
        },
        true);
    // Also false when the walk ends before the stored list does, as after a slider is removed from
    // its end.
    return same && i == _sliderValues.size();
}

}  // namespace engine
