// SPDX-License-Identifier: MIT
#include "engine/ui/Canvas.h"

#include "engine/core/FieldTraits.h"
#include "engine/render/Camera.h"

namespace engine {

// Describes a canvas to scene data and finds the root canvas, camera and world-to-screen mapping
// that apply to it. Nested canvases take their camera from the outermost canvas, so their own
// renderMode and worldCamera have no effect on the mapping.
void Canvas::Describe(FieldTable& t) {
    t.Add("renderMode", &Canvas::renderMode);
    t.Add("worldCamera", &Canvas::worldCamera);
    t.Add("sortingOrder", &Canvas::sortingOrder);
    t.Add("overrideSorting", &Canvas::overrideSorting);
}

bool Canvas::isRootCanvas() const {
    const GameObject* p = gameObject().parent();
    return !p || !p->GetComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    // Keeps climbing after a match, so the outermost canvas wins.
    for (const GameObject* g = gameObject().parent(); g; g = g->parent())
        if (auto* c = g->GetComponent<Canvas>()) root = c;
    return root;
}

Camera* Canvas::EventCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    return root->worldCamera.get();
}

Affine Canvas::WorldToScreen() const {
    Affine m;
    if (const Camera* cam = EventCamera()) {
        float ppu = cam->PixelsPerUnit();
        Vec3 c = cam->gameObject().position();
        m.a = m.d = ppu;
        // Puts the camera's position at mid-screen: with ppu 100 and c.x 2, world x 3 maps to 300
        // - 200, or 100 pixels past the middle.
        m.tx = kScreenWidth * 0.5f - c.x * ppu;
        m.ty = kScreenHeight * 0.5f - c.y * ppu;
    }
    return m;
}

Canvas* CanvasOf(const GameObject& go) { return go.GetComponentInParent<Canvas>(); }

}  // namespace engine
