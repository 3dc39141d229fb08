/*
 * Reads the mission's terms by position, or keeps the body as the message on failure.
 */
#include "msocket/responses/GetMissionResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* GetMissionResponse::parse(bool success, std::string body) {
    auto* response = new GetMissionResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    const auto fields = split(body, SEP_FIELD);
    response->missionId = toInt(pieceAt(fields, 0));
    // Fields 2 and 3 are texts the client does not show.
    response->rewardCoin = toLong(pieceAt(fields, 3));
    // Indexes count from 0: the fee is the fifth field, followed by the target and the time limit.
    response->feeCoin = toLong(pieceAt(fields, 4));
    response->target = toInt(pieceAt(fields, 5));
    response->timeLimit = toInt(pieceAt(fields, 6));
    return response;
}

}  // namespace msocket
