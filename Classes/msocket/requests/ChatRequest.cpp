/*
 * Holds a chat text as given and escapes it only when the message is packed.
 */
#include "msocket/requests/ChatRequest.h"

#include "msocket/MessageText.h"
#include "msocket/requests/RequestText.h"

namespace msocket {

ChatRequest* ChatRequest::create(long gameId, const std::string& text) {
    auto* request = new ChatRequest();
    request->msgId = CODE;
    request->gameId = gameId;
    request->text = text;
    return request;
}

std::string ChatRequest::pack() {
    // Escaping a copy leaves the member unchanged, so packing again cannot escape twice.
    return packRequestText(msgId, {number(gameId), escapeUserText(text)});
}

}  // namespace msocket
