// The game server's receive path: the client's frames cut at fuzzer-chosen points, split with
// carry-over and their envelopes read with raw separators. Every envelope read must survive the
// round trip through the server's writer and the client's strict reader unchanged.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzReads.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/FrameFormat.h"
#include "msocket/FrameSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    msocket::FrameSplitter splitter(msocket::CLIENT_FRAME_LAYOUT, msocket::MAX_FRAME_PAYLOAD);
    fuzzreads::forEachRead(data, size, [&](const char* bytes, size_t length) {
        splitter.append(bytes, length);
        for (;;) {
            const auto result = splitter.next();
            if (result == msocket::FrameSplitter::Result::Damaged) {
                splitter.clear();
                return;
            }
            if (result == msocket::FrameSplitter::Result::Incomplete) {
                return;
            }
            const auto texts = msocket::parseEnvelope(splitter.payload().data(), splitter.payload().size());
            if (!texts) {
                continue;
            }
            const std::string envelope = msocket::writeServerEnvelope(*texts);
            std::vector<std::string> back;
            if (msocket::readEnvelope(envelope.data(), envelope.size(), false, back) != msocket::EnvelopeStatus::Ok ||
                back != *texts) {
                std::abort();
            }
            try {
                for (const std::string& frame : msocket::packServerFrames(*texts)) {
                    if (frame.size() > msocket::MAX_SERVER_FRAME_SIZE) {
                        std::abort();
                    }
                }
            } catch (const std::length_error&) {
                // A text longer than any server frame is refused, not cut.
            }
        }
    });
    return 0;
}
