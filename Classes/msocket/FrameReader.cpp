#include "msocket/FrameReader.h"

#include <cstdio>
#include <vector>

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
                for (size_t i = 12; i < size; ++i) {
                    std::printf("%c ", static_cast<unsigned char>(data[i]));
                }
                std::printf("\n");
            }
            return;
        }
        const auto offset = static_cast<int>(splitter_.frameOffset() - readStart);
        if (result == FrameSplitter::Result::Damaged) {
            engine::log("Damaged stream: payload length %ld with offset: %d. Dropped %zu buffered bytes",
                        splitter_.lengthField(), offset, splitter_.buffered());
            reset();
            return;
        }
        first = false;
        const std::string text(splitter_.payload());
        engine::log("Received total bytes: %d data with length: %d with offset: %d", static_cast<int>(total),
                    static_cast<int>(text.size()), offset);
        engine::log("Data: %s", text.c_str());
        if (splitter_.frameOffset() < dropBefore_) {
            continue;
        }
        std::vector<std::string> texts;
        const EnvelopeStatus status = readEnvelope(text.data(), text.size(), false, texts);
        if (status == EnvelopeStatus::ParseError) {
            engine::log("ParseError");
            dropBefore_ = readEnd;
            continue;
        }
        bool stop = false;
        for (const std::string& message : texts) {
            processText(message, stop);
            if (stop) {
                break;
            }
        }
    }
}

void FrameReader::processText(const std::string& text, bool& stop) {
    if (textObserver_) {
        textObserver_(text);
    }
    const std::vector<std::string> pieces = split(text, SEP_BODY);
    const std::vector<std::string> head = split(pieceAt(pieces, 0), SEP_FIELD);
    const std::string& codeText = pieceAt(head, 0);
    engine::log("Msg with Id: %s", codeText.c_str());
    const int code = toInt(codeText);
    // A missing status reads as 0, which is a failure.
    const int status = toInt(pieceAt(head, 1));

    if (code == PING_CODE) {
        engine::log("Server responsed ping request. You living!");
        stop = true;
        return;
    }
    const auto handler = handlerMap_.find(code);
    if (handler == handlerMap_.end() || handler->second == nullptr) {
        engine::log("Do not have Handler with msgId: %d", code);
        return;
    }
    const bool success = pieces.size() >= 2 && status == 1;
    IResponse* response = pieces.size() < 2 ? handler->second->parse(false, "")
                                            : handler->second->parse(status == 1, pieces[1]);
    if (response == nullptr) {
        return;
    }
    response->success = success;
    response->msgId = code;
    delivery_(response);
}

}  // namespace msocket
