// The JSON envelope inside a frame's payload: {"r":[{"v":"<message text>"},...]}.
//
// The client writes its message texts between the quotes as they are, separators 0x01-0x04 as
// raw bytes; the server writes them as \u0001-\u0004 escapes because the client's JSON reader
// rejects raw control characters. Both readers parse with an explicit length and an iterative
// parser and check every type, so no payload can crash or hang them.
//
// The reader is event-driven: it keeps the "v" strings and nothing else, builds no document, and
// keeps its parse stack and its texts' storage from one frame to the next. The client's raw
// separators are turned into escapes as the parser reads them, without a copy of the payload.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace msocket {

enum class EnvelopeStatus {
    Ok,           // texts holds the "v" strings in order
    ParseError,   // not JSON at all
    NotEnvelope,  // JSON, but not an object with an array "r"
};

// Reads envelopes one after another, reusing its buffers. One per thread that reads frames.
class EnvelopeReader {
public:
    EnvelopeReader();
    ~EnvelopeReader();
    EnvelopeReader(const EnvelopeReader&) = delete;
    EnvelopeReader& operator=(const EnvelopeReader&) = delete;

    // The "v" strings of the last read, in order; valid until the next read. rawSeparators as
    // for readEnvelope below.
    EnvelopeStatus read(const char* data, size_t size, bool rawSeparators);
    size_t size() const { return count_; }
    const std::string& operator[](size_t index) const { return texts_[index]; }
    // Hands the texts of the last read over to the caller.
    void moveTextsTo(std::vector<std::string>& out);

    // Used by the parser's event handler.
    void addText(const char* text, size_t length);

private:
    // The compact shape {"r":[{"v":"..."},...]} without white space, read directly; false leaves
    // the payload to the full parser.
    bool readCompact(const char* data, size_t size, bool rawSeparators);

    struct Parser;
    std::unique_ptr<Parser> parser_;
    std::vector<std::string> texts_;
    size_t count_ = 0;
};

// Reads the "v" strings of an envelope; elements that are not objects with a string "v" are
// skipped. rawSeparators: accept the bytes 0x01-0x04 unescaped inside strings (the client's
// envelope); without it the reader is strict standard JSON (the server's envelope).
EnvelopeStatus readEnvelope(const char* data, size_t size, bool rawSeparators, std::vector<std::string>& texts);

// The server's reader of the client's envelope; nullopt when it is not an envelope.
std::optional<std::vector<std::string>> parseEnvelope(const char* data, size_t size);

// The server's envelope: compact JSON with every control byte written as a \u escape and
// '"' and '\' escaped, so the client's standard reader decodes each text exactly.
std::string writeServerEnvelope(const std::vector<std::string>& texts);

// Server frames carrying the texts in order, as many as needed so that no frame, header
// included, exceeds MAX_SERVER_FRAME_SIZE. A single text too long for any frame throws
// std::length_error: the client could never read it.
std::vector<std::string> packServerFrames(const std::vector<std::string>& texts);

}  // namespace msocket
