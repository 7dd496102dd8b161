// SPDX-License-Identifier: MIT
#pragma once
// The orthographic camera: maps world units onto the logical 1080x1920 screen and back.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// The logical screen every frame is drawn on, pixels.
constexpr float kScreenWidth = 1080.f;
constexpr float kScreenHeight = 1920.f;

class Camera : public Component {
public:
    static void Describe(FieldTable& t);

    float orthographicSize = 5.f;  // half the visible height, world units
    Color backgroundColor = Color::Bytes(27, 31, 59);
    Vec3 transparencySortAxis{0, 0, 1};  // sprites are drawn back to front along this axis

    /// Logical screen pixels per world unit.
    float PixelsPerUnit() const { return kScreenHeight / (2.f * orthographicSize); }
    /// A world point on the logical screen (pixels, origin bottom left).
    Vec2 WorldToScreenPoint(Vec3 world) const;
    /// A logical screen point in the world, at z 0.
    Vec3 ScreenToWorldPoint(Vec2 screen) const;
    /// Half the visible width, world units.
    float HalfWidth() const { return orthographicSize * kScreenWidth / kScreenHeight; }
};

/// The scene's main camera (tag "MainCamera", else the first camera), or null.
Camera* MainCamera(const class Scene& scene);

}  // namespace engine
