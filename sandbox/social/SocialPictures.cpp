#include "sandbox/social/SocialPictures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "base/widget/Theme.h"
#include "engine/image/Image.h"

namespace sandbox {
namespace {

// The id becomes part of a file name, so separators and dots must not get through.
bool plainId(const std::string& id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// 32-bit FNV-1a; the multiplication wraps by design. Unlike std::hash it gives the same value on
// every platform, which keeps an id's picture stable.
uint32_t hashOf(const std::string& text) {
    uint32_t h = 2166136261u;
    for (char c : text)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

struct Colour {
    float r, g, b;
};

Colour colourOf(theme::Rgb rgb) {
    return {float(rgb.r), float(rgb.g), float(rgb.b)};
}

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Blends towards c: a channel of 100 with a target of 200 and coverage 0.5 becomes 150. Coverage 1
// replaces the old colour. Callers keep x and y inside the image.
void put(engine::Image& image, int x, int y, Colour c, float coverage) {
    uint8_t* p = image.pixelAt(x, y);
    p[0] = static_cast<uint8_t>(p[0] + (c.r - p[0]) * coverage);
    p[1] = static_cast<uint8_t>(p[1] + (c.g - p[1]) * coverage);
    p[2] = static_cast<uint8_t>(p[2] + (c.b - p[2]) * coverage);
    p[3] = 255;
}

void disc(engine::Image& image, float cx, float cy, float radius, Colour c) {
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The edge fades over one pixel: with radius 40, a distance of 39.5 gives 1, 40 gives
            // 0.5 and 40.5 gives 0.
            float coverage = std::clamp(radius - d + 0.5f, 0.f, 1.f);
            if (coverage > 0)
                put(image, x, y, c, coverage);
        }
}

const theme::Rgb BACKDROPS[] = {theme::PRIMARY, theme::SECONDARY, theme::SOCIAL,
                                theme::DANGER,  theme::GOLD,      theme::SKY_TOP};

}  // namespace

SocialPictures::SocialPictures(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

std::string SocialPictures::profileFile(const std::string& userId) {
    if (!plainId(userId))
        return {};
    std::string path = folder_ + "/profile-" + userId + ".png";
    std::lock_guard lock(mutex_);
    if (std::filesystem::exists(path))
        return path;
    uint32_t h = hashOf(userId);
    const int size = 200;
    engine::Image image(size, size);
    Colour back = colourOf(BACKDROPS[h % 6]);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            put(image, x, y, mix(back, colourOf(theme::SKY_BOTTOM), y / float(size) * 0.35f), 1);
    // A smiling person, drawn a little differently for each id: skin, hair and shirt colours.
    const Colour skins[] = {{255, 220, 185}, {240, 195, 150}, {200, 150, 110}, {150, 105, 75}};
    const Colour hairs[] = {{40, 28, 20}, {90, 55, 30}, {200, 150, 60}, {30, 30, 40}, {150, 60, 40}};
    const Colour skin = skins[(h >> 4) % 4], hair = hairs[(h >> 7) % 5];
    const Colour shirt = colourOf(BACKDROPS[(h / 6 + 3) % 6]);
    const float cx = size / 2.f, cy = size * 0.44f;
    disc(image, cx, size * 1.08f, size * 0.45f, mix(shirt, colourOf(theme::SKY_BOTTOM), 0.15f));  // shoulders
    disc(image, cx, cy - 8, size * 0.25f, hair);                                                   // hair behind
    disc(image, cx, cy, size * 0.22f, skin);                                                       // face
    // A fringe: the hair over the forehead.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - (cy - 8);
            if (std::hypot(dx, dy) < size * 0.25f && y < cy - size * 0.08f + 6 * std::sin(dx * 0.12f))
                put(image, x, y, hair, 1);
        }
    const Colour ink{60, 40, 30};
    disc(image, cx - 15, cy + 4, 5, ink);  // eyes
    disc(image, cx + 15, cy + 4, 5, ink);
    disc(image, cx - 13, cy + 2, 1.6f, {255, 255, 255});
    disc(image, cx + 17, cy + 2, 1.6f, {255, 255, 255});
    disc(image, cx - 26, cy + 18, 7, mix(skin, Colour{255, 120, 120}, 0.35f));  // cheeks
    disc(image, cx + 26, cy + 18, 7, mix(skin, Colour{255, 120, 120}, 0.35f));
    // The smile: the lower half of a ring.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - (cy + 16);
            const float d = std::hypot(dx, dy);
            if (dy > 2 && d > 11 && d < 15)
                put(image, x, y, ink, std::clamp(std::min(d - 11, 15 - d), 0.f, 1.f));
        }
    return image.saveToFile(path) ? path : std::string();
}

std::string SocialPictures::coverFile(const std::string& coverId) {
    if (!plainId(coverId))
        return {};
    std::string path = folder_ + "/cover-" + coverId + ".png";
    std::lock_guard lock(mutex_);
    if (std::filesystem::exists(path))
        return path;
    uint32_t h = hashOf(coverId);
    const int width = 640, height = 240;
    engine::Image image(width, height);
    // A landscape at dusk, the kind of picture a player puts behind a profile: a sky from the
    // night's purple to a warm horizon, stars, a low sun and two ranges of hills.
    Colour top = colourOf(theme::SKY_BOTTOM), horizon = mix(colourOf(BACKDROPS[h % 6]), colourOf(theme::GOLD), 0.4f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(image, x, y, mix(top, horizon, std::pow(y / float(height), 1.4f)), 1);
    for (int i = 0; i < 40; ++i) {
        uint32_t k = hashOf(coverId + char('a' + i)) * 2654435761u;
        disc(image, float((k >> 8) % width), float((k >> 20) % (height / 2)), 1.f + float(k % 3) * 0.4f,
             mix(colourOf(theme::TEXT_LIGHT), top, float(k % 5) * 0.12f));
    }
    const float sunX = 120.f + float(h % 400);
    disc(image, sunX, height * 0.68f, 46, mix(colourOf(theme::GOLD), horizon, 0.6f));
    disc(image, sunX, height * 0.68f, 34, colourOf(theme::GOLD));
    const Colour far = mix(colourOf(theme::SKY_TOP), horizon, 0.35f), near = colourOf(theme::SKY_BOTTOM);
    const float phase = float(h % 628) / 100.f;
    for (int x = 0; x < width; ++x) {
        const float farTop = height * 0.62f + 22 * std::sin(x * 0.011f + phase) + 10 * std::sin(x * 0.037f);
        const float nearTop = height * 0.78f + 16 * std::sin(x * 0.017f + phase * 2) + 6 * std::sin(x * 0.06f);
        for (int y = 0; y < height; ++y) {
            if (y >= farTop) put(image, x, y, far, std::clamp(y - farTop + 1, 0.f, 1.f));
            if (y >= nearTop) put(image, x, y, near, std::clamp(y - nearTop + 1, 0.f, 1.f));
        }
    }
    return image.saveToFile(path) ? path : std::string();
}

}  // namespace sandbox
