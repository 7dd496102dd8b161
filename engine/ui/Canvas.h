// SPDX-License-Identifier: MIT
#pragma once
// A canvas: the root of a user-interface tree drawn on the logical 1080x1920 screen, either straight onto the screen
// (overlay) or through a camera, at a sorting order among the other canvases.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

class Canvas : public Component {
public:
    static void Describe(FieldTable& t);

    /// Overlay: the canvas's world space is exactly the logical screen (pixels, origin bottom left). Camera: the
    /// canvas fills the camera's view, one canvas pixel per screen pixel; without a camera it draws as an overlay.
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    /// Canvases draw by sorting order (lower first), then in hierarchy order; the topmost takes the taps.
    int sortingOrder = 0;
    /// A canvas inside another canvas draws with its parent unless this is set; then it draws (and takes taps) at
    /// its own sorting order, as a canvas of its own.
    bool overrideSorting = false;

    /// True when no ancestor carries a canvas.
    bool isRootCanvas() const;
    /// The outermost canvas above (or this one).
    Canvas* rootCanvas() const;
    /// The camera the root canvas draws through, or null for an overlay (or a camera canvas without a camera).
    Camera* EventCamera() const;
    /// The root canvas's rectangle in its own space: the whole screen, pivot at its centre, canvas pixels.
    static constexpr UiRect kScreenRect{-540.f, -960.f, 1080.f, 1920.f};
    /// Maps this root canvas's world space onto the logical screen (identity for an overlay).
    Affine WorldToScreen() const;
};

/// The nearest canvas on the object or an ancestor, or null.
Canvas* CanvasOf(const GameObject& go);

}  // namespace engine
