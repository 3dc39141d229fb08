#include "msocket/FrameEnvelope.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "msocket/FrameFormat.h"

namespace msocket {

namespace {

// Iterative parsing keeps deep nesting off the call stack.
constexpr unsigned PARSE_FLAGS = rapidjson::kParseIterativeFlag;

const char ENVELOPE_OPEN[] = "{\"r\":[";
const char ENVELOPE_CLOSE[] = "]}";
const char ENTRY_OPEN[] = "{\"v\":\"";
const char ENTRY_CLOSE[] = "\"}";

// A payload read as it is. Past the end it reads '\0', as rapidjson's own memory stream does.
class PlainStream {
public:
    using Ch = char;
    PlainStream(const char* data, size_t size) : begin_(data), current_(data), end_(data + size) {}
    Ch Peek() const { return current_ < end_ ? *current_ : '\0'; }
    Ch Take() { return current_ < end_ ? *current_++ : '\0'; }
    size_t Tell() const { return static_cast<size_t>(current_ - begin_); }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    const char* begin_;
    const char* current_;
    const char* end_;
};

// The client's payload with each raw separator 0x01-0x04 read as its six-character escape
// \u000N, which a standard reader accepts inside strings. Outside strings an escape is invalid
// JSON just as the raw byte is, so the payload is rejected exactly when it would be otherwise.
class SeparatorEscapingStream {
public:
    using Ch = char;
    SeparatorEscapingStream(const char* data, size_t size) : begin_(data), current_(data), end_(data + size) {}
    Ch Peek() const {
        if (current_ >= end_) {
            return '\0';
        }
        const char c = *current_;
        return isSeparator(c) ? escapeChar(c) : c;
    }
    Ch Take() {
        if (current_ >= end_) {
            return '\0';
        }
        const char c = *current_;
        if (!isSeparator(c)) {
            ++current_;
            return c;
        }
        const char out = escapeChar(c);
        if (++escapeAt_ == ESCAPE_LENGTH) {
            escapeAt_ = 0;
            ++current_;
        }
        return out;
    }
    size_t Tell() const { return static_cast<size_t>(current_ - begin_); }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    static constexpr int ESCAPE_LENGTH = 6;
    static bool isSeparator(char c) { return static_cast<unsigned char>(c - 1) < 4; }
    char escapeChar(char separator) const {
        static const char prefix[] = "\\u000";
        return escapeAt_ < ESCAPE_LENGTH - 1 ? prefix[escapeAt_] : static_cast<char>('0' + separator);
    }

    const char* begin_;
    const char* current_;
    const char* end_;
    int escapeAt_ = 0;  // position inside the escape of the separator at current_
};

// Follows the parser's events and keeps the string "v" of every object element of the root
// object's first member "r", as a document lookup would find them.
class EnvelopeHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, EnvelopeHandler> {
public:
    explicit EnvelopeHandler(EnvelopeReader& reader) : reader_(reader) {}

    bool Default() {
        value(false, false, false);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (value(false, false, true)) {
            reader_.addText(text, length);
        }
        return true;
    }
    bool StartObject() {
        value(true, false, false);
        return ++depth_ <= MAX_DEPTH;
    }
    bool EndObject(rapidjson::SizeType) {
        if (depth_ == ELEMENT_DEPTH) {
            inElement_ = false;
        }
        --depth_;
        return true;
    }
    bool StartArray() {
        value(false, true, false);
        return ++depth_ <= MAX_DEPTH;
    }
    bool EndArray(rapidjson::SizeType) {
        if (depth_ == ELEMENTS_DEPTH) {
            inElements_ = false;
        }
        --depth_;
        return true;
    }
    bool Key(const char* name, rapidjson::SizeType length, bool) {
        if (depth_ == ROOT_MEMBER_DEPTH && !seenElements_) {
            awaitingElements_ = length == 1 && name[0] == 'r';
        } else if (depth_ == ELEMENT_DEPTH && inElement_ && !seenText_) {
            awaitingText_ = length == 1 && name[0] == 'v';
        }
        return true;
    }

    bool rootIsObject() const { return rootIsObject_; }
    bool elementsAreArray() const { return elementsAreArray_; }

private:
    static constexpr int ROOT_MEMBER_DEPTH = 1;  // inside the root object
    static constexpr int ELEMENTS_DEPTH = 2;     // inside "r"
    static constexpr int ELEMENT_DEPTH = 3;      // inside one element of "r"
    // Envelopes nest three levels; deeper ones are refused as a parse error before the
    // iterative parser's own stack grows with them.
    static constexpr int MAX_DEPTH = 64;

    // A value begins at the current depth; true when it is the text of an element.
    bool value(bool isObject, bool isArray, bool isString) {
        if (depth_ == 0) {
            rootIsObject_ = isObject;
        } else if (depth_ == ROOT_MEMBER_DEPTH && awaitingElements_) {
            awaitingElements_ = false;
            seenElements_ = true;
            elementsAreArray_ = isArray;
            inElements_ = isArray;
        } else if (depth_ == ELEMENTS_DEPTH && inElements_) {
            inElement_ = isObject;
            seenText_ = false;
        } else if (depth_ == ELEMENT_DEPTH && inElement_ && awaitingText_) {
            awaitingText_ = false;
            seenText_ = true;
            return isString;
        }
        return false;
    }

    EnvelopeReader& reader_;
    int depth_ = 0;
    bool rootIsObject_ = false;
    bool awaitingElements_ = false;
    bool seenElements_ = false;
    bool elementsAreArray_ = false;
    bool inElements_ = false;
    bool inElement_ = false;
    bool awaitingText_ = false;
    bool seenText_ = false;
};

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

struct EnvelopeReader::Parser {
    rapidjson::Reader reader;
};

EnvelopeReader::EnvelopeReader() : parser_(std::make_unique<Parser>()) {}

EnvelopeReader::~EnvelopeReader() = default;

void EnvelopeReader::addText(const char* text, size_t length) {
    if (count_ == texts_.size()) {
        texts_.emplace_back();
    }
    texts_[count_++].assign(text, length);
}

namespace {

bool takeLiteral(const char*& at, const char* end, std::string_view literal) {
    if (static_cast<size_t>(end - at) < literal.size() || std::memcmp(at, literal.data(), literal.size()) != 0) {
        return false;
    }
    at += literal.size();
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The body of a JSON string up to its closing quote, decoded into out. False on anything the
// shortcut leaves to the full parser: an escape of a code point above 0x7f, a control byte other
// than a raw separator (when allowed), a bad escape or the end of the payload.
// Bytes a string's plain run stops at: the quote, the backslash and every control byte.
struct StopBytes {
    bool table[256] = {};
    constexpr StopBytes() {
        for (int c = 0; c < 0x20; ++c) {
            table[c] = true;
        }
        table[static_cast<unsigned char>('"')] = true;
        table[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr StopBytes STOP_BYTES;

// Whether any of the eight bytes is a stop byte: a quote, a backslash or below 0x20.
bool hasStopByte(uint64_t word) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    const uint64_t quote = word ^ (ones * '"');
    const uint64_t backslash = word ^ (ones * '\\');
    const uint64_t found = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((word - ones * 0x20) & ~word);
    return (found & highs) != 0;
}

bool takeString(const char*& at, const char* end, bool rawSeparators, std::string& out) {
    out.clear();
    const char* run = at;
    while (at < end) {
        // Plain text goes eight bytes at a time.
        while (end - at >= 8) {
            uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if (hasStopByte(word)) {
                break;
            }
            at += 8;
        }
        if (at >= end) {
            break;
        }
        const auto c = static_cast<unsigned char>(*at);
        if (!STOP_BYTES.table[c]) {
            ++at;
            continue;
        }
        if (c < 0x20) {
            if (!rawSeparators || c < 0x01 || c > 0x04) {
                return false;
            }
            ++at;
            continue;
        }
        out.append(run, static_cast<size_t>(at - run));
        if (c == '"') {
            ++at;
            return true;
        }
        if (end - at < 2) {
            return false;
        }
        const char kind = at[1];
        at += 2;
        switch (kind) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            // Only \u0000 to \u007f, one byte each; the rest needs the full parser's UTF-8.
            if (end - at < 4 || at[0] != '0' || at[1] != '0') {
                return false;
            }
            const int high = hexValue(at[2]);
            const int low = hexValue(at[3]);
            if (high < 0 || high > 7 || low < 0) {
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            at += 4;
            break;
        }
        default:
            return false;
        }
        run = at;
    }
    return false;
}

}  // namespace

bool EnvelopeReader::readCompact(const char* data, size_t size, bool rawSeparators) {
    const char* at = data;
    const char* end = data + size;
    count_ = 0;
    if (!takeLiteral(at, end, ENVELOPE_OPEN)) {
        return false;
    }
    if (takeLiteral(at, end, ENVELOPE_CLOSE)) {
        return at == end;
    }
    for (;;) {
        if (!takeLiteral(at, end, ENTRY_OPEN)) {
            return false;
        }
        if (count_ == texts_.size()) {
            texts_.emplace_back();
        }
        if (!takeString(at, end, rawSeparators, texts_[count_])) {
            return false;
        }
        ++count_;
        if (at == end || *at++ != '}') {
            return false;
        }
        if (at < end && *at == ',') {
            ++at;
            continue;
        }
        return takeLiteral(at, end, ENVELOPE_CLOSE) && at == end;
    }
}

EnvelopeStatus EnvelopeReader::read(const char* data, size_t size, bool rawSeparators) {
    // The envelopes both writers produce take a shortcut; anything else, valid or not, is left to
    // the full parser, which gives the same texts for what the shortcut accepts.
    if (readCompact(data, size, rawSeparators)) {
        return EnvelopeStatus::Ok;
    }
    count_ = 0;
    EnvelopeHandler handler(*this);
    rapidjson::ParseResult result;
    if (rawSeparators) {
        SeparatorEscapingStream stream(data, size);
        result = parser_->reader.Parse<PARSE_FLAGS>(stream, handler);
    } else {
        PlainStream stream(data, size);
        result = parser_->reader.Parse<PARSE_FLAGS>(stream, handler);
    }
    if (result.IsError()) {
        count_ = 0;
        return EnvelopeStatus::ParseError;
    }
    if (!handler.rootIsObject() || !handler.elementsAreArray()) {
        count_ = 0;
        return EnvelopeStatus::NotEnvelope;
    }
    return EnvelopeStatus::Ok;
}

void EnvelopeReader::moveTextsTo(std::vector<std::string>& out) {
    out.clear();
    out.reserve(count_);
    for (size_t i = 0; i < count_; ++i) {
        out.push_back(std::move(texts_[i]));
    }
    count_ = 0;
}

namespace {

// The free functions serve callers that read now and then (the server's connections, tools);
// each thread keeps one reader so they too reuse its buffers.
EnvelopeReader& threadReader() {
    thread_local EnvelopeReader reader;
    return reader;
}

}  // namespace

EnvelopeStatus readEnvelope(const char* data, size_t size, bool rawSeparators, std::vector<std::string>& texts) {
    EnvelopeReader& reader = threadReader();
    const EnvelopeStatus status = reader.read(data, size, rawSeparators);
    reader.moveTextsTo(texts);
    return status;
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
