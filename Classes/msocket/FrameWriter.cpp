/*
 * Turns queued requests into the bytes of one socket write. packBatch empties the queue into text
 * entries, drops repeats, and appends the rest to a payload that flushFrame closes, frames and
 * reopens whenever the next entry would not fit. The lone write in SocketController and the
 * sending thread both go through it, so a single request gets the same envelope as a batch.
 */
#include "msocket/FrameWriter.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/base/Log.h"
#include "msocket/FrameFormat.h"
#include "network/ByteBuffer.h"

namespace msocket {

namespace {

constexpr std::string_view ENVELOPE_OPEN = "{\"r\":[";
constexpr std::string_view ENVELOPE_CLOSE = "]}";

void putText(ByteBuffer& buffer, std::string_view text) {
    buffer.putBytes(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()));
}

// Closes the envelope in payload, frames it and starts the next envelope.
void flushFrame(ByteBuffer& payload, std::string& frames) {
    putText(payload, ENVELOPE_CLOSE);
    frames += encodeClientFrame(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    payload.clear();
    putText(payload, ENVELOPE_OPEN);
}

}  // namespace

std::string packMessage(IRequest* request) {
    return "{\"v\":\"" + request->pack() + "\"}";
}

// Takes no lock itself: the caller either holds the controller's mutex or passes a queue of its
// own.
std::string packBatch(std::deque<IRequest*>& sendQueue) {
    if (sendQueue.empty()) {
        return {};
    }
    engine::log("Sender start working");
    ByteBuffer payload(4096);
    putText(payload, ENVELOPE_OPEN);

    std::vector<std::string> entries;
    entries.reserve(sendQueue.size());
    while (!sendQueue.empty()) {
        IRequest* request = sendQueue.front();
        sendQueue.pop_front();
        entries.push_back(packMessage(request));
        delete request;
    }

    // Both containers point into the strings of entries, so entries must not grow or be reordered
    // from here on.
    std::unordered_set<std::string_view> kept;
    std::vector<const std::string*> unique;
    unique.reserve(entries.size());
    for (const std::string& entry : entries) {
        if (!kept.insert(entry).second) {
            engine::log("Duplicate message: %s. We'll ignore it", entry.c_str());
            continue;
        }
        unique.push_back(&entry);
    }

    const size_t closeSize = ENVELOPE_CLOSE.size();
    std::string frames;
    size_t inFrame = 0;
    for (const std::string* entry : unique) {
        // Tests the entry against an otherwise empty envelope, which costs 6 bytes to open and 2
        // to close.
        if (ENVELOPE_OPEN.size() + entry->size() + closeSize > MAX_FRAME_PAYLOAD) {
            engine::log("Message too long for one frame (%zu bytes). It is dropped: %.64s", entry->size(),
                        entry->c_str());
            continue;
        }
        // The 1 is the comma. With a 10-byte entry already in, payload holds 16 bytes, and a
        // 20-byte entry would need 16 + 1 + 20 + 2 = 39.
        if (inFrame > 0 && payload.size() + 1 + entry->size() + closeSize > MAX_FRAME_PAYLOAD) {
            flushFrame(payload, frames);
            inFrame = 0;
        }
        if (inFrame > 0) {
            putText(payload, ",");
        }
        engine::log("Data need send: %s", entry->c_str());
        putText(payload, *entry);
        ++inFrame;
    }
    if (inFrame > 0 || frames.empty()) {
        // Even a batch whose every entry was dropped ends in one well-formed frame, so the caller
        // always has exactly the write it expects.
        flushFrame(payload, frames);
    }
    return frames;
}

}  // namespace msocket
