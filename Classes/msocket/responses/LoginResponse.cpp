/*
 * Maps the login reply's fields to members by position. A failure keeps the body as the message; a
 * short body fills the profile only, and a longer one also fills the offers, ids, game and secret.
 */
#include "msocket/responses/LoginResponse.h"

#include "msocket/MessageText.h"

namespace msocket {

IResponse* LoginResponse::parse(bool success, std::string body) {
    auto* response = new LoginResponse();
    if (!success) {
        response->message = std::move(body);
        return response;
    }
    const auto fields = split(body, SEP_FIELD);
    // Lets the code below count fields from 1: field(1) is index 0 and field(21) is index 20.
    auto field = [&fields](size_t position) -> const std::string& { return pieceAt(fields, position - 1); };
    response->userId = toLong(field(1));
    response->name = field(2);
    response->coin = toLong(field(3));
    response->level = toInt(field(4));
    response->extraNumber5 = toInt(field(5));
    response->avatarNumber = toInt(field(6));
    // Field 6 is read twice, as a number above and as text here.
    response->avatar = field(6);
    response->extraNumber7 = toInt(field(7));
    // A body with the profile alone leaves the offers, the fee and the ids at their defaults.
    if (fields.size() < 8) {
        return response;
    }
    response->rewardLikeOffered = toInt(field(8));
    response->rewardLikeCoin = toLong(field(9));
    response->rewardShareOffered = toInt(field(10));
    response->rewardShareCoin = toLong(field(11));
    response->rewardVideoOffered = toInt(field(12));
    response->rewardVideoCoin = toLong(field(13));
    response->practiceFee = toLong(field(14));
    response->adId1 = field(15);
    response->adId2 = field(16);
    response->gameId = toLong(field(17));
    response->extraNumber18 = toLong(field(18));
    response->extraNumber19 = fields.size() >= 19 ? toLong(field(19)) : 0;
    // A body of 8 to 19 fields has no third id, so adId3 repeats adId2, which must be set first.
    response->adId3 = fields.size() >= 20 ? field(20) : response->adId2;
    response->resumeSecret = field(21);
    return response;
}

}  // namespace msocket
