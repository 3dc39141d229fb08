/*
 * Reads the inviting player's id and name from the first two fields. A failed reply returns before
 * the body is logged or split, with the defaults kept.
 */
#include "msocket/responses/InviteResponse.h"

#include "engine/base/Log.h"
#include "msocket/MessageText.h"

namespace msocket {

IResponse* InviteResponse::parse(bool success, std::string body) {
    auto* response = new InviteResponse();
    if (!success) {
        return response;
    }
    engine::log("content: %s", body.c_str());
    const auto fields = split(body, SEP_FIELD);
    response->userId = toLong(pieceAt(fields, 0));
    response->name = pieceAt(fields, 1);
    return response;
}

}  // namespace msocket
