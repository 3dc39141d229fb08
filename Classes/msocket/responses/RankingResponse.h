// One leaderboard: the local player's own row, then the ranked players in the server's order.
#pragma once

#include <string>
#include <vector>

#include "msocket/IResponse.h"

namespace msocket {

class RankingResponse : public IResponse {
public:
    static constexpr int CODE = 300006;

    struct Rank {
        long userId = 0;
        int rank = 0;
        std::string name;
        int level = 0;
        long score = 0;
        int playCount = 0;
    };

    IResponse* parse(bool success, std::string body) override;

    int rankingKind = 0;
    int myRank = 0;
    std::string myName;
    int myLevel = 0;
    long myScore = 0;
    int myPlayCount = 0;
    std::vector<Rank> ranks;
};

}  // namespace msocket
