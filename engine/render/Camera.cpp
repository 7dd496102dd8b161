// SPDX-License-Identifier: MIT
#include "engine/render/Camera.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Scene.h"

namespace engine {

// Converts between world points and logical screen pixels by measuring from the camera's position
// and scaling with PixelsPerUnit, so the camera itself sits at the screen centre, and finds a
// scene's main camera.
void Camera::Describe(FieldTable& t) {
    // Half the height the camera shows, in world units: 0 would draw nothing.
    t.Add("orthographicSize", &Camera::orthographicSize).Above(0).AtMost(1000);
    t.Add("backgroundColor", &Camera::backgroundColor);
    t.Add("transparencySortAxis", &Camera::transparencySortAxis);
}

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 c = gameObject().position();
    float ppu = PixelsPerUnit();
    // With orthographicSize 5 a unit is 1920 / 10 = 192 pixels, so a point one unit right of the
    // camera lands at x = 540 + 192 = 732.
    return {kScreenWidth * 0.5f + (world.x - c.x) * ppu, kScreenHeight * 0.5f + (world.y - c.y) * ppu};
}

Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
    Vec3 c = gameObject().position();
    float ppu = PixelsPerUnit();
    return {c.x + (screen.x - kScreenWidth * 0.5f) / ppu, c.y + (screen.y - kScreenHeight * 0.5f) / ppu, 0};
}

Camera* MainCamera(const Scene& scene) {
    // A tagged object without a Camera component is passed over.
    for (auto* go : scene.FindObjectsWithTag("MainCamera"))
        if (auto* cam = go->GetComponent<Camera>()) return cam;
    return scene.FindObjectOfType<Camera>();
}

}  // namespace engine
