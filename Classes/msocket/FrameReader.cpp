/*
 * Turns each socket read into response objects. feed() appends the bytes to the splitter, takes
 * out one complete frame after another, has the envelope reader extract the message texts, and
 * passes them in order to processText(), which picks a handler by numeric code and delivers what
 * its parse() returns. Stream positions tie each frame to the read it began in, so a parse error
 * can discard that frame's neighbours.
 */
#include "msocket/FrameReader.h"

#include <cstdio>
#include <string_view>

#include "engine/base/Log.h"
#include "msocket/FrameEnvelope.h"
#include "msocket/MessageText.h"

namespace msocket {

namespace {

constexpr size_t SHORT_READ = 30;
constexpr int PING_CODE = 1;

}  // namespace

FrameReader::FrameReader(const std::map<int, IResponse*>& handlerMap, Delivery delivery)
    : handlerMap_(handlerMap), delivery_(std::move(delivery)), splitter_(SERVER_FRAME_LAYOUT, RECEIVE_BUFFER_SIZE) {}

void FrameReader::reset() {
    splitter_.clear();
    dropBefore_ = 0;
}

void FrameReader::feed(const char* data, size_t size) {
    if (size == 0) {
        return;
    }
    // Both values must be taken before append(): position() is where the carried-over bytes begin,
    // so adding them and the new bytes gives the position just past this read. At position 100
    // with 20 bytes held and 50 arriving, total is 70 and readEnd is 170.
    const uint64_t readStart = splitter_.position();
    const size_t total = splitter_.buffered() + size;
    splitter_.append(data, size);
    const uint64_t readEnd = readStart + total;

    bool first = true;
    for (;;) {
        const FrameSplitter::Result result = splitter_.next();
        if (result == FrameSplitter::Result::Incomplete) {
            if (first && size < SHORT_READ) {
                engine::log("Total bytes received < 30");
                // Index 12 is the first payload byte when the read starts with a frame header; a
                // read of 12 bytes or fewer prints just the line end.
                for (size_t i = 12; i < size; ++i) {
                    std::printf("%c ", static_cast<unsigned char>(data[i]));
                }
                std::printf("\n");
            }
            return;
        }
        const auto offset = static_cast<int>(splitter_.frameOffset() - readStart);
        if (result == FrameSplitter::Result::Damaged) {
            // Logged before reset(), which brings the buffered count to zero.
            engine::log("Damaged stream: payload length %ld with offset: %d. Dropped %zu buffered bytes",
                        splitter_.lengthField(), offset, splitter_.buffered());
            reset();
            return;
        }
        first = false;
        const std::string_view payload = splitter_.payload();
        engine::log("Received total bytes: %d data with length: %d with offset: %d", static_cast<int>(total),
                    static_cast<int>(payload.size()), offset);
        engine::log("Data: %.*s", static_cast<int>(payload.size()), payload.data());
        // The splitter has already moved past this frame, so skipping it keeps the stream in step.
        // With dropBefore_ at 170, a frame begun at 160 is dropped even if a later read completes
        // it.
        if (splitter_.frameOffset() < dropBefore_) {
            continue;
        }
        const EnvelopeStatus status = envelope_.read(payload.data(), payload.size(), false);
        if (status == EnvelopeStatus::ParseError) {
            engine::log("ParseError");
            dropBefore_ = readEnd;
            continue;
        }
        for (size_t i = 0; i < envelope_.size(); ++i) {
            if (!processText(envelope_[i])) {
                break;
            }
        }
    }
}

bool FrameReader::processText(std::string_view text) {
    if (textObserver_) {
        textObserver_(std::string(text));
    }
    // The pieces the reading needs, taken as split() would give them: the head before the first
    // 0x04, the body between it and the next one (present only when the text goes on after the
    // first 0x04), and the code and status as the head's first two 0x01 pieces.
    const size_t bodyStart = text.find(SEP_BODY);
    const std::string_view head = text.substr(0, bodyStart);
    const bool hasBody = bodyStart != std::string_view::npos && bodyStart + 1 < text.size();
    std::string_view body;
    if (hasBody) {
        const size_t bodyEnd = text.find(SEP_BODY, bodyStart + 1);
        // With the first 0x04 at index 3 and the next at 7, this takes the 3 characters from index
        // 4.
        body = text.substr(bodyStart + 1, bodyEnd == std::string_view::npos ? bodyEnd : bodyEnd - bodyStart - 1);
    }
    const size_t codeEnd = head.find(SEP_FIELD);
    const std::string_view codeText = head.substr(0, codeEnd);
    std::string_view statusText;
    if (codeEnd != std::string_view::npos) {
        const size_t statusEnd = head.find(SEP_FIELD, codeEnd + 1);
        statusText = head.substr(codeEnd + 1,
                                 statusEnd == std::string_view::npos ? statusEnd : statusEnd - codeEnd - 1);
    }
    engine::log("Msg with Id: %.*s", static_cast<int>(codeText.size()), codeText.data());
    const int code = toInt(codeText);
    // A missing status reads as 0, which is a failure.
    const int status = toInt(statusText);

    // Tested before the map lookup, so a handler registered under code 1 is never reached; false
    // makes feed() leave the remaining texts of this frame and go on to the next frame.
    if (code == PING_CODE) {
        engine::log("Server responsed ping request. You living!");
        return false;
    }
    const auto handler = handlerMap_.find(code);
    if (handler == handlerMap_.end() || handler->second == nullptr) {
        engine::log("Do not have Handler with msgId: %d", code);
        return true;
    }
    const bool success = hasBody && status == 1;
    IResponse* response = hasBody ? handler->second->parse(status == 1, std::string(body))
                                  : handler->second->parse(false, "");
    if (response == nullptr) {
        return true;
    }
    response->success = success;
    response->msgId = code;
    delivery_(response);
    return true;
}

}  // namespace msocket
