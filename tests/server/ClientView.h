// Reads a server message text the way the client does: the text goes into a server frame and
// through the client's own FrameReader with the response class as the only handler. Packs
// requests with the client's own request classes, so the tests check what the client would send
// and see.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "msocket/FrameEnvelope.h"
#include "msocket/FrameReader.h"
#include "msocket/IRequest.h"
#include "msocket/MessageText.h"

namespace servertest {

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

template <typename Response>
std::shared_ptr<Response> asClient(const std::string& text) {
    Response prototype;
    const std::map<int, msocket::IResponse*> handlers = {{codeOf(text), &prototype}};
    Response* parsed = nullptr;
    msocket::FrameReader reader(handlers, [&parsed](msocket::IResponse* response) {
        parsed = static_cast<Response*>(response);
    });
    for (const std::string& frame : msocket::packServerFrames({text})) reader.feed(frame.data(), frame.size());
    if (!parsed) throw std::runtime_error("the client reader delivered nothing for: " + text);
    return std::shared_ptr<Response>(parsed, [](Response* r) { r->release(); });
}

}  // namespace servertest
