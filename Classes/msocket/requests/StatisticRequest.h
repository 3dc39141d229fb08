// Asks for a player's game statistics.
#pragma once

#include "msocket/IRequest.h"

namespace msocket {

class StatisticRequest : public IRequest {
public:
    static constexpr int CODE = 300004;

    static StatisticRequest* create(long userId);
    std::string pack() override;

    long userId = 0;

private:
    StatisticRequest() = default;
};

}  // namespace msocket
