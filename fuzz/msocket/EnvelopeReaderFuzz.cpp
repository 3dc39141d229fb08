// The envelope reader's two paths: a payload the compact shortcut reads must give exactly what
// the full parser gives for the same payload behind a blank (which the shortcut never takes),
// in both the strict and the raw-separator mode, and one reader must carry nothing over.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "msocket/FrameEnvelope.h"

namespace {

std::vector<std::string> textsOf(const msocket::EnvelopeReader& reader) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < reader.size(); ++i) {
        texts.push_back(reader[i]);
    }
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static msocket::EnvelopeReader reader;
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const std::string spaced = " " + payload;
    for (bool raw : {false, true}) {
        const msocket::EnvelopeStatus direct = reader.read(payload.data(), payload.size(), raw);
        const std::vector<std::string> directTexts = textsOf(reader);
        const msocket::EnvelopeStatus full = reader.read(spaced.data(), spaced.size(), raw);
        if (direct != full || directTexts != textsOf(reader)) {
            std::abort();
        }
    }
    return 0;
}
