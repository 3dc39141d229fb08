// A picture in memory: 8-bit RGBA pixels, rows from the top, straight (not premultiplied) alpha.
// Decodes PNG and JPEG files and saves PNG and JPEG through SDL2_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Image {
public:
    enum class Format { PNG, JPG, UNKNOWN };

    Image() = default;
    Image(int width, int height);

    // Each loader returns false, logs why and leaves the picture empty on failure.
    bool initWithImageFile(const std::string& path);
    bool initWithImageData(const unsigned char* data, size_t size);
    bool initWithRawData(const unsigned char* rgba, int width, int height);

    // The format follows the extension (".png", ".jpg", ".jpeg"); isToRGB drops the alpha.
    bool saveToFile(const std::string& path, bool isToRGB = false) const;
    static Format formatForFile(const std::string& path);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
    unsigned char* getData() { return pixels_.data(); }
    const unsigned char* getData() const { return pixels_.data(); }
    size_t getDataLen() const { return pixels_.size(); }

    // Resizes to width × height, every pixel transparent black.
    void reset(int width, int height);
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    const uint8_t* pixelAt(int x, int y) const { return pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4; }
    uint8_t* pixelAt(int x, int y) { return pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned char> pixels_;
};

}  // namespace engine
