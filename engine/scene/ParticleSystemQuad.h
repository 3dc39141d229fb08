// A particle effect read from a property-list particle file (gravity or radius emitter,
// colours, sizes, spins, life spans with their variances). Particles live in the emitter's own
// space. With auto-remove on, the system leaves its parent once it has finished: its duration
// is over and the last particle has died.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "engine/base/Value.h"
#include "engine/scene/Node.h"

namespace engine {

class Texture2D;

class ParticleSystemQuad : public Node {
public:
    // Null, with a log line, when the file cannot be read.
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* createWithDictionary(const ValueMap& dictionary, const std::string& directory = "");
    ~ParticleSystemQuad() override;

    void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }
    bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    // Stops emitting; living particles finish their lives.
    void stopSystem();
    // Starts over: no particles, emitting for the whole duration again.
    void resetSystem();
    bool isActive() const { return active_; }
    unsigned getParticleCount() const { return unsigned(particles_.size()); }
    unsigned getTotalParticles() const { return totalParticles_; }
    // Seconds; negative emits forever.
    float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }
    Texture2D* getTexture() const { return texture_; }
    // Fixed seed by default, so that an effect plays the same each time (and in tests).
    void setRandomSeed(unsigned seed) { random_.seed(seed); }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) override;

    ParticleSystemQuad();

private:
    struct Particle {
        Vec2 position, direction;
        float radialAcceleration = 0, tangentialAcceleration = 0;
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radius mode
        float color[4] = {}, deltaColor[4] = {};
        float size = 0, deltaSize = 0, rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
    };
    struct Range {
        float value = 0, variance = 0;
    };

    bool initWithDictionary(const ValueMap& dictionary, const std::string& directory);
    float random(const Range& range);
    void addParticle();

    std::minstd_rand random_{20260101u};
    std::vector<Particle> particles_;
    Texture2D* texture_ = nullptr;
    bool active_ = true;
    bool autoRemoveOnFinish_ = false;
    float elapsed_ = 0, emitCounter_ = 0, emissionRate_ = 0, duration_ = -1;
    unsigned totalParticles_ = 0;
    int emitterMode_ = 0;  // 0 gravity, 1 radius
    Vec2 gravity_, sourceVariance_;
    Range angle_, speed_, life_, startSize_, endSize_, startSpin_, endSpin_, radial_, tangential_;
    Range startRadius_, endRadius_, rotatePerSecond_;
    Range startColor_[4], endColor_[4];
};

}  // namespace engine
