/*
 * Simulates and draws a particle effect whose settings come from a dictionary. initWithDictionary
 * turns the entries into ranges of value and variance, from which addParticle draws each new
 * particle's start values and rates of change per second. While the node is on display, the
 * scheduled update emits, ages and moves the particles, and draw turns each one into a tinted
 * quad. Emission and particle life are separate: once active_ is false, update still runs the
 * remaining particles to their end.
 */
#include "engine/scene/ParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"
#include "engine/image/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/QuadHelpers.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

// A missing key yields the fallback, so a dictionary may leave out any setting.
float number(const ValueMap& map, const std::string& key, float fallback = 0.f) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second.asFloat();
}

// A soft white dot, for effects whose picture is missing.
Texture2D* defaultParticleTexture() {
    // The dot is built once and then found in the texture cache under this key, which names no
    // real file.
    static const char* key = "/engine/particle-dot";
    if (Texture2D* texture = TextureCache::shared().getTextureForKey(key)) return texture;
    Image dot(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // 15.5 is the middle of pixels 0 to 31. The four central pixels get d = 0.044 and
            // alpha 244; a corner gets d = 1.37, which the clamp turns into alpha 0.
            float d = std::hypot(x - 15.5f, y - 15.5f) / 16.f;
            uint8_t* p = dot.pixelAt(x, y);
            // Colour stays white everywhere and only alpha fades, so a particle's tint shows
            // unchanged.
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(std::lround(255 * std::clamp(1.f - d, 0.f, 1.f)));
        }
    return TextureCache::shared().addImage(dot, key);
}

}  // namespace

ParticleSystemQuad::ParticleSystemQuad() = default;

ParticleSystemQuad::~ParticleSystemQuad() { safeRelease(texture_); }

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    std::string full = FileUtils::shared().fullPathForFilename(plistFile);
    if (full.empty()) {
        log("ParticleSystemQuad: cannot find \"%s\"", plistFile.c_str());
        return nullptr;
    }
    ValueMap dictionary = FileUtils::shared().getValueMapFromFile(full);
    if (dictionary.empty()) {
        log("ParticleSystemQuad: \"%s\" is not a particle file", plistFile.c_str());
        return nullptr;
    }
    // The file's own folder goes along, so that the texture can be looked for beside it.
    return createWithDictionary(dictionary, std::filesystem::path(full).parent_path().string());
}

ParticleSystemQuad* ParticleSystemQuad::createWithDictionary(const ValueMap& dictionary, const std::string& directory) {
    auto* system = new ParticleSystemQuad();
    if (!system->initWithDictionary(dictionary, directory)) {
        delete system;
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool ParticleSystemQuad::initWithDictionary(const ValueMap& d, const std::string& directory) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Clamping comes before the cast because a negative float has no valid unsigned value. The
    // fraction is cut off, so 0.5 becomes 0 and is refused below.
    totalParticles_ = unsigned(std::clamp(number(d, "maxParticles"), 0.f, 10000.f));
    if (totalParticles_ == 0) {
        log("ParticleSystemQuad: no particles (maxParticles)");
        return false;
    }
    duration_ = number(d, "duration", -1.f);
    // 0 selects gravity mode; addParticle and update treat every other value as radius mode.
    emitterMode_ = int(number(d, "emitterType"));
    angle_ = {number(d, "angle"), number(d, "angleVariance")};
    life_ = {number(d, "particleLifespan", 1.f), number(d, "particleLifespanVariance")};
    startSize_ = {number(d, "startParticleSize"), number(d, "startParticleSizeVariance")};
    // The default of -1 marks "no finish size", which addParticle tests for.
    endSize_ = {number(d, "finishParticleSize", -1.f), number(d, "finishParticleSizeVariance")};
    startSpin_ = {number(d, "rotationStart"), number(d, "rotationStartVariance")};
    endSpin_ = {number(d, "rotationEnd"), number(d, "rotationEndVariance")};
    const char* channels[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int c = 0; c < 4; ++c) {
        // The keys are put together from parts, such as startColorRed, startColorVarianceRed and
        // finishColorAlpha.
        startColor_[c] = {number(d, std::string("startColor") + channels[c]), number(d, std::string("startColorVariance") + channels[c])};
        endColor_[c] = {number(d, std::string("finishColor") + channels[c]), number(d, std::string("finishColorVariance") + channels[c])};
    }
    sourceVariance_ = Vec2(number(d, "sourcePositionVariancex"), number(d, "sourcePositionVariancey"));
    gravity_ = Vec2(number(d, "gravityx"), number(d, "gravityy"));
    speed_ = {number(d, "speed"), number(d, "speedVariance")};
    radial_ = {number(d, "radialAcceleration"), number(d, "radialAccelVariance")};
    tangential_ = {number(d, "tangentialAcceleration"), number(d, "tangentialAccelVariance")};
    // Particles start at the maximum radius and travel to the minimum one over their life.
    startRadius_ = {number(d, "maxRadius"), number(d, "maxRadiusVariance")};
    endRadius_ = {number(d, "minRadius"), number(d, "minRadiusVariance")};
    rotatePerSecond_ = {number(d, "rotatePerSecond"), number(d, "rotatePerSecondVariance")};
    // Fills the system in about one average life: 100 particles living 2 seconds give 50 per
    // second. The test avoids dividing by a zero life.
    emissionRate_ = life_.value > 0 ? totalParticles_ / life_.value : float(totalParticles_);

    std::string textureName;
    if (auto it = d.find("textureFileName"); it != d.end()) textureName = it->second.asString();
    Texture2D* texture = nullptr;
    if (!textureName.empty()) {
        // A picture beside the particle file wins over one found by its plain name. An absolute
        // name replaces the directory when the paths are joined.
        std::string beside = (std::filesystem::path(directory) / textureName).string();
        texture = FileUtils::shared().isFileExist(beside) ? TextureCache::shared().addImage(beside)
                                                          : TextureCache::shared().addImage(textureName);
    }
    if (!texture) texture = defaultParticleTexture();
    // This reference is the one the destructor releases.
    if (texture) texture->retain();
    texture_ = texture;
    // update adds particles only below this count, so the vector does not need to grow during
    // play.
    particles_.reserve(totalParticles_);
    return true;
}

// Spreads evenly around the value: 90 with variance 10 gives 80 to 100. Each call advances
// random_, so adding or reordering calls in addParticle changes how an effect plays for a given
// seed.
float ParticleSystemQuad::random(const Range& range) {
    std::uniform_real_distribution<float> minusOneToOne(-1.f, 1.f);
    return range.value + range.variance * minusOneToOne(random_);
}

void ParticleSystemQuad::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0;
}

// The random generator is not reseeded, so a second run differs from the first unless
// setRandomSeed is called.
void ParticleSystemQuad::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    emitCounter_ = 0;
    particles_.clear();
}

void ParticleSystemQuad::onEnter() {
    // The base call comes first: it marks the node as running and not paused, so the update is
    // scheduled unpaused.
    Node::onEnter();
    scheduleUpdate();
}

// Particles are kept while the node is off display; they stand still and go on when onEnter
// schedules the update again.
void ParticleSystemQuad::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystemQuad::addParticle() {
    Particle p;
    p.timeToLive = std::max(0.f, random(life_));
    // A particle without life is dropped, since the rates below divide by timeToLive. update still
    // pays for the attempt from emitCounter_, so its loop ends.
    if (p.timeToLive <= 0) return;
    p.position = Vec2(random({0, sourceVariance_.x}), random({0, sourceVariance_.y}));
    for (int c = 0; c < 4; ++c) {
        // Both ends are clamped before the rate is taken: from 1 to 0 over 2 seconds gives -0.5
        // per second.
        float start = std::clamp(random(startColor_[c]), 0.f, 1.f);
        float end = std::clamp(random(endColor_[c]), 0.f, 1.f);
        p.color[c] = start;
        p.deltaColor[c] = (end - start) / p.timeToLive;
    }
    p.size = std::max(0.f, random(startSize_));
    // A finish size of -1 keeps the start size.
    p.deltaSize = endSize_.value < 0 ? 0 : (std::max(0.f, random(endSize_)) - p.size) / p.timeToLive;
    p.rotation = random(startSpin_);
    p.deltaRotation = (random(endSpin_) - p.rotation) / p.timeToLive;
    // Settings are in degrees, the trigonometric functions need radians.
    float angle = random(angle_) * PI / 180.f;
    if (emitterMode_ == 0) {
        float speed = random(speed_);
        p.direction = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
        p.radialAcceleration = random(radial_);
        p.tangentialAcceleration = random(tangential_);
    } else {
        // In this mode update computes the position from angle and radius, overwriting the random
        // start position before the particle is drawn.
        p.radius = random(startRadius_);
        p.deltaRadius = (random(endRadius_) - p.radius) / p.timeToLive;
        p.angle = angle;
        // Holds radians per second from here on, whatever the field's name says, and update adds
        // it straight to the angle.
        p.degreesPerSecond = random(rotatePerSecond_) * PI / 180.f;
    }
    particles_.push_back(p);
}

void ParticleSystemQuad::update(float dt) {
    if (active_ && emissionRate_ > 0) {
        // Seconds between two particles. At 50 per second this is 0.02, so a step of 0.05 emits
        // two and carries about 0.01 over to the next.
        float rate = 1.f / emissionRate_;
        // Time is not saved up while the system is full; otherwise room opening later would
        // release a burst.
        if (particles_.size() < totalParticles_) emitCounter_ += dt;
        while (particles_.size() < totalParticles_ && emitCounter_ > rate) {
            addParticle();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        // A negative duration skips this test and emits forever.
        if (duration_ >= 0 && elapsed_ > duration_) stopSystem();
    }
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last particle fills the gap and i stays put, so the moved one is handled next.
            // This is cheap but does not keep the particles in order of age.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (emitterMode_ == 0) {
            Vec2 radial;
            float length = std::hypot(p.position.x, p.position.y);
            // A particle exactly on the emitter has no outward direction; the test avoids dividing
            // by zero.
            if (length > 0) radial = Vec2(p.position.x / length, p.position.y / length);
            // The outward direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
            Vec2 tangential(-radial.y, radial.x);
            Vec2 accel = gravity_ + radial * p.radialAcceleration + tangential * p.tangentialAcceleration;
            // Velocity changes before position, so the step already uses the new velocity.
            p.direction += accel * dt;
            p.position += p.direction * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The minus signs put a particle opposite its angle: angle 0 with radius 100 lies at
            // (-100, 0).
            p.position = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        // Staying within 0 to 1 keeps the conversion to bytes in draw in range.
        for (int c = 0; c < 4; ++c) p.color[c] = std::clamp(p.color[c] + p.deltaColor[c] * dt, 0.f, 1.f);
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    if (!active_ && particles_.empty() && autoRemoveOnFinish_ && getParent()) {
        // Last step of this callback: the removal stops the update that is running now.
        retain();
        removeFromParent();
        // May destroy this system, so no member may be touched afterwards.
        release();
    }
}

void ParticleSystemQuad::draw(Renderer& renderer, const AffineTransform& transform, uint8_t parentOpacity) {
    if (!texture_ || particles_.empty()) return;
    Size textureSize = texture_->getContentSize();
    Rect region(0, 0, textureSize.width, textureSize.height);
    Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    // Applies the system's own opacity on top of its ancestors'; each particle's alpha is combined
    // with the result below.
    uint8_t opacity = combineOpacity(getOpacity(), parentOpacity);
    for (const Particle& p : particles_) {
        if (p.size <= 0) continue;
        float half = p.size / 2;
        // Each particle turns about its own centre and is then moved out from the middle of the
        // content area.
        AffineTransform local = AffineTransform::translation(centre.x + p.position.x, centre.y + p.position.y) *
                                AffineTransform::rotationClockwise(p.rotation);
        // The node's transform acts last, so living particles follow when the emitter moves, turns
        // or scales. A size of 10 gives a square from -5 to 5.
        Quad quad = quadFor(transform * local, Rect(-half, -half, p.size, p.size));
        Color4B tint(uint8_t(p.color[0] * 255), uint8_t(p.color[1] * 255), uint8_t(p.color[2] * 255),
                     combineOpacity(uint8_t(p.color[3] * 255), opacity));
        renderer.drawTexture(*texture_, region, false, quad, tint);
    }
}

}  // namespace engine
