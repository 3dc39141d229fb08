// Asks for one leaderboard: 1 for the first tab, 3 for the second.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class RankingRequest : public IRequest {
public:
    static constexpr int CODE = 300006;

    static RankingRequest* create(int kind);
    std::string pack() override;

    int kind = 0;

private:
    RankingRequest() = default;
};

}  // namespace msocket
