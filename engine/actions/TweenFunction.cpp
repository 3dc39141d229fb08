/*
 * Computes the easing curves as stateless functions of progress. The "out" forms mirror the "in"
 * forms through 1 - f(1 - t), either written out or by calling the other function, and the in-out
 * forms join two half-size curves at 0.5.
 */
#include "engine/actions/TweenFunction.h"

#include <cmath>
#include <numbers>

namespace engine::tweenfunc {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
}

float linear(float t) { return t; }

float quadIn(float t) { return t * t; }
// Expanded form of 1 - (1 - t)²; halfway it gives 0.75 where quadIn gives 0.25.
float quadOut(float t) { return -t * (t - 2.f); }

float sineIn(float t) { return 1.f - std::cos(t * kPi / 2.f); }
float sineOut(float t) { return std::sin(t * kPi / 2.f); }

// The exponential curves are pinned at their ends so that an action lands exactly.
float expoIn(float t) { return t <= 0.f ? 0.f : std::pow(2.f, 10.f * (t - 1.f)); }
float expoOut(float t) { return t >= 1.f ? 1.f : 1.f - std::pow(2.f, -10.f * t); }

// fmax keeps the root's argument from going negative, and the result from being NaN, if t lies
// slightly past 1.
float circIn(float t) { return 1.f - std::sqrt(std::fmax(0.f, 1.f - t * t)); }
float circOut(float t) {
    const float u = t - 1.f;
    return std::sqrt(std::fmax(0.f, 1.f - u * u));
}

// Negative at first: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088, so the action backs
// up before it advances.
float backIn(float t) { return t * t * ((kBackOvershoot + 1.f) * t - kBackOvershoot); }
float backOut(float t) {
    const float u = t - 1.f;
    return u * u * ((kBackOvershoot + 1.f) * u + kBackOvershoot) + 1.f;
}

float elasticIn(float t, float period) {
    if (t <= 0.f || t >= 1.f) return t <= 0.f ? 0.f : 1.f;
    // A quarter-period shift puts the sine at -1 when u is 0, so the curve arrives at exactly 1.
    const float s = period / 4.f;
    const float u = t - 1.f;
    return -std::pow(2.f, 10.f * u) * std::sin((u - s) * 2.f * kPi / period);
}

float elasticOut(float t, float period) {
    if (t <= 0.f || t >= 1.f) return t <= 0.f ? 0.f : 1.f;
    const float s = period / 4.f;
    return std::pow(2.f, -10.f * t) * std::sin((t - s) * 2.f * kPi / period) + 1.f;
}

float elasticInOut(float t, float period) {
    if (t <= 0.f || t >= 1.f) return t <= 0.f ? 0.f : 1.f;
    const float s = period / 4.f;
    const float u = t * 2.f - 1.f;
    const float wave = std::sin((u - s) * 2.f * kPi / period);
    if (u < 0.f) return -0.5f * std::pow(2.f, 10.f * u) * wave;
    return std::pow(2.f, -10.f * u) * wave * 0.5f + 1.f;
}

float bounceOut(float t) {
    // k is 2.75 squared, so each parabola meets the next at 1: at t = 1 / 2.75 the first gives 1
    // and the second 0.25 + 0.75.
    constexpr float k = 7.5625f;
    if (t < 1.f / 2.75f) return k * t * t;
    if (t < 2.f / 2.75f) {
        t -= 1.5f / 2.75f;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return k * t * t + 0.984375f;
}

float bounceIn(float t) { return 1.f - bounceOut(1.f - t); }

float bounceInOut(float t) {
    if (t < 0.5f) return bounceIn(t * 2.f) * 0.5f;
    return bounceOut(t * 2.f - 1.f) * 0.5f + 0.5f;
}

}  // namespace engine::tweenfunc
