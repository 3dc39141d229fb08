/*
 * Turns each record of the body into a reference-counted player and hands the list to the
 * response, whose destructor calls release once for each entry; a failed message gives an empty
 * list.
 */
#include "msocket/responses/OnlineListResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

OnlineListResponse::~OnlineListResponse() {
    for (OnlinePlayerData* player : players) {
        player->release();
    }
}

IResponse* OnlineListResponse::parse(bool success, std::string body) {
    auto* response = new OnlineListResponse();
    if (!success) {
        return response;
    }
    for (const std::string& record : split(body, SEP_RECORD)) {
        const auto fields = split(record, SEP_FIELD);
        auto* player = new OnlinePlayerData();
        player->userId = toLong(pieceAt(fields, 0));
        player->name = pieceAt(fields, 1);
        player->avatar = pieceAt(fields, 2);
        response->players.push_back(player);
    }
    return response;
}

}  // namespace msocket
