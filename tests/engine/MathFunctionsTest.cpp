// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/Math.h"

// The game's own elementary functions stand in for the C library's so that every build gives the same bits: they
// must be as good as the library (within one unit in the last place of the double result) over the ranges the game
// uses, and keep the library's answers at the edges.
namespace {

struct Case {
    std::string name;
    std::function<float(float)> mine;
    std::function<double(double)> exact;
    float lo, hi;
};

/// Units in the last place of a float between got and the exact value.
double Ulps(float got, double exact) {
    const float near = static_cast<float>(exact);
    const double ulp = std::nextafter(std::fabs(near), INFINITY) - std::fabs(near);
    return std::fabs(got - exact) / (ulp > 0 ? ulp : 1e-45);
}

TEST(MathFunctions, StayWithinOneUlpOfTheExactResultOverTheGamesRanges) {
    const Case cases[] = {
        {"Sin", [](float x) { return engine::Sin(x); }, [](double x) { return std::sin(x); }, -2000.f, 2000.f},
        {"Cos", [](float x) { return engine::Cos(x); }, [](double x) { return std::cos(x); }, -2000.f, 2000.f},
        {"Atan2(x, 1.5)", [](float x) { return engine::Atan2(x, 1.5f); }, [](double x) { return std::atan2(x, 1.5); }, -1e4f, 1e4f},
        {"Atan2(1, x)", [](float x) { return engine::Atan2(1.f, x); }, [](double x) { return std::atan2(1.0, x); }, -1e4f, 1e4f},
        {"Acos", [](float x) { return engine::Acos(x); }, [](double x) { return std::acos(x); }, -1.f, 1.f},
        {"Exp", [](float x) { return engine::Exp(x); }, [](double x) { return std::exp(x); }, -80.f, 80.f},
        {"Pow(2, x)", [](float x) { return engine::Pow(2.f, x); }, [](double x) { return std::pow(2.0, x); }, -20.f, 20.f},
        {"Pow(x, 3)", [](float x) { return engine::Pow(x, 3.f); }, [](double x) { return std::pow(x, 3.0); }, -2.f, 2.f},
        {"Pow(x, 0.37)", [](float x) { return engine::Pow(x, 0.37f); }, [](double x) { return std::pow(x, 0.37); }, 1e-3f, 1.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double worst = 0;
        float at = 0;
        for (int i = 0; i <= 200000; ++i) {
            const float x = c.lo + (c.hi - c.lo) * static_cast<float>(i) / 200000.f;
            const double u = Ulps(c.mine(x), c.exact(static_cast<double>(x)));
            if (u > worst) worst = u, at = x;
        }
        EXPECT_LE(worst, 1.0) << "at " << at;
    }
}

TEST(MathFunctions, KeepTheLibrarysAnswersAtTheEdges) {
    EXPECT_EQ(engine::Sin(0.f), 0.f);
    EXPECT_EQ(engine::Cos(0.f), 1.f);
    EXPECT_FLOAT_EQ(engine::Sin(engine::kPi / 2), 1.f);
    EXPECT_EQ(engine::Atan2(0.f, 1.f), 0.f);
    EXPECT_FLOAT_EQ(engine::Atan2(0.f, -1.f), engine::kPi);
    EXPECT_FLOAT_EQ(engine::Atan2(-0.f, -1.f), -engine::kPi);
    EXPECT_FLOAT_EQ(engine::Atan2(1.f, 0.f), engine::kPi / 2);
    EXPECT_FLOAT_EQ(engine::Atan2(-1.f, 0.f), -engine::kPi / 2);
    EXPECT_FLOAT_EQ(engine::Atan2(-1.f, -1.f), -3 * engine::kPi / 4);
    EXPECT_EQ(engine::Exp(0.f), 1.f);
    EXPECT_EQ(engine::Pow(2.f, 10.f), 1024.f);
    EXPECT_EQ(engine::Pow(0.3f, 2.f), 0.3f * 0.3f);
    EXPECT_EQ(engine::Pow(-2.f, 3.f), -8.f);
    EXPECT_EQ(engine::Pow(-2.f, 2.f), 4.f);
    EXPECT_EQ(engine::Pow(0.f, 2.f), 0.f);
    EXPECT_EQ(engine::Pow(5.f, 0.f), 1.f);
    EXPECT_TRUE(std::isnan(engine::Pow(-2.f, 0.5f)));
    EXPECT_TRUE(std::isnan(engine::Sin(INFINITY)));
    EXPECT_TRUE(std::isnan(engine::Acos(1.5f)));
    EXPECT_EQ(engine::Exp(200.f), INFINITY);
    EXPECT_EQ(engine::Exp(-200.f), 0.f);
}

}  // namespace
