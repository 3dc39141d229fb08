// The offline mission of the day.
#pragma once

#include "msocket/IResponse.h"

namespace msocket {

class GetMissionResponse : public IResponse {
public:
    static constexpr int CODE = 300001;

    IResponse* parse(bool success, std::string body) override;

    int missionId = 0;
    long rewardCoin = 0;
    long feeCoin = 0;
    int target = 0;  // correct answers to reach
    int timeLimit = 0;  // seconds
};

}  // namespace msocket
