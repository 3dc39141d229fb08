// A one-shot blur of a picture into a file (the shared result screenshot's background). The
// blur runs on the CPU with the values the blur shader would get: the picture's resolution,
// a blur radius of 4 texels and 6 samples per radius.
#pragma once

#include <functional>
#include <string>

namespace engine {
class Image;
}

class TextureBlur {
public:
    // Writes the blurred picture to outputFile (in the writable directory, format by extension,
    // without alpha) and calls done on the main thread once it is saved. A picture that cannot
    // be loaded writes nothing and never calls done. radius is accepted and not used.
    static void create(const std::string& imagePath, int radius, const std::string& outputFile,
                       std::function<void()> done);

    // The blur itself: every texel becomes the tent-weighted mean of the samples at offsets
    // -blurRadius, -blurRadius + step, ... below +blurRadius (step = blurRadius / sampleNum) in
    // each direction, each sample read with linear filtering and clamped at the edges.
    static engine::Image blur(const engine::Image& source, float blurRadius, float sampleNum);

    static constexpr float BLUR_RADIUS = 4.f;
    static constexpr float SAMPLE_NUM = 6.f;
};
