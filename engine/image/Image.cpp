/*
 * Loads, holds and saves pictures as one tightly packed RGBA buffer. File loading reads all the
 * bytes and passes them to the memory decoder, which converts whatever SDL_image yields to RGBA
 * and copies it in; saving wraps the buffer in a surface and encodes it by file extension. Without
 * QV_WITH_SDL, decoding and saving only log and fail, while raw data, reset and fill still work.
 */
#include "engine/image/Image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/base/Log.h"

#ifdef QV_WITH_SDL
#include <SDL.h>
#include <SDL_image.h>
#endif

namespace engine {

namespace {

#ifdef QV_WITH_SDL
void initImageLibrary() {
    // call_once makes threads that arrive together wait until the first has finished the set-up.
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}
#endif

}  // namespace

Image::Image(int width, int height) { reset(width, height); }

void Image::reset(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    // The cast comes first so that the product is computed in size_t rather than overflowing int.
    // assign also overwrites old pixels when the size stays the same.
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
}

void Image::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = r;
        pixels_[i + 1] = g;
        pixels_[i + 2] = b;
        pixels_[i + 3] = a;
    }
}

bool Image::initWithImageFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("Image: cannot open \"%s\"", path.c_str());
        reset(0, 0);
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file arrives here with size 0 and is refused by the decoder, which has already
    // emptied the picture.
    if (!initWithImageData(bytes.data(), bytes.size())) {
        log("Image: cannot decode \"%s\"", path.c_str());
        return false;
    }
    return true;
}

bool Image::initWithRawData(const unsigned char* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) {
        reset(0, 0);
        return false;
    }
    width_ = width;
    height_ = height;
    // Copies the pixels, so the caller keeps its buffer; it must hold width * height * 4 bytes
    // without row padding.
    pixels_.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    return true;
}

#ifdef QV_WITH_SDL

bool Image::initWithImageData(const unsigned char* data, size_t size) {
    // Emptied up front, so that each early return below leaves no old picture behind.
    reset(0, 0);
    if (!data || size == 0) {
        log("Image: no data to decode");
        return false;
    }
    initImageLibrary();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 makes IMG_Load_RW close the stream itself, on failure too, so it must not be closed
    // again here.
    SDL_Surface* decoded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!decoded) {
        log("Image: decode failed: %s", IMG_GetError());
        return false;
    }
    // RGBA32 means the bytes lie in the order R, G, B, A in memory on any byte order, as pixels_
    // expects.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) {
        log("Image: pixel conversion failed: %s", SDL_GetError());
        return false;
    }
    reset(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < height_; ++y) {
        // Copied row by row because a surface's pitch may exceed width * 4; the padding is left
        // out.
        std::memcpy(pixelAt(0, y), static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(width_) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

bool Image::saveToFile(const std::string& path, bool isToRGB) const {
    Format format = formatForFile(path);
    if (format == Format::UNKNOWN) {
        log("Image: unknown picture format for \"%s\"", path.c_str());
        return false;
    }
    if (isEmpty()) {
        log("Image: nothing to save to \"%s\"", path.c_str());
        return false;
    }
    initImageLibrary();
    // The surface borrows pixels_ without copying, hence the const_cast; it is only read here and
    // is freed before the method returns.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(pixels_.data()), width_, height_,
                                                             32, width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!source) {
        log("Image: cannot wrap pixels: %s", SDL_GetError());
        return false;
    }
    SDL_Surface* toSave = source;
    // JPEG has no alpha channel, so it takes the RGB path whatever isToRGB says.
    if (isToRGB || format == Format::JPG) toSave = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGB24, 0);
    // Stays -1 when the conversion gave no surface, so that case still reaches the clean-up and
    // the error log.
    int result = -1;
    if (toSave) result = format == Format::PNG ? IMG_SavePNG(toSave, path.c_str()) : IMG_SaveJPG(toSave, path.c_str(), 90);
    // Without a conversion both pointers name the same surface, which must be freed only once.
    if (toSave && toSave != source) SDL_FreeSurface(toSave);
    SDL_FreeSurface(source);
    if (result != 0) {
        log("Image: cannot save \"%s\": %s", path.c_str(), IMG_GetError());
        return false;
    }
    return true;
}

#else

bool Image::initWithImageData(const unsigned char*, size_t) {
    reset(0, 0);
    log("Image: picture decoding needs the SDL build");
    return false;
}

bool Image::saveToFile(const std::string& path, bool) const {
    log("Image: cannot save \"%s\": picture encoding needs the SDL build", path.c_str());
    return false;
}

#endif

Image::Format Image::formatForFile(const std::string& path) {
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return Format::UNKNOWN;
    // Only the text after the last dot counts, in any case: "a.b.PNG" is PNG, while "dir.png/file"
    // yields "png/file" and is UNKNOWN.
    std::string ext = path.substr(dot + 1);
    // Taking unsigned char matters: tolower is undefined for the negative values a plain char may
    // hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "png") return Format::PNG;
    if (ext == "jpg" || ext == "jpeg") return Format::JPG;
    return Format::UNKNOWN;
}

}  // namespace engine
