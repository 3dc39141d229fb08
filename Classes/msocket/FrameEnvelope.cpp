#include "msocket/FrameEnvelope.h"

#include <rapidjson/document.h>

#include <stdexcept>

#include "msocket/FrameFormat.h"

namespace msocket {

namespace {

// Iterative parsing keeps deep nesting off the call stack; the pool allocator frees a whole
// document at once, so destroying a deep one does not recurse either.
constexpr unsigned PARSE_FLAGS = rapidjson::kParseIterativeFlag;

const char ENVELOPE_OPEN[] = "{\"r\":[";
const char ENVELOPE_CLOSE[] = "]}";
const char ENTRY_OPEN[] = "{\"v\":\"";
const char ENTRY_CLOSE[] = "\"}";

// The client's raw separators become the \u escapes a standard reader accepts. Outside strings a
// separator is invalid JSON either way, so the copy is rejected exactly as the original would be.
// The copy is the thread's own and keeps its capacity from frame to frame.
const std::string& escapeRawSeparators(const char* data, size_t size) {
    thread_local std::string copy;
    copy.clear();
    copy.reserve(size + 16);
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c >= '\x01' && c <= '\x04') {
            copy += "\\u000";
            copy += static_cast<char>('0' + c);
        } else {
            copy += c;
        }
    }
    return copy;
}

void appendEscaped(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        } else {
            out += c;
        }
    }
}

std::string entryOf(const std::string& text) {
    std::string entry = ENTRY_OPEN;
    appendEscaped(entry, text);
    entry += ENTRY_CLOSE;
    return entry;
}

}  // namespace

EnvelopeStatus readEnvelope(const char* data, size_t size, bool rawSeparators, std::vector<std::string>& texts) {
    texts.clear();
    // Frames are read one after another on a thread: the first chunk of the document's pool is
    // the thread's own, so an ordinary frame costs no allocation for its values.
    alignas(16) thread_local char poolChunk[16 * 1024];
    rapidjson::MemoryPoolAllocator<> pool(poolChunk, sizeof poolChunk);
    rapidjson::Document document(&pool);
    if (rawSeparators) {
        const std::string& copy = escapeRawSeparators(data, size);
        document.Parse<PARSE_FLAGS>(copy.data(), copy.size());
    } else {
        document.Parse<PARSE_FLAGS>(data, size);
    }
    if (document.HasParseError()) {
        return EnvelopeStatus::ParseError;
    }
    if (!document.IsObject()) {
        return EnvelopeStatus::NotEnvelope;
    }
    if (!document.HasMember("r") || !document["r"].IsArray()) {
        return EnvelopeStatus::NotEnvelope;
    }
    for (const auto& element : document["r"].GetArray()) {
        if (!element.IsObject() || !element.HasMember("v") || !element["v"].IsString()) {
            continue;
        }
        const auto& text = element["v"];
        texts.emplace_back(text.GetString(), text.GetStringLength());
    }
    return EnvelopeStatus::Ok;
}

std::optional<std::vector<std::string>> parseEnvelope(const char* data, size_t size) {
    std::vector<std::string> texts;
    if (readEnvelope(data, size, true, texts) != EnvelopeStatus::Ok) {
        return std::nullopt;
    }
    return texts;
}

std::string writeServerEnvelope(const std::vector<std::string>& texts) {
    std::string envelope = ENVELOPE_OPEN;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            envelope += ',';
        }
        envelope += entryOf(texts[i]);
    }
    envelope += ENVELOPE_CLOSE;
    return envelope;
}

std::vector<std::string> packServerFrames(const std::vector<std::string>& texts) {
    constexpr size_t maxPayload = MAX_SERVER_FRAME_SIZE - SERVER_FRAME_HEADER_SIZE;
    constexpr size_t frameOverhead = sizeof(ENVELOPE_OPEN) - 1 + sizeof(ENVELOPE_CLOSE) - 1;
    std::vector<std::string> frames;
    std::string payload;
    auto flush = [&] {
        payload += ENVELOPE_CLOSE;
        frames.push_back(encodeServerFrame(payload));
        payload.clear();
    };
    for (const std::string& text : texts) {
        const std::string entry = entryOf(text);
        if (entry.size() + frameOverhead > maxPayload) {
            throw std::length_error("message text too long for one server frame");
        }
        // The comma before a later entry counts as well.
        if (!payload.empty() && payload.size() + 1 + entry.size() + sizeof(ENVELOPE_CLOSE) - 1 > maxPayload) {
            flush();
        }
        if (payload.empty()) {
            payload = ENVELOPE_OPEN;
        } else {
            payload += ',';
        }
        payload += entry;
    }
    if (!payload.empty()) {
        flush();
    }
    return frames;
}

}  // namespace msocket
