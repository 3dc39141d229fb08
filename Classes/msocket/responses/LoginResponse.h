// The login reply: the player's profile, reward offers, advertising ids and the game in progress.
#pragma once

#include <string>

#include "msocket/IResponse.h"

namespace msocket {

class LoginResponse : public IResponse {
public:
    static constexpr int CODE = 100001;

    IResponse* parse(bool success, std::string body) override;

    long userId = 0;
    std::string name;
    long coin = 0;
    int level = 0;
    int extraNumber5 = 0;  // kept as sent; the client does not use it
    int avatarNumber = 0;
    std::string avatar;  // the same field as avatarNumber, as text
    int extraNumber7 = 0;  // kept as sent; the client does not use it
    int rewardLikeOffered = 0;
    long rewardLikeCoin = 0;
    int rewardShareOffered = 0;
    long rewardShareCoin = 0;
    int rewardVideoOffered = 0;
    long rewardVideoCoin = 0;
    long practiceFee = 0;
    std::string adId1;
    std::string adId2;
    long gameId = 0;
    long extraNumber18 = 0;  // kept as sent; the client does not use it
    long extraNumber19 = 0;  // kept as sent; the client does not use it
    std::string adId3;
    // Trailing field 21: the proof of this login that ReconnectionRequest sends back; empty from
    // a server that does not send it. Never logged.
    std::string resumeSecret;
};

}  // namespace msocket
