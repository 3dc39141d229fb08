/*
 * Tests the easing curves of engine::tweenfunc as plain functions from time to progress, with no
 * actions or scenes involved. A shared table pairs each curve with a name. Some tests walk the
 * whole table and others look curves up by name, so a failure message can say which curve broke.
 * Between them they check the end points, hand-worked values, direction of travel, step size and
 * the size of the overshoot.
 */
#include "engine/actions/TweenFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tf = engine::tweenfunc;

namespace {

struct Curve {
    std::string name;
    std::function<float(float)> f;
};

const std::vector<Curve>& allCurves() {
    // Built on the first call and kept for the whole run, so the references that curve() hands out
    // stay valid.
    static const std::vector<Curve> curves = {
        {"linear", tf::linear},
        {"quadIn", tf::quadIn},
        {"quadOut", tf::quadOut},
        {"sineIn", tf::sineIn},
        {"sineOut", tf::sineOut},
        {"expoIn", tf::expoIn},
        {"expoOut", tf::expoOut},
        {"circIn", tf::circIn},
        {"circOut", tf::circOut},
        {"backIn", tf::backIn},
        {"backOut", tf::backOut},
        {"elasticIn", [](float t) { return tf::elasticIn(t); }},
        {"elasticOut", [](float t) { return tf::elasticOut(t); }},
        {"elasticInOut", [](float t) { return tf::elasticInOut(t); }},
        {"bounceIn", tf::bounceIn},
        {"bounceOut", tf::bounceOut},
        {"bounceInOut", tf::bounceInOut},
    };
    return curves;
}

const Curve& curve(const std::string& name) {
    for (const auto& c : allCurves())
        if (c.name == name) return c;
    // A misspelt name in a test throws here, so it cannot pass unnoticed.
    throw std::runtime_error("no curve " + name);
}

}  // namespace

// An eased action must start and land exactly where the plain one does.
TEST(TweenFunction, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (const auto& c : allCurves()) {
        // The tolerance is tight on purpose: a bare 2^(10(t - 1)), which fits expoIn's 0.03125 at
        // 0.5, gives about 0.00098 at 0 and would fail here.
        EXPECT_NEAR(c.f(0.f), 0.f, 1e-6f) << c.name;
        EXPECT_NEAR(c.f(1.f), 1.f, 1e-6f) << c.name;
    }
}

// Values worked out by hand from the closed forms of each curve.
TEST(TweenFunction, MidpointValuesMatchTheClosedForms) {
    struct Case {
        const char* name;
        float t;
        float expected;
    };
    // An in curve is its out curve mirrored: bounceIn(0.5) is 1 - 0.765625 = 0.234375. The in-out
    // form squeezes both into half the range, so bounceInOut(0.25) is 0.234375 / 2 and
    // bounceInOut(0.75) is 0.5 + 0.765625 / 2 = 0.8828125.
    const Case cases[] = {
        {"quadIn", 0.5f, 0.25f},
        {"quadOut", 0.5f, 0.75f},
        {"sineIn", 0.5f, 0.29289322f},
        {"sineOut", 0.5f, 0.70710678f},
        {"expoIn", 0.5f, 0.03125f},
        {"expoOut", 0.5f, 0.96875f},
        {"circIn", 0.5f, 0.13397460f},
        {"circOut", 0.5f, 0.86602540f},
        {"backIn", 0.5f, -0.08769750f},
        {"backOut", 0.5f, 1.08769750f},
        // 2^-5 * sin(5π/6) + 1
        {"elasticOut", 0.5f, 1.015625f},
        {"elasticInOut", 0.5f, 0.5f},
        {"bounceOut", 0.5f, 0.765625f},
        {"bounceIn", 0.5f, 0.234375f},
        {"bounceInOut", 0.25f, 0.1171875f},
        {"bounceInOut", 0.75f, 0.8828125f},
        // The first bounce touches the ground exactly at 1 / 2.75.
        {"bounceOut", 1.f / 2.75f, 1.f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(curve(c.name).f(c.t), c.expected, 1e-5f) << c.name << " at " << c.t;
}

// The curves without overshoot never leave [0, 1] and never step backwards.
TEST(TweenFunction, PlainCurvesAreMonotonicWithinTheUnitRange) {
    for (const char* name : {"linear", "quadIn", "quadOut", "sineIn", "sineOut", "expoIn", "expoOut", "circIn",
                             "circOut"}) {
        float previous = 0.f;
        for (int i = 0; i <= 1000; ++i) {
            const float v = curve(name).f(i / 1000.f);
            // The slack absorbs float rounding between neighbouring samples. ASSERT ends the test
            // at the first bad sample, so a broken curve does not print a thousand failures.
            ASSERT_GE(v, previous - 1e-6f) << name << " at step " << i;
            ASSERT_GE(v, 0.f) << name;
            ASSERT_LE(v, 1.f + 1e-6f) << name;
            previous = v;
        }
    }
}

// A jump in a curve shows as a snap on screen; fine sampling finds none (circ is steep near its ends).
TEST(TweenFunction, CurvesAreContinuous) {
    for (const auto& c : allCurves()) {
        float maxStep = 0.f;
        for (int i = 1; i <= 4000; ++i) {
            const float step = std::abs(c.f(i / 4000.f) - c.f((i - 1) / 4000.f));
            maxStep = std::max(maxStep, step);
        }
        // The steepest honest step is at the end of circIn: over the last 1/4000 it climbs sqrt(1
        // - 0.99975²), about 0.022. The limit leaves room for that while a real jump of 0.05 or
        // more still fails.
        EXPECT_LT(maxStep, 0.05f) << c.name;
    }
}

TEST(TweenFunction, OvershootingCurvesReachTheirKnownExtremes) {
    // Each extreme starts on the wrong side of the value expected, so the samples have to move it.
    float backInMin = 1.f, backOutMax = 0.f, elasticOutMax = 0.f;
    for (int i = 0; i <= 10000; ++i) {
        const float t = i / 10000.f;
        backInMin = std::min(backInMin, tf::backIn(t));
        backOutMax = std::max(backOutMax, tf::backOut(t));
        elasticOutMax = std::max(elasticOutMax, tf::elasticOut(t));
    }
    // The overshoot constant is chosen for a 10 % swing.
    EXPECT_NEAR(backInMin, -0.1f, 0.001f);
    EXPECT_NEAR(backOutMax, 1.1f, 0.001f);
    EXPECT_GT(elasticOutMax, 1.3f);
    EXPECT_LT(elasticOutMax, 1.4f);
}
