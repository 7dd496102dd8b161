// SPDX-License-Identifier: MIT
// The user interface: painting the canvases of the live scene, and of an inert copy of a scene for the picture
// preparer.
#include "engine/ui/UiSystem.h"

#include <unordered_map>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextMeasurer.h"

namespace engine {

// Turns laid-out nodes into draw calls. Paint does it for the live scene, laying out first if
// needed, and adds button state colours, group alpha and clipping. PaintPreview lays out the given
// scene in the members the live layout uses, so it swaps those out at the start and back at the
// end, and it sorts graphics into a shown and a hidden list. Both walk a node's element span and
// pass the node's matrix and rectangle to the graphic.
void UiSystem::PaintPreview(Scene& scene, DrawList& shown, DrawList& hidden) {
    // The live scene's layout is set aside and put back as it was.
    std::vector<Batch> batches;
    std::vector<Node> order;
    std::vector<Element> elements;
    std::unordered_set<const GameObject*> clippers;
    // The locals are empty, so after the swaps LayoutCanvas appends to clean lists.
    std::swap(batches, _batches);
    std::swap(order, _order);
    std::swap(elements, _elements);
    std::swap(clippers, _clippers);
    const size_t visit = _visit;
    _visit = 0;
    // While this is set, Visit keeps inactive objects as nodes, noting their visibility in shown,
    // and leaves _visited alone, which is why that table needs no swap.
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
        // Pushed in reverse so the first child is popped first and a subtree is finished before
        // the next sibling.
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) stack.push_back(*it);
    }
    for (Canvas* c : roots) LayoutCanvas(*c);
    // Batches with orders 0, 5, 0 and visits 0, 3, 7 come out with visits 0, 7, 3.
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

// Back to front as of the last layout; it does not lay out again itself.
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
        // Disabled is tested first, so a held button that stops being interactable shows its
        // disabled colour.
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

}  // namespace engine
