// SPDX-License-Identifier: MIT
#pragma once
// Small value types shared by the whole engine: 2D and 3D vectors and colours, whole-number limits, and the vector
// helpers of things that fly across the field (turning, perpendiculars, easing steps), and the game's own sine,
// cosine, arctangent, exponential and power, which give the same bits on every platform.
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

// ---- The game's own elementary functions ----------------------------------------------------------------------
// Sine, cosine, arctangent, exponential, logarithm and power computed here from + - * / alone (in double, rounded
// once to float at the end), not by the C library: glibc's and the browser build's sinf, cosf and atan2f differ in
// the last bit on about one input in a hundred, and a last bit is enough to send two runs of one recording apart.
// With -ffp-contract=off on every build, these give the same bits on every platform.
namespace mathdetail {
constexpr double kPiD = 3.14159265358979323846264338327950288;
constexpr double kPio2Hi = 1.57079632673412561417e+00;  // pi/2 to 33 bits
constexpr double kPio2Lo = 6.07710050650619224932e-11;  // pi/2 - kPio2Hi
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
/// Rounds to the nearest whole number (ties away from zero) for |x| < 2^52; exact.
inline double Round(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }
/// sin and cos of r in [-pi/4, pi/4] (Taylor to the 17th and 16th powers: error under 1e-17 there).
inline double SinPoly(double r) {
    const double z = r * r;
    return r + r * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
           z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0))))))));
}
inline double CosPoly(double r) {
    const double z = r * r;
    return 1 + z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 +
           z * (1.0 / 479001600 + z * (-1.0 / 87178291200.0 + z * (1.0 / 20922789888000.0))))))));
}
/// sin (cosine when shift is 1) of x: reduced by quarter turns.
inline double SinQuarter(double x, int shift) {
    const double k = Round(x / kPio2Hi);
    const double r = (x - k * kPio2Hi) - k * kPio2Lo;
    const long long q = (static_cast<long long>(k) + shift) & 3;
    switch (q) {
        case 0: return SinPoly(r);
        case 1: return CosPoly(r);
        case 2: return -SinPoly(r);
        default: return -CosPoly(r);
    }
}
/// atan of t >= 0 (Cephes' reduction and rational form, double precision).
inline double AtanPos(double t) {
    double base = 0, extra = 0;
    if (t > 2.41421356237309504880) {
        base = kPiD / 2;
        extra = 6.123233995736765886130e-17;
        t = -1 / t;
    } else if (t > 0.66) {
        base = kPiD / 4;
        extra = 0.5 * 6.123233995736765886130e-17;
        t = (t - 1) / (t + 1);
    }
    const double z = t * t;
    const double p = (((-8.750608600031904122785e-1 * z - 1.615753718733365076637e1) * z - 7.500855792314704667340e1) * z -
                      1.228866684490136173410e2) * z - 6.485021904942025371773e1;
    const double q = ((((z + 2.485846490142306297962e1) * z + 1.650270098316988542046e2) * z + 4.328810604912902668951e2) *
                      z + 4.853903996359136964868e2) * z + 1.945506571482613964425e2;
    return base + (t + (t * z * p / q + extra));
}
inline double AtanD(double t) { return t < 0 ? -AtanPos(-t) : AtanPos(t); }
inline double Atan2D(double y, double x) {
    if (x == 0 && y == 0) return std::signbit(x) ? (std::signbit(y) ? -kPiD : kPiD) : (std::signbit(y) ? -0.0 : 0.0);
    if (x == 0) return y > 0 ? kPiD / 2 : -kPiD / 2;
    const double a = AtanD(y / x);
    if (x > 0) return a;
    return std::signbit(y) ? a - kPiD : a + kPiD;
}
/// e^x in double for |x| < 700 (quarter-ln-2 reduction, Taylor to the 13th power).
inline double ExpD(double x) {
    const double k = Round(x / (kLn2Hi + kLn2Lo));
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double term = 1, sum = 1;
    for (int i = 1; i <= 13; ++i) {
        term = term * r / i;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}
/// ln x for x > 0 (mantissa in [sqrt(1/2), sqrt(2)), atanh series to the 23rd power).
inline double LogD(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    const double s = (m - 1) / (m + 1), z = s * s;
    double term = s, sum = 0;
    for (int i = 1; i <= 23; i += 2) {
        sum += term / i;
        term *= z;
    }
    return 2 * sum + e * kLn2Lo + e * kLn2Hi;
}
}  // namespace mathdetail

/// The game's sine, cosine and tangent-free turns (radians); the same bits on every platform.
inline float Sin(float x) { return std::isfinite(x) ? static_cast<float>(mathdetail::SinQuarter(x, 0)) : NAN; }
inline float Cos(float x) { return std::isfinite(x) ? static_cast<float>(mathdetail::SinQuarter(x, 1)) : NAN; }
inline double Sin(double x) { return std::isfinite(x) ? mathdetail::SinQuarter(x, 0) : NAN; }
inline double Cos(double x) { return std::isfinite(x) ? mathdetail::SinQuarter(x, 1) : NAN; }
/// The angle (radians, -pi..pi) of the point (x, y), as atan2.
inline float Atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return NAN;
    return static_cast<float>(mathdetail::Atan2D(y, x));
}
/// The angle (radians, 0..pi) whose cosine is c, for c in -1..1.
inline float Acos(float c) {
    if (!(c >= -1.f && c <= 1.f)) return NAN;
    const double d = c;
    return static_cast<float>(mathdetail::Atan2D(std::sqrt((1 - d) * (1 + d)), d));
}
/// e to the x.
inline float Exp(float x) {
    if (std::isnan(x)) return NAN;
    if (x > 89.f) return INFINITY;
    if (x < -104.f) return 0.f;
    return static_cast<float>(mathdetail::ExpD(x));
}
/// base to the power e (what the game raises: curves on -2..2, rates, powers of two); a negative base only to a
/// whole power.
inline float Pow(float base, float e) {
    if (e == 0) return 1.f;
    if (std::isnan(base) || std::isnan(e)) return NAN;
    if (base < 0) {
        if (std::floor(e) != e || std::fabs(e) > 16777216.f) return NAN;
        const float magnitude = Pow(-base, e);
        return std::fmod(e, 2.f) != 0 ? -magnitude : magnitude;
    }
    if (base == 0) return e > 0 ? 0.f : INFINITY;
    if (e == 1) return base;
    if (e == 2) return base * base;
    const double y = e * mathdetail::LogD(base);
    if (y > 89) return INFINITY;
    if (y < -104) return 0.f;
    return static_cast<float>(mathdetail::ExpD(y));
}

/// The left perpendicular of d in the screen plane (a quarter turn counter-clockwise; z dropped).
constexpr Vec3 LeftOf(Vec3 d) { return {-d.y, d.x, 0}; }
/// The right perpendicular of d in the screen plane (a quarter turn clockwise; z dropped).
constexpr Vec3 RightOf(Vec3 d) { return {d.y, -d.x, 0}; }

/// v rotated about Z by degrees (counter-clockwise for positive angles); z is kept.
inline Vec3 RotateZ(Vec3 v, float degrees) {
    float r = degrees * kDeg2Rad;
    float c = Cos(r), s = Sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

/// The Z rotation (degrees) that turns an object's +Y axis along d.
inline float FacingAngle(Vec3 d) { return Atan2(d.y, d.x) * kRad2Deg - 90.f; }

/// Turns the unit direction cur toward want by at most maxDegrees, in the plane the two span; lands exactly on want
/// when it is that close. Opposite directions turn counter-clockwise in the screen plane.
inline Vec3 TurnToward(Vec3 cur, Vec3 want, float maxDegrees) {
    if (cur.SqrLength() < 1e-12f) return want;
    if (want.SqrLength() < 1e-12f) return cur;
    float d = std::clamp(Vec3::Dot(cur, want), -1.f, 1.f);
    float angle = Acos(d);
    float maxRad = maxDegrees * kDeg2Rad;
    if (angle <= maxRad) return want;
    if (maxRad <= 0) return cur;
    Vec3 perp = want - cur * d;
    if (perp.SqrLength() < 1e-12f) {
        perp = LeftOf(cur);
        if (perp.SqrLength() < 1e-12f) perp = {1, 0, 0};
    }
    perp = perp.Normalized();
    return cur * Cos(maxRad) + perp * Sin(maxRad);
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
