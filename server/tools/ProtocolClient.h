// A small blocking client of the game protocol: writes the client's frames and reads the
// server's with the client's own FrameReader, so it takes up exactly the message texts the
// client would (nothing after a ping reply in the same frame, nothing from a frame that does not
// parse) and hands them out. Used by the duel demo and the integration tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msocket/FrameReader.h"
#include "msocket/FrameSplitter.h"

namespace server {

struct ServerMessage {
    int code = 0;
    int status = 0;
    std::string body;
    std::string text;
    bool hasBody = false;
    // As the client reads it: status 1 and a body.
    bool success() const { return status == 1 && hasBody; }
    // The body split into sections, a section into fields.
    std::vector<std::string> sections() const;
    std::vector<std::string> fields(size_t section = 0) const;
};

class ProtocolClient {
public:
    ProtocolClient();
    ~ProtocolClient();
    ProtocolClient(const ProtocolClient&) = delete;
    ProtocolClient& operator=(const ProtocolClient&) = delete;

    // Connects (optionally from a given local address, for many connections on loopback).
    bool connect(const std::string& host, int port, const std::string& sourceAddress = "");
    void close();
    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // One frame holding the texts (client envelope, separators raw).
    bool send(const std::string& text) { return sendBatch({text}); }
    bool sendBatch(const std::vector<std::string>& texts);
    bool sendRaw(std::string_view bytes);

    // The next message, waiting up to `timeout`; nullopt on time-out or when the server closed.
    std::optional<ServerMessage> next(std::chrono::milliseconds timeout);
    // The next message with `code`; messages with other codes stay queued, in order.
    std::optional<ServerMessage> waitFor(int code, std::chrono::milliseconds timeout);
    // True once the server has closed the connection (waits up to `timeout` for it).
    bool waitClosed(std::chrono::milliseconds timeout);
    // Messages received and not taken yet.
    std::deque<ServerMessage>& inbox() { return inbox_; }
    // Reads whatever is available without waiting.
    void poll() { readSome(std::chrono::milliseconds(0)); }
    // Frames the server sent so far, and the size of the smallest one (the design's client drops
    // a read shorter than 30 bytes).
    size_t framesReceived() const { return frames_; }
    size_t smallestFrame() const { return smallestFrame_; }

    // Request texts, fields in the order the client writes them.
    // A social login (non-empty name) may carry the social network's access token last.
    static std::string login(const std::string& account, const std::string& name, int langId,
                             const std::string& accessToken = "");
    static std::string request(int code, const std::vector<std::string>& fields = {});

private:
    bool readSome(std::chrono::milliseconds timeout);

    int fd_ = -1;
    bool peerClosed_ = false;
    msocket::FrameReader reader_;
    // Only measures the frames; the reader above takes their texts.
    msocket::FrameSplitter frameSizes_;
    std::deque<ServerMessage> inbox_;
    size_t frames_ = 0;
    size_t smallestFrame_ = 0;
};

}  // namespace server
