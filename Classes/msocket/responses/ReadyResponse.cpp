/*
 * Fills a new response with the player id and the flag from a single row of fields, or with the
 * body as message on failure.
 */
#include "msocket/responses/ReadyResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* ReadyResponse::parse(bool success, std::string body) {
    auto* response = new ReadyResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    const auto fields = split(body, SEP_FIELD);
    response->userId = toLong(pieceAt(fields, 0));
    response->ready = toFlag(pieceAt(fields, 1));
    return response;
}

}  // namespace msocket
