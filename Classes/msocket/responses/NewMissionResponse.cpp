/*
 * Reads the whole body as the id of the started game, or keeps it as the message on failure.
 */
#include "msocket/responses/NewMissionResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* NewMissionResponse::parse(bool success, std::string body) {
    auto* response = new NewMissionResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    response->gameId = toLong(body);
    return response;
}

}  // namespace msocket
