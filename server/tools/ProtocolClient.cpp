/*
 * Plays the client's side of the game protocol over a blocking TCP socket, for tools that want
 * messages as text. Received bytes go both to a frame splitter that gathers size figures and to
 * the reader, whose observer turns each text into a ServerMessage in the inbox. The waiting calls
 * look in the inbox first and read from the socket only when it lacks what they want. Nothing
 * reads in the background, so messages arrive only during such calls, and connect must succeed
 * before them.
 */
#include "server/tools/ProtocolClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "msocket/FrameFormat.h"
#include "msocket/MessageText.h"
#include "server/game/MessageCodes.h"

namespace server {

std::vector<std::string> ServerMessage::sections() const { return msocket::split(body, msocket::SEP_SECTION); }

// A section that does not exist gives an empty list, so callers check the size before indexing
// when the message may be short.
std::vector<std::string> ServerMessage::fields(size_t section) const {
    std::vector<std::string> all = sections();
    return section < all.size() ? msocket::split(all[section], msocket::SEP_FIELD) : std::vector<std::string>{};
}

namespace {

// Stands for the client's prototype of every code the server sends: the reader looks the code
// up as the client would (and logs the codes the client would drop), but builds no response
// objects; the texts come through the observer.
class TextOnly : public msocket::IResponse {
public:
    IResponse* parse(bool, std::string) override { return nullptr; }
};

// Both statics live until the program ends, so the prototype pointers in the map stay valid for
// each reader built on it. One prototype serves all the codes because it keeps no state.
const std::map<int, msocket::IResponse*>& serverCodes() {
    static TextOnly prototype;
    static const std::map<int, msocket::IResponse*> map = [] {
        std::map<int, msocket::IResponse*> codes;
        for (int c : {code::RECONNECTION, code::QUESTION, code::ANSWER, code::INVITE, code::ANSWER_INVITING,
                      code::CANCEL_GAME, code::START_GAME, code::READY, code::MISSION_END, code::CHANGE_AVATAR,
                      code::ONLINE_LIST, code::CHAT, code::SESSION_INVALID, code::LOGIN, code::LOGOUT,
                      code::FREE_CHARGE, code::GET_MISSION, code::NEW_MISSION, code::FINDING, code::STATISTIC,
                      code::USER_INFO, code::RANKING, code::SYNC_TIME, code::IAP_CHARGE})
            codes[c] = &prototype;
        return codes;
    }();
    return map;
}

}  // namespace

ProtocolClient::ProtocolClient()
    : reader_(serverCodes(), [](msocket::IResponse*) {}),
      frameSizes_(msocket::SERVER_FRAME_LAYOUT, msocket::MAX_SERVER_FRAME_SIZE) {
    // The observer captures this, so the object must stay at its address while the reader can call
    // it. The first part of a text gives code and status, the second the body; hasBody records
    // whether there was a second part at all.
    reader_.setTextObserver([this](const std::string& text) {
        ServerMessage message;
        std::vector<std::string> parts = msocket::split(text, msocket::SEP_BODY);
        std::vector<std::string> head = msocket::split(msocket::pieceAt(parts, 0), msocket::SEP_FIELD);
        message.code = msocket::toInt(msocket::pieceAt(head, 0));
        message.status = msocket::toInt(msocket::pieceAt(head, 1));
        message.hasBody = parts.size() >= 2;
        message.body = msocket::pieceAt(parts, 1);
        message.text = text;
        inbox_.push_back(std::move(message));
    });
}

ProtocolClient::~ProtocolClient() { close(); }

// Closes an earlier connection first, so one object can reconnect. The host must be a dotted IPv4
// address, since inet_pton resolves no names: "localhost" fails.
bool ProtocolClient::connect(const std::string& host, int port, const std::string& sourceAddress) {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    int one = 1;
    // Sends small requests at once instead of letting the kernel hold them back to merge them.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!sourceAddress.empty()) {
        sockaddr_in local{};
        // The port stays 0, so the system picks a free one on the given address.
        local.sin_family = AF_INET;
        inet_pton(AF_INET, sourceAddress.c_str(), &local.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close();
            return false;
        }
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &remote.sin_addr) != 1 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close();
        return false;
    }
    peerClosed_ = false;
    // Half a frame or unread messages left from the previous connection must not mix with the new
    // stream. The frame count and smallest size are not reset here and so run on across
    // reconnects.
    reader_.reset();
    frameSizes_.clear();
    inbox_.clear();
    return true;
}

// Setting the descriptor to -1 makes a second call harmless. The inbox is kept, so messages
// already received can still be fetched.
void ProtocolClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool ProtocolClient::sendRaw(std::string_view bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from what was sent.
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

// Puts several requests into a single frame: "300003" and "1108" become
// {"r":[{"v":"300003"},{"v":"1108"}]}.
bool ProtocolClient::sendBatch(const std::vector<std::string>& texts) {
    std::string payload = "{\"r\":[";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) payload += ',';
        payload += "{\"v\":\"" + texts[i] + "\"}";
    }
    payload += "]}";
    return sendRaw(msocket::encodeClientFrame(payload));
}

// Does at most one read. False means a timeout, a failure or a closed connection, and peerClosed_
// tells the last apart. True promises only bytes, perhaps part of a frame, which is why callers
// loop.
bool ProtocolClient::readSome(std::chrono::milliseconds timeout) {
    if (fd_ < 0 || peerClosed_) return false;
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) return false;
    char buffer[msocket::RECEIVE_BUFFER_SIZE];  // what the client asks for per read
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
        peerClosed_ = true;
        return false;
    }
    frameSizes_.append(buffer, static_cast<size_t>(n));
    while (frameSizes_.next() == msocket::FrameSplitter::Result::Frame) {
        size_t frameSize = frameSizes_.payload().size() + msocket::SERVER_FRAME_HEADER_SIZE;
        // The first frame sets the minimum outright, because there is no earlier size to compare
        // with.
        smallestFrame_ = frames_ == 0 ? frameSize : std::min(smallestFrame_, frameSize);
        ++frames_;
    }
    reader_.feed(buffer, static_cast<size_t>(n));
    return true;
}

std::optional<ServerMessage> ProtocolClient::next(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (inbox_.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The cast drops fractions of a millisecond, so a timeout of 0 still gives a count of 0
        // here and polls once for data already waiting.
        if (left.count() < 0 || fd_ < 0 || peerClosed_) return std::nullopt;
        readSome(left);
    }
    ServerMessage message = std::move(inbox_.front());
    inbox_.pop_front();
    return message;
}

std::optional<ServerMessage> ProtocolClient::waitFor(int code, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Survives the reads: new messages join at the back, so those already passed over need no
    // second look. They stay in order; with 62 and 60 queued, waiting for 60 leaves 62.
    size_t checked = 0;
    while (true) {
        for (; checked < inbox_.size(); ++checked)
            if (inbox_[checked].code == code) {
                ServerMessage message = std::move(inbox_[checked]);
                inbox_.erase(inbox_.begin() + static_cast<long>(checked));
                return message;
            }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0 || fd_ < 0 || peerClosed_) return std::nullopt;
        readSome(left);
    }
}

// Messages that come in meanwhile still land in the inbox. A socket closed on this side, with no
// close seen from the peer, gives false.
bool ProtocolClient::waitClosed(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!peerClosed_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0 || fd_ < 0) return false;
        readSome(left);
    }
    return true;
}

std::string ProtocolClient::request(int code, const std::vector<std::string>& fields) {
    std::string text = std::to_string(code);
    if (!fields.empty()) text += msocket::SEP_BODY + msocket::join(fields, msocket::SEP_FIELD);
    return text;
}

// The fields go by position, so the optional name must come before the language and the token
// last. Without a name there are seven fields and a token is ignored; a name makes eight, a token
// with it nine.
std::string ProtocolClient::login(const std::string& account, const std::string& name, int langId,
                                  const std::string& accessToken) {
    std::vector<std::string> fields = {name.empty() ? "1" : "2", account, "96", "8", "demo client", "1"};
    if (!name.empty()) fields.push_back(name);
    fields.push_back(std::to_string(langId));
    if (!name.empty() && !accessToken.empty()) fields.push_back(accessToken);
    return request(100001, fields);
}

}  // namespace server
