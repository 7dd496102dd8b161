// SPDX-License-Identifier: MIT
// The easing curves of the tweens (linear, and the in, out and in-out forms of Quad, Cubic, Sine, Expo, Back,
// Bounce and Elastic), their names in data files, and the Ease enumeration's registration.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Registry.h"
#include "engine/tween/Tween.h"

namespace engine {

namespace {

// Turns a tween's progress into an eased amount and translates curves to and from their names.
// Evaluate pins both ends and computes one formula per curve, with OutBounce behind all three
// bounce forms. One table feeds both lookups and the registration, so a new curve needs a row
// there and a case in Evaluate. No state is kept between calls.
constexpr float kBack = 1.70158f;

// Four parabolas that meet at height 1: n equals d * d, so the first reaches 1 at t = 1/d, and
// each later one is shifted to its own centre and lifted by its lowest value. For t = 0.5 the
// second applies: t becomes about -0.045 and the result is 0.765625.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

struct EaseEntry {
    Ease ease;
    const char* name;
};

// clang-format off
constexpr EaseEntry kEaseNames[] = {
    {Ease::Linear, "linear"},
    {Ease::InQuad, "easeInQuad"},       {Ease::OutQuad, "easeOutQuad"},       {Ease::InOutQuad, "easeInOutQuad"},
    {Ease::InCubic, "easeInCubic"},     {Ease::OutCubic, "easeOutCubic"},     {Ease::InOutCubic, "easeInOutCubic"},
    {Ease::InSine, "easeInSine"},       {Ease::OutSine, "easeOutSine"},       {Ease::InOutSine, "easeInOutSine"},
    {Ease::InExpo, "easeInExpo"},       {Ease::OutExpo, "easeOutExpo"},       {Ease::InOutExpo, "easeInOutExpo"},
    {Ease::InBack, "easeInBack"},       {Ease::OutBack, "easeOutBack"},       {Ease::InOutBack, "easeInOutBack"},
    {Ease::InBounce, "easeInBounce"},   {Ease::OutBounce, "easeOutBounce"},   {Ease::InOutBounce, "easeInOutBounce"},
    {Ease::InElastic, "easeInElastic"}, {Ease::OutElastic, "easeOutElastic"}, {Ease::InOutElastic, "easeInOutElastic"},
};
// clang-format on

}  // namespace

float Evaluate(Ease ease, float t) {
    // The two guards make the ends exact, which some formulas alone would not: InExpo gives 2^-10
    // at 0, and OutExpo gives 1 - 2^-10 at 1.
    if (!(t > 0)) return 0;  // NaN too
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - Pow(-2 * t + 2, 2.f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - Pow(1 - t, 3.f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - Pow(-2 * t + 2, 3.f) / 2;
        case Ease::InSine:
            return 1 - Cos(t * kPi / 2);
        case Ease::OutSine:
            return Sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(Cos(kPi * t) - 1) / 2;
        case Ease::InExpo:
            return Pow(2.f, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - Pow(2.f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? Pow(2.f, 20 * t - 10) / 2 : (2 - Pow(2.f, -20 * t + 10)) / 2;
        case Ease::InBack:
            // Dips below 0 before rising, about -0.088 at t = 0.5, so callers must accept results
            // outside 0..1.
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            // Each half is scaled by 1/2, which would halve the overshoot too; the larger factor
            // keeps it near 0.1, as in InBack.
            constexpr float c = kBack * 1.525f;
            return t < 0.5f ? (Pow(2 * t, 2.f) * ((c + 1) * 2 * t - c)) / 2
                            : (Pow(2 * t - 2, 2.f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
        }
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
        case Ease::InElastic: {
            // The sine's phase is -pi/2 at t = 1, so the curve arrives at exactly the height of 1
            // that the guard returns.
            constexpr float c = 2 * kPi / 3;
            return -Pow(2.f, 10 * t - 10) * Sin((t * 10 - 10.75f) * c);
        }
        case Ease::OutElastic: {
            constexpr float c = 2 * kPi / 3;
            return Pow(2.f, -10 * t) * Sin((t * 10 - 0.75f) * c) + 1;
        }
        case Ease::InOutElastic: {
            // At t = 0.5 the phase is -1.125 * c = -pi/2, so both halves give 0.5 and join without
            // a jump.
            constexpr float c = 2 * kPi / 4.5f;
            return t < 0.5f ? -(Pow(2.f, 20 * t - 10) * Sin((20 * t - 11.125f) * c)) / 2
                            : (Pow(2.f, -20 * t + 10) * Sin((20 * t - 11.125f) * c)) / 2 + 1;
        }
    }
    // Reached only by a value that is no enumerator, which then runs as linear.
    return t;
}

const char* EaseName(Ease ease) {
    for (const auto& e : kEaseNames)
        if (e.ease == ease) return e.name;
    return "linear";
}

// Matches the whole name, case included; on failure ease keeps the caller's value.
bool ParseEase(std::string_view name, Ease& ease) {
    for (const auto& e : kEaseNames)
        if (name == e.name) {
            ease = e.ease;
            return true;
        }
    return false;
}

void RegisterTweenTypes(TypeRegistry& registry) {
    std::vector<std::pair<std::string, Ease>> values;
    for (const auto& e : kEaseNames) values.push_back({e.name, e.ease});
    registry.RegisterEnum<Ease>("Ease", std::move(values));
}

}  // namespace engine
