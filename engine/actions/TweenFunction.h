// Time curves for eased actions: each maps linear progress t in [0, 1] to eased progress.
// They are plain functions so that tests can check them numerically and actions share one copy.
#pragma once

namespace engine::tweenfunc {

float linear(float t);

float quadIn(float t);
float quadOut(float t);
float sineIn(float t);
float sineOut(float t);
float expoIn(float t);
float expoOut(float t);
float circIn(float t);
float circOut(float t);

// Overshoot of the back curves; the usual value gives about 10 % overshoot.
inline constexpr float kBackOvershoot = 1.70158f;
float backIn(float t);
float backOut(float t);

// The elastic curves oscillate with the given period (fraction of the action's duration).
inline constexpr float kElasticPeriod = 0.3f;
float elasticIn(float t, float period = kElasticPeriod);
float elasticOut(float t, float period = kElasticPeriod);
float elasticInOut(float t, float period = kElasticPeriod * 1.5f);

float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);

}  // namespace engine::tweenfunc
