#include "base/action/TextureBlur.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/image/Texture2D.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

namespace {

struct Tap {
    float offset;
    float weight;
};

// One direction of the blur: weights (r - |x|) at x = -r, -r + step, ... < r.
std::vector<Tap> taps(float r, float n) {
    std::vector<Tap> out;
    float step = r / n;
    for (float x = -r; x < r; x += step) out.push_back({x, r - std::fabs(x)});
    return out;
}

// Blurs along one axis of a float RGBA picture, linear filtering with clamped edges.
std::vector<float> pass(const std::vector<float>& in, int w, int h, const std::vector<Tap>& kernel, bool horizontal) {
    std::vector<float> out(in.size(), 0.f);
    float total = 0;
    for (const Tap& t : kernel) total += t.weight;
    const int length = horizontal ? w : h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            int along = horizontal ? x : y;
            for (const Tap& t : kernel) {
                float pos = along + t.offset;
                int i0 = int(std::floor(pos));
                float f = pos - i0;
                int a = std::clamp(i0, 0, length - 1), b = std::clamp(i0 + 1, 0, length - 1);
                size_t pa = horizontal ? (size_t(y) * w + a) * 4 : (size_t(a) * w + x) * 4;
                size_t pb = horizontal ? (size_t(y) * w + b) * 4 : (size_t(b) * w + x) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += t.weight * (in[pa + c] * (1 - f) + in[pb + c] * f);
            }
            size_t p = (size_t(y) * w + x) * 4;
            for (int c = 0; c < 4; ++c) out[p + c] = acc[c] / total;
        }
    }
    return out;
}

}  // namespace

engine::Image TextureBlur::blur(const engine::Image& source, float blurRadius, float sampleNum) {
    if (source.isEmpty() || blurRadius <= 0 || sampleNum <= 1) return source;
    const int w = source.getWidth(), h = source.getHeight();
    std::vector<float> pixels(source.getData(), source.getData() + source.getDataLen());
    // The tent weight is a product of one weight per axis, so the two passes equal the square.
    std::vector<Tap> kernel = taps(blurRadius, sampleNum);
    pixels = pass(pass(pixels, w, h, kernel, true), w, h, kernel, false);
    engine::Image out(w, h);
    for (size_t i = 0; i < pixels.size(); ++i) out.getData()[i] = uint8_t(std::lround(std::clamp(pixels[i], 0.f, 255.f)));
    return out;
}

void TextureBlur::create(const std::string& imagePath, int /*radius*/, const std::string& outputFile,
                         std::function<void()> done) {
    engine::Sprite* sprite = engine::Sprite::create(imagePath);
    if (!sprite) {
        engine::log("TextureBlur: cannot load \"%s\"", imagePath.c_str());
        return;
    }
    sprite->setAnchorPoint(engine::Vec2(0, 0));
    // The sprite shows its texture blurred, as the blur shader would draw it.
    engine::Texture2D* original = sprite->getTexture();
    auto* blurred = new engine::Texture2D();
    blurred->initWithImage(blur(original->getImage(), BLUR_RADIUS, SAMPLE_NUM));
    sprite->setTexture(blurred);
    sprite->setTextureRect(sprite->getTextureRect());
    blurred->release();

    const engine::Size& size = sprite->getContentSize();
    engine::RenderTexture* target = engine::RenderTexture::create(int(size.width), int(size.height));
    if (!target) return;
    target->beginWithClear(0, 0, 0, 0);
    target->drawNode(sprite);
    target->end();
    // The save keeps the target alive until its callback ran (or was dropped at exit).
    target->saveToFile(outputFile, true, [done = std::move(done)](engine::RenderTexture*, const std::string&) {
        if (done) done();
    });
}
