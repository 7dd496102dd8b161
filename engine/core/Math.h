// SPDX-License-Identifier: MIT
#pragma once
// Small value types shared by the whole engine: 2D and 3D vectors and colours, whole-number limits, and the vector
// helpers of things that fly across the field (turning, perpendiculars, easing steps).
#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrLength() const { return x * x + y * y; }
    /// Unit vector in the same direction; the zero vector for a very short one.
    Vec2 Normalized() const {
        float l = Length();
        return l > 1e-5f ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};
constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    Vec3 Normalized() const {
        float l = Length();
        return l > 1e-5f ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
    /// Component-wise product.
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    static constexpr float SqrDistance(Vec3 a, Vec3 b) { return (a - b).SqrLength(); }
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

/// A colour as four floats in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color Bytes(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = 3.14159265358979323846f / 180.f;
constexpr float kRad2Deg = 180.f / 3.14159265358979323846f;

/// The left perpendicular of d in the screen plane (a quarter turn counter-clockwise; z dropped).
constexpr Vec3 LeftOf(Vec3 d) { return {-d.y, d.x, 0}; }
/// The right perpendicular of d in the screen plane (a quarter turn clockwise; z dropped).
constexpr Vec3 RightOf(Vec3 d) { return {d.y, -d.x, 0}; }

/// v rotated about Z by degrees (counter-clockwise for positive angles); z is kept.
inline Vec3 RotateZ(Vec3 v, float degrees) {
    float r = degrees * kDeg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

/// The Z rotation (degrees) that turns an object's +Y axis along d.
inline float FacingAngle(Vec3 d) { return std::atan2(d.y, d.x) * kRad2Deg - 90.f; }

/// Turns the unit direction cur toward want by at most maxDegrees, in the plane the two span; lands exactly on want
/// when it is that close. Opposite directions turn counter-clockwise in the screen plane.
inline Vec3 TurnToward(Vec3 cur, Vec3 want, float maxDegrees) {
    if (cur.SqrLength() < 1e-12f) return want;
    if (want.SqrLength() < 1e-12f) return cur;
    float d = std::clamp(Vec3::Dot(cur, want), -1.f, 1.f);
    float angle = std::acos(d);
    float maxRad = maxDegrees * kDeg2Rad;
    if (angle <= maxRad) return want;
    if (maxRad <= 0) return cur;
    Vec3 perp = want - cur * d;
    if (perp.SqrLength() < 1e-12f) {
        perp = LeftOf(cur);
        if (perp.SqrLength() < 1e-12f) perp = {1, 0, 0};
    }
    perp = perp.Normalized();
    return cur * std::cos(maxRad) + perp * std::sin(maxRad);
}

/// value moved toward target by at most maxDelta.
inline float MoveToward(float value, float target, float maxDelta) {
    if (std::fabs(target - value) <= maxDelta) return target;
    return value + (target > value ? maxDelta : -maxDelta);
}

/// The smoothstep of t held to 0..1: eases in and out.
inline float SmoothStep01(float t) {
    float g = std::clamp(t, 0.f, 1.f);
    return g * g * (3.f - 2.f * g);
}

/// The point of segment a-b closest to p.
inline Vec3 ClosestPointOnSegment(Vec3 a, Vec3 b, Vec3 p) {
    Vec3 ab = b - a;
    float len2 = ab.SqrLength();
    if (len2 <= 0.000001f) return a;
    float t = std::clamp(Vec3::Dot(p - a, ab) / len2, 0.f, 1.f);
    return a + ab * t;
}

/// v held to the int range.
constexpr int ClampToInt(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }
/// a + b held at INT_MAX or INT_MIN instead of wrapping: a counter that reached the top stays there.
constexpr int SaturatingAdd(int a, int b) { return ClampToInt(static_cast<long long>(a) + b); }
/// a * b held at INT_MAX or INT_MIN instead of wrapping: every level or count times a price or a step goes through
/// it, so a stored level of two billion gives the largest volley or price, never a negative one.
constexpr int SaturatingMul(int a, int b) { return ClampToInt(static_cast<long long>(a) * b); }

}  // namespace engine
