/*
 * Copies id, coins and level from the first section into a new response and ignores further
 * sections; on failure the body becomes the message and the numbers stay 0.
 */
#include "msocket/responses/UserInfoResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* UserInfoResponse::parse(bool success, std::string body) {
    auto* response = new UserInfoResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    const auto sections = split(body, SEP_SECTION);
    const auto fields = split(pieceAt(sections, 0), SEP_FIELD);
    response->userId = toLong(pieceAt(fields, 0));
    response->coin = toLong(pieceAt(fields, 1));
    response->level = toInt(pieceAt(fields, 2));
    return response;
}

}  // namespace msocket
