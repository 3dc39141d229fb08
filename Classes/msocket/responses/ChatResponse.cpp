/*
 * Reads the sender and the text from the first two fields; a failed reply drops the body and keeps
 * the defaults.
 */
#include "msocket/responses/ChatResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* ChatResponse::parse(bool success, std::string body) {
    auto* response = new ChatResponse();
    if (!success) {
        return response;
    }
    const auto fields = split(body, SEP_FIELD);
    response->userId = toLong(pieceAt(fields, 0));
    response->text = pieceAt(fields, 1);
    return response;
}

}  // namespace msocket
