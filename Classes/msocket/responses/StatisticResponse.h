// A player's wins and losses per game kind (1 practice, 2 mission, 3 challenge).
#pragma once

#include <string>
#include <vector>

#include "msocket/IResponse.h"

namespace msocket {

class StatisticResponse : public IResponse {
public:
    static constexpr int CODE = 300004;

    struct Statistic {
        int statKind = 0;
        int wins = 0;
        int losses = 0;
    };

    IResponse* parse(bool success, std::string body) override;

    // The profile head; the client does not show it.
    long userId = 0;
    std::string name;
    std::vector<Statistic> stats;
};

}  // namespace msocket
