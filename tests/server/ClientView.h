// Reads a server message text the way the client does (split on 0x04 and 0x01, then the client's
// own response class parses the body), and packs requests with the client's own request classes,
// so the tests check what the client would send and see.
#pragma once

#include <memory>
#include <string>

#include "msocket/IRequest.h"
#include "msocket/MessageText.h"

namespace servertest {

template <typename Response>
std::shared_ptr<Response> asClient(const std::string& text) {
    std::vector<std::string> parts = msocket::split(text, msocket::SEP_BODY);
    std::vector<std::string> head = parts.empty() ? std::vector<std::string>{} : msocket::split(parts[0], msocket::SEP_FIELD);
    int status = msocket::toInt(msocket::pieceAt(head, 1));
    Response prototype;
    bool success = parts.size() >= 2 && status == 1;
    auto* parsed = static_cast<Response*>(parts.size() < 2 ? prototype.parse(false, "") : prototype.parse(success, parts[1]));
    parsed->success = success;
    parsed->msgId = msocket::toInt(msocket::pieceAt(head, 0));
    return std::shared_ptr<Response>(parsed, [](Response* r) { r->release(); });
}

// The message text of a request built by the client's class, as its sending thread packs it.
template <typename Request, typename... Args>
std::string packed(Args... args) {
    std::unique_ptr<msocket::IRequest> request(Request::create(args...));
    return request->pack();
}

// The message code at the head of a text.
inline int codeOf(const std::string& text) {
    return msocket::toInt(msocket::pieceAt(msocket::split(msocket::pieceAt(msocket::split(text, msocket::SEP_BODY), 0),
                                                          msocket::SEP_FIELD),
                                           0));
}

}  // namespace servertest
