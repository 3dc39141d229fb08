/*
 * Draws a profile picture or a cover from the hash of an id and keeps it as a PNG in one folder.
 * Both public methods take the same path: refuse an unsuitable id, take the mutex, return the file
 * if it exists, otherwise paint it pixel by pixel and save it. A file that exists is not redrawn,
 * so a change to the drawing or the palette shows only for ids without a file.
 */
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
    // Held from the check to the save, so a second request cannot find a half-written file.
    std::lock_guard lock(mutex_);
    if (std::filesystem::exists(path))
        return path;
    uint32_t h = hashOf(userId);
    const int size = 200;
    engine::Image image(size, size);
    Colour back = colourOf(BACKDROPS[h % 6]);
    Colour light = mix(back, colourOf(theme::PANEL), 0.75f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            put(image, x, y, mix(back, colourOf(theme::SKY_BOTTOM), y / float(size) * 0.35f), 1);
    // A head and shoulders, placed a little differently for each id.
    float shift = float(int(h >> 8) % 21 - 10);
    // The shoulders' centre lies below the picture at y 204 with radius 84, so they start at y
    // 120, just where the head (centre 80, radius 40) ends.
    disc(image, size / 2.f + shift, size * 1.02f, size * 0.42f, light);
    disc(image, size / 2.f + shift * 0.6f, size * 0.40f, size * 0.2f, light);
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
    Colour top = colourOf(theme::SKY_TOP), bottom = colourOf(BACKDROPS[h % 6]);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(image, x, y, mix(top, bottom, y / float(height)), 1);
    // Soft bubbles, the kind of picture a player puts behind a profile.
    for (int i = 0; i < 9; ++i) {
        // A letter from 'a' to 'i' after the id gives each bubble its own hash.
        uint32_t k = hashOf(coverId + char('a' + i));
        Colour bubble = mix(colourOf(BACKDROPS[k % 6]), colourOf(theme::PANEL), 0.4f);
        float radius = 18.f + float(k % 50);
        // Multiplying scatters the bits, so the position does not simply follow the remainders
        // that chose colour and radius.
        uint32_t spread = k * 2654435761u;
        disc(image, float((spread >> 8) % width), float((spread >> 20) % height), radius, mix(bubble, top, 0.35f));
    }
    return image.saveToFile(path) ? path : std::string();
}

}  // namespace sandbox
